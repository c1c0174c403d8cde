#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "desktop/src/icon_renderer.h"
#include "desktop/src/label_layout.h"
#include "engine/core/world.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"

struct SDL_Window;
union SDL_Event;

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class Image;
class Sprite;
class Text;
}

namespace desktop {

// Draws the screen-space canvases (images, texts, buttons with their pressed and disabled looks) and
// world text labels with Dear ImGui's draw lists, in a font that holds the content's Chinese texts.
class UIRenderer {
public:
    UIRenderer() = default;
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    bool init(SDL_Window* window, void* glContext, const std::filesystem::path& contentRoot, std::string& error);
    void processEvent(const SDL_Event& e);
    // Draws over what is in the frame; `overlay` may add its own shapes on top of everything.
    void draw(engine::World& world, int screenWidth, int screenHeight,
              const std::function<void(ImDrawList&)>& overlay = {});
    ImFont* font() const { return font_; }

private:
    struct Texture {
        unsigned id = 0;
        int width = 0;
        int height = 0;
    };
    // A world label measured for drawing.
    struct WorldLabel {
        std::string shown;
        engine::Color color;
        float size = 0;
        ImVec2 topLeft;
    };
    // How a control's state shows on everything drawn on it.
    struct Look {
        float alpha = 1;  // faded when disabled
        float drop = 0;   // pixels pushed down while pressed
    };
    void drawTree(engine::GameObject& g, engine::Canvas& canvas, ImDrawList& list, Look look);
    // Where a world canvas's rect shows on screen, and its pixels per canvas unit; false when behind the eye.
    bool placeInView(const engine::RectTransform& rt, const engine::Canvas& canvas, engine::Rect& r, float& scale) const;
    void addReadableText(ImDrawList& list, float size, ImVec2 at, const engine::Color& color, const std::string& text,
                         float wrap);
    // The draw functions return the screen rect they covered; one with no size when they drew nothing.
    engine::Rect drawButtonFrame(const engine::Rect& r, bool pressed, float alpha, float scale, ImDrawList& list);
    engine::Rect drawImage(const engine::Image& image, engine::Rect r, const engine::Color& color, ImDrawList& list);
    engine::Rect drawText(const engine::Text& text, const engine::Rect& r, const engine::Color& color, float scale,
                          ImDrawList& list);
    // Drawn after the canvases, in the channel under theirs, so that labels keep clear of the screen HUD.
    void drawWorldTexts(engine::World& world, ImDrawList& list);
    unsigned texture(const std::string& file, int& width, int& height);
    // The sprite's picture: its PNG, or its model pictured; 0 when it has neither.
    unsigned spriteTexture(const engine::Sprite& sprite, int& width, int& height);
    ImVec2 toScreen(float x, float y) const;

    bool started_ = false;
    ImFont* font_ = nullptr;
    ImVector<ImWchar> ranges_;
    std::filesystem::path contentRoot_;
    std::unordered_map<std::string, Texture> textures_;
    IconRenderer icons_;
    float height_ = 0;
    engine::Camera* worldCamera_ = nullptr;  // the camera world canvases are seen through this frame
    // This frame's world labels, kept from frame to frame for their storage.
    std::vector<WorldLabel> worldLabels_;
    std::vector<LabelBox> labelBoxes_;
    // What the screen-space canvases drew this frame and world labels are not placed under.
    std::vector<engine::Rect> hudRects_;
    LabelLayout labelLayout_;
};

}  // namespace desktop
