/*
 * Turns the engine's canvases and world text labels into Dear ImGui draw lists once per frame and
 * has the OpenGL backend render them. A successful init() has to come before draw(), as it builds
 * the font that measuring and drawing go through. Within a frame the canvases are walked first,
 * and the screen-space ones leave the rects they covered in hudRects_; the world labels are then
 * laid out around those rects. Engine rects have y running up and ImGui's runs down, so positions
 * pass through toScreen(), which relies on the height stored at the start of draw(). File textures
 * are cached until destruction, which needs the OpenGL context still current.
 */
#include "desktop/src/ui_renderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <stb/stb_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "engine/math/matrix4x4.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace desktop {

using engine::Color;
using engine::Rect;

namespace {

constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};
constexpr const char* kIconFont = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
// Pairs of first and last code, ended by a zero. The atlas keeps this pointer rather than a copy,
// so the array has to outlive init().
constexpr ImWchar kIconRange[] = {0xf000, 0xf2e0, 0};  // the icon font's private-use block
constexpr float kFontPixels = 32;  // rasterised once, scaled per text

ImU32 toImColor(const Color& c) {
    // Clamping keeps a component above 1 from spilling into the neighbouring channel's bits;
    // adding 0.5 rounds to nearest, so 0.5 becomes 128.
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// Every non-ASCII character in the content's texts, so the atlas holds exactly what can be shown.
void addContentCharacters(const std::filesystem::path& root, ImFontGlyphRangesBuilder& builder) {
    // With an error code, a missing or unreadable folder ends the scan instead of throwing out of
    // init().
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The file goes in as raw UTF-8 without being parsed, so keys and punctuation are added
        // along with the texts.
        builder.AddText(ss.str().c_str());
    }
}

// Drops rich-text tags (<color=...>, <b>, <size=...>) and returns the first colour asked for.
std::string plainText(const std::string& text, bool rich, Color& color) {
    // Without rich text the angle brackets are ordinary characters and have to stay visible.
    if (!rich) return text;
    static const std::pair<const char*, Color> named[] = {
        {"red", {1, 0, 0, 1}},       {"green", {0, 0.5f, 0, 1}},  {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 0.92f, 0.016f, 1}}, {"purple", {0.5f, 0, 0.5f, 1}}, {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},     {"orange", {1, 0.65f, 0, 1}}, {"cyan", {0, 1, 1, 1}},
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                const std::string tag = text.substr(i + 1, end - i - 1);
                if (tag.rfind("color=", 0) == 0) {
                    const std::string name = tag.substr(6);
                    for (const auto& [n, c] : named) {
                        // Only red, green and blue are replaced, so a fade the caller put into
                        // alpha survives. A name that is not in the table leaves the colour as it
                        // was.
                        if (name == n) color = Color{c.r, c.g, c.b, color.a};
                    }
                }
                // Other bracketed text is kept as written, and so is a '<' with no '>' after it:
                // "<b>Gold</b> <3" comes out as "Gold <3".
                const bool known = tag.rfind("color", 0) == 0 || tag.rfind("/color", 0) == 0 || tag == "b" ||
                                   tag == "/b" || tag == "i" || tag == "/i" || tag.rfind("size", 0) == 0 ||
                                   tag.rfind("/size", 0) == 0;
                if (known) {
                    // Stops on the '>' itself, and the loop's own increment then steps past it.
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// Deletes the textures loaded from files; an id of 0, kept for a file that failed to load, is
// ignored by glDeleteTextures. The backends go in the reverse order of their start and before the
// ImGui context, because their shutdown still works on that context.
UIRenderer::~UIRenderer() {
    for (auto& [path, tex] : textures_) glDeleteTextures(1, &tex.id);
    if (started_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
}

bool UIRenderer::init(SDL_Window* window, void* glContext, const std::filesystem::path& contentRoot,
                      std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    contentRoot_ = contentRoot;

    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText("∞→←↑↓·…");
    addContentCharacters(contentRoot, builder);
    // The result lives in a member because the atlas reads the ranges through a pointer when it is
    // built, which is after init() has returned.
    builder.BuildRanges(&ranges_);
    // The first candidate that exists and loads wins, so the order of the list is the order of
    // preference.
    for (const char* path : kFontCandidates) {
        if (std::filesystem::exists(path)) {
            font_ = io.Fonts->AddFontFromFileTTF(path, kFontPixels, nullptr, ranges_.Data);
            if (font_) break;
        }
    }
    // font_ must not stay null: drawText() and drawWorldTexts() call through it unchecked, and a
    // merged font needs one before it to merge into.
    if (!font_) font_ = io.Fonts->AddFontDefault();
    // Button icons come from the icon font, merged into the same font so texts can mix both.
    if (std::filesystem::exists(kIconFont)) {
        ImFontConfig icons;
        icons.MergeMode = true;
        icons.PixelSnapH = true;
        io.Fonts->AddFontFromFileTTF(kIconFont, kFontPixels, &icons, kIconRange);
    }
    // The shader version matches the 3.3 core context that Window::open() asks for on the desktop.
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "cannot start the UI drawing";
        return false;
    }
    // Set once both backends run, since the destructor shuts both down on the strength of this
    // flag.
    started_ = true;
    return true;
}

// Loads a picture on first use and answers from the cache afterwards, keyed by the path relative
// to the content root. A file that cannot be loaded is cached too, with id 0, so it is not read
// from disk again every frame.
unsigned UIRenderer::texture(const std::string& file, int& width, int& height) {
    auto it = textures_.find(file);
    if (it == textures_.end()) {
        Texture tex;
        const std::filesystem::path path = contentRoot_ / file;
        int channels = 0;
        // Asking for 4 channels makes the pixels match GL_RGBA whatever the file holds, and keeps
        // each row a multiple of 4 bytes, as OpenGL's default unpack alignment expects.
        unsigned char* pixels = stbi_load(path.string().c_str(), &tex.width, &tex.height, &channels, 4);
        if (pixels) {
            glGenTextures(1, &tex.id);
            glBindTexture(GL_TEXTURE_2D, tex.id);
            // No mipmaps are uploaded, and the default minifying filter would need them: without
            // this line the texture would be incomplete and not sample its picture.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex.width, tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            // glTexImage2D has copied the pixels by the time it returns, so they can be freed
            // here.
            stbi_image_free(pixels);
        }
        it = textures_.emplace(file, tex).first;
    }
    width = it->second.width;
    height = it->second.height;
    return it->second.id;
}

// A texture file takes precedence over a model. Width and height are left untouched when the
// sprite has neither, so callers set them beforehand, as drawImage() does with zeros. A model's
// icon texture does not enter textures_ and so is not deleted by this class's destructor.
unsigned UIRenderer::spriteTexture(const engine::Sprite& sprite, int& width, int& height) {
    if (!sprite.texture.empty()) return texture(sprite.texture, width, height);
    if (!sprite.model) return 0;
    const IconRenderer::Icon& icon = icons_.icon(*sprite.model);
    width = icon.width;
    height = icon.height;
    return icon.texture;
}

void UIRenderer::processEvent(const SDL_Event& e) { ImGui_ImplSDL2_ProcessEvent(&e); }

void UIRenderer::draw(engine::World& world, int screenWidth, int screenHeight,
                      const std::function<void(ImDrawList&)>& overlay) {
    // Both backends have to start their frame before ImGui::NewFrame(), which reads the input and
    // sizes they set.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Replaces the size the SDL backend has just set, so it belongs between that call and
    // ImGui::NewFrame(). ImGui's coordinates then run over the caller's width and height.
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // toScreen() flips with this height, so it has to be set before anything is drawn.
    height_ = static_cast<float>(screenHeight);

    // World labels show under the canvases but are placed after them, clear of what the screen HUD drew:
    // they go into the list's lower channel.
    list.ChannelsSplit(2);
    // Channel 1 ends up over channel 0 when the two are merged, whichever was filled first.
    list.ChannelsSetCurrent(1);
    // Cleared even when there is no UI system, or labels would keep clear of the last frame's HUD.
    hudRects_.clear();
    if (auto* ui = world.findService<engine::UISystem>()) {
        // Canvases in the world (health bars over heads) first, seen by the main camera; the screen's on top.
        worldCamera_ = engine::Camera::mainCamera(world);
        // The test for worldCamera_ is what lets placeInView() use the pointer unchecked; without
        // a main camera, world canvases are skipped.
        for (engine::Canvas* canvas : ui->canvasesInDrawOrder()) {
            if (canvas->isActiveAndEnabled() && canvas->renderMode == engine::CanvasRenderMode::WorldSpace && worldCamera_)
                drawTree(canvas->gameObject(), *canvas, list, Look{});
        }
        for (engine::Canvas* canvas : ui->canvasesInDrawOrder()) {
            if (canvas->isActiveAndEnabled() && canvas->renderMode == engine::CanvasRenderMode::ScreenSpaceOverlay)
                drawTree(canvas->gameObject(), *canvas, list, Look{});
        }
    }
    list.ChannelsSetCurrent(0);
    drawWorldTexts(world, list);
    // The split has to be closed before ImGui::Render() collects the list.
    list.ChannelsMerge();
    if (overlay) overlay(*ImGui::GetForegroundDrawList());
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// With a height of 720, y = 700 lands 20 pixels below the top. A rect's upper left corner on
// screen is therefore (x, y + height), as the callers pass it.
ImVec2 UIRenderer::toScreen(float x, float y) const { return ImVec2(x, height_ - y); }

bool UIRenderer::placeInView(const engine::RectTransform& rt, const engine::Canvas& canvas, Rect& r, float& scale) const {
    // The rect's corners, in the canvas's plane in the world, seen by the camera: drawn over the box
    // they cover on screen, facing the viewer whichever way the canvas is turned.
    const Rect local = rt.canvasRect();
    const engine::Matrix4x4 toWorld = canvas.transform().localToWorldMatrix();
    // Starts inside out, so that the first corner replaces all four limits.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Vector2 c : {engine::Vector2{local.x, local.y}, engine::Vector2{local.x + local.width, local.y},
                                    engine::Vector2{local.x, local.y + local.height},
                                    engine::Vector2{local.x + local.width, local.y + local.height}}) {
        const engine::Vector3 p = worldCamera_->worldToScreenPoint(toWorld.multiplyPoint3x4({c.x, c.y, 0}));
        // One corner at or behind the camera rejects the whole rect, because such a point has no
        // meaningful place on screen and would distort the box.
        if (p.z <= 0) return false;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    r = Rect{x0, y0, x1 - x0, y1 - y0};
    // A rect 20 units high that covers 50 pixels gives a scale of 2.5. Without a height there is
    // nothing to divide by, and 1 is used.
    scale = local.height > 0 ? r.height / local.height : 1;
    return true;
}

// Draws an object and then its children, so children lie over their parent. `look` is passed by
// value: a button's fade and drop reach everything below it in the tree but not its siblings. An
// object without a RectTransform draws nothing itself, yet its children are still visited.
void UIRenderer::drawTree(engine::GameObject& g, engine::Canvas& canvas, ImDrawList& list, Look look) {
    if (!g.activeInHierarchy()) return;
    if (auto* rt = g.getComponent<engine::RectTransform>()) {
        // A screen element's local scales shrink its text and frame with its rect.
        float scale = canvas.appliedScaleFactor() * std::abs(rt->transform().lossyScale().y);
        Rect r = rt->screenRect();
        // For a world canvas this replaces both the rect and the scale. Returning here leaves out
        // the children as well.
        if (canvas.renderMode == engine::CanvasRenderMode::WorldSpace && !placeInView(*rt, canvas, r, scale)) return;
        auto* button = g.getComponent<engine::Button>();
        if (button) {
            // Pressed sinks into its shadow, disabled fades with everything on it.
            if (!button->interactable) look.alpha *= 0.45f;
            // The same distance as the shadow's offset in drawButtonFrame(), so a pressed face
            // lands where its shadow was: 8 pixels at a scale of 2.
            if (button->isPressed()) look.drop += 4 * scale;
        }
        // y runs up here, so sinking means subtracting.
        r.y -= look.drop;
        const bool hud = canvas.renderMode == engine::CanvasRenderMode::ScreenSpaceOverlay;
        // Keeps room only for what can be seen on the screen HUD. Empty rects and fully faded
        // elements are left out, as they would push labels away from nothing.
        const auto drawn = [this, hud](const Rect& covered, float alpha) {
            if (hud && alpha > 0 && covered.width > 0 && covered.height > 0) hudRects_.push_back(covered);
        };
        for (const auto& c : g.components()) {
            auto* graphic = dynamic_cast<engine::Graphic*>(c.get());
            if (!graphic || !graphic->enabled()) continue;
            Color color = graphic->color;
            // Only the graphic the button names as its target takes the state's tint and the
            // frame; other graphics on the object keep their own colour.
            const bool face = button && button->targetGraphic.get() == graphic;
            if (face) color = color * button->currentColor();
            color.a *= look.alpha;
            if (auto* image = dynamic_cast<engine::Image*>(graphic)) {
                // The frame goes into the list before the image, so the image covers the shadow
                // and the inner part of the outline.
                if (face) drawn(drawButtonFrame(r, button->isPressed(), look.alpha, scale, list), look.alpha);
                drawn(drawImage(*image, r, color, list), color.a);
            } else if (auto* text = dynamic_cast<engine::Text*>(graphic)) {
                drawn(drawText(*text, r, color, scale, list), color.a);
            }
        }
    }
    for (engine::Transform* child : g.transform().children()) drawTree(child->gameObject(), canvas, list, look);
}

Rect UIRenderer::drawButtonFrame(const Rect& r, bool pressed, float alpha, float scale, ImDrawList& list) {
    const float rounding = 10 * scale;
    const ImVec2 a = toScreen(r.x, r.y + r.height), b = toScreen(r.x + r.width, r.y);
    // A pressed button has moved down onto its shadow, so none is drawn and nothing extends below
    // the face.
    const float d = pressed ? 0 : 4 * scale;
    if (!pressed)
        list.AddRectFilled(ImVec2(a.x, a.y + d), ImVec2(b.x, b.y + d), toImColor({0, 0, 0, 0.35f * alpha}), rounding);
    list.AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), toImColor({0.08f, 0.1f, 0.14f, 0.85f * alpha}), rounding,
                 0, 3 * scale);
    // One pixel more on each side for the outline, and d more below for the shadow. At scale 1 an
    // unpressed {10, 20, 100, 40} returns {9, 15, 102, 46}.
    return Rect{r.x - 1, r.y - 1 - d, r.width + 2, r.height + 2 + d};
}

// Takes the rect by value because filling and aspect fitting shrink it; the shrunken rect is what
// is returned, so an emptied part of a bar does not hold labels off.
Rect UIRenderer::drawImage(const engine::Image& image, Rect r, const Color& color, ImDrawList& list) {
    if (image.type == engine::ImageType::Filled) {
        const float f = image.fillAmount();
        if (f <= 0) return Rect{};
        if (image.fillMethod == engine::FillMethod::Vertical) {
            // Origin 1 fills from the top. The shift has to use the full height, before the next
            // line reduces it: with height 100 and a fill of 0.25, y moves up by 75 and 25 remain.
            if (image.fillOrigin == 1) r.y += r.height * (1 - f);
            r.height *= f;
        } else {
            // Radial fills are drawn as sweeps left to right, which reads the same on bars and dials.
            if (image.fillMethod == engine::FillMethod::Horizontal && image.fillOrigin == 1) r.x += r.width * (1 - f);
            r.width *= f;
        }
    }
    int w = 0, h = 0;
    const unsigned tex = image.sprite ? spriteTexture(*image.sprite, w, h) : 0;
    if (tex && image.preserveAspect && image.type == engine::ImageType::Simple && w > 0 && h > 0) {
        // The whole picture, as large as fits, in the middle of the rect.
        const float fit = std::min(r.width / static_cast<float>(w), r.height / static_cast<float>(h));
        // A 200 by 100 picture in a 100 by 100 rect gets a fit of 0.5, so it is drawn 100 by 50
        // with 25 pixels free above and below.
        const float fw = static_cast<float>(w) * fit, fh = static_cast<float>(h) * fit;
        r = Rect{r.x + (r.width - fw) * 0.5f, r.y + (r.height - fh) * 0.5f, fw, fh};
    }
    const ImVec2 a = toScreen(r.x, r.y + r.height), b = toScreen(r.x + r.width, r.y);
    if (tex) {
        list.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), a, b, ImVec2(0, 0), ImVec2(1, 1),
                      toImColor(color));
    } else {
        // Reached by images without a sprite and by those whose picture could not be loaded; both
        // show as a rounded box in the image's colour.
        list.AddRectFilled(a, b, toImColor(color), 10.0f);
    }
    return r;
}

Rect UIRenderer::drawText(const engine::Text& text, const Rect& r, const Color& base, float scale, ImDrawList& list) {
    // Line by line, each in the colour its tags leave it (a gold line and an oil line differ), each
    // placed by the alignment.
    struct Line {
        std::string shown;
        Color color;
        ImVec2 extent;
    };
    // The floor of 4 pixels keeps the size positive however far a canvas is scaled down.
    const float size = std::max(4.0f, static_cast<float>(text.fontSize) * scale);
    // ImGui takes a wrap width of 0 as no wrapping.
    const float wrap = r.width > 0 ? r.width : 0;
    std::vector<Line> lines;
    // plainText() changes this variable in place, so a colour set on one line carries on to the
    // following lines until another tag replaces it.
    Color color = base;
    ImVec2 block{0, 0};
    bool any = false;
    // Leaves by the break on the last piece, the one with no line break after it. "a\n" therefore
    // gives two lines, the second one empty.
    for (std::size_t from = 0;;) {
        const std::size_t end = text.text.find('\n', from);
        Line line;
        line.shown = plainText(text.text.substr(from, end == std::string::npos ? std::string::npos : end - from),
                               text.richText, color);
        line.color = color;
        line.extent = font_->CalcTextSizeA(size, FLT_MAX, wrap, line.shown.c_str());
        any = any || !line.shown.empty();
        block = ImVec2(std::max(block.x, line.extent.x), block.y + line.extent.y);
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Text made up of nothing but tags and line breaks covers no area.
    if (!any) return Rect{};
    const int a = static_cast<int>(text.alignment);
    // An alignment of 5 gives column 2 and row 1: right-aligned, in the middle.
    const int column = a % 3, row = a / 3;  // anchors run upper, middle, lower; left, centre, right
    const float topY = r.y + r.height;
    // y is the top edge of the block. For a rect from 0 to 100 and a block 40 high it starts at
    // 100 for upper, 70 for middle and 40 for lower, where the last line ends on the rect's bottom
    // edge.
    float y = row == 0 ? topY : row == 1 ? topY - (r.height - block.y) * 0.5f : r.y + block.y;
    float x0 = FLT_MAX, x1 = -FLT_MAX;
    for (const Line& line : lines) {
        const float x = r.x + (column == 0 ? 0 : column == 1 ? (r.width - line.extent.x) * 0.5f : r.width - line.extent.x);
        if (!line.shown.empty()) {
            addReadableText(list, size, toScreen(x, y), line.color, line.shown, wrap);
            x0 = std::min(x0, x), x1 = std::max(x1, x + line.extent.x);
        }
        y -= line.extent.y;
    }
    // The loop has brought y down to the bottom of the block, so adding the block's height gives
    // the top again. x0 and x1 hold real values because at least one line was not empty.
    return Rect::minMaxRect(x0, y, x1, y + block.y);
}

void UIRenderer::addReadableText(ImDrawList& list, float size, ImVec2 at, const Color& color, const std::string& text,
                                 float wrap) {
    // Light text gets a dark drop shadow so it reads over a bright floor as well as over a dark wall.
    if (0.3f * color.r + 0.59f * color.g + 0.11f * color.b > 0.5f) {
        // A sixteenth of the size, so 2 pixels at 32, and no less than 1 so that small text keeps
        // a visible shadow. The shadow goes in first, to lie beneath the text, with the same wrap
        // width so that both break alike.
        const float o = std::max(1.0f, size / 16);
        list.AddText(font_, size, ImVec2(at.x + o, at.y + o), toImColor({0, 0, 0, 0.8f * color.a}), text.c_str(), nullptr,
                     wrap);
    }
    list.AddText(font_, size, at, toImColor(color), text.c_str(), nullptr, wrap);
}

void UIRenderer::drawWorldTexts(engine::World& world, ImDrawList& list) {
    engine::RenderWorld* rw = world.findService<engine::RenderWorld>();
    engine::Camera* cam = engine::Camera::mainCamera(world);
    if (!rw || !cam) return;
    // The two lists are filled in step, as an index into one is used on the other, so they are
    // cleared together.
    worldLabels_.clear();
    labelBoxes_.clear();
    const Rect seen = cam->pixelRect();
    for (engine::Renderer* r : rw->renderers().items()) {
        auto* tm = engine::componentAs<engine::TextMesh>(r);
        if (!tm || !tm->isActiveAndEnabled() || tm->text.empty()) continue;
        const engine::Vector3 p = cam->worldToScreenPoint(tm->transform().position());
        // Written as a negation so that a depth that is not a number is skipped too.
        if (!(p.z > 0)) continue;
        // The size shrinks with depth: with a characterSize of 1 it is 18 pixels at depth 10,
        // while depth 20 would give 9 and is raised to 13, and depth 2 would give 90 and is cut to
        // 48.
        WorldLabel label;
        // Below 13 pixels a label over a rack or a dummy can no longer be read from the top-down camera.
        label.size = std::clamp(18.0f * tm->characterSize * 10.0f / std::max(p.z, 1.0f), 13.0f, 48.0f);
        // A glyph is at most its size wide and takes a byte or more, so a label whose anchor lies
        // farther off the view than its size times its bytes cannot reach into it.
        const float reach = label.size * static_cast<float>(tm->text.size());
        // Spares far-off labels the tag stripping and measuring below. Counting the raw text, tags
        // included, can only make the reach longer, so no label that would show is lost.
        if (p.x + reach < seen.x || p.x - reach > seen.x + seen.width || p.y + reach < seen.y ||
            p.y - reach > seen.y + seen.height)
            continue;
        label.color = tm->color;
        label.shown = plainText(tm->text, true, label.color);
        const ImVec2 extent = font_->CalcTextSizeA(label.size, FLT_MAX, 0, label.shown.c_str());
        // The anchor is the label's centre. y runs up until toScreen(), so the top edge is half
        // the height above it.
        label.topLeft = toScreen(p.x - extent.x * 0.5f, p.y + extent.y * 0.5f);
        worldLabels_.push_back(std::move(label));
        // Boxes stay in the y-up coordinates that hudRects_ uses, and carry the depth for the
        // layout to tell nearer labels from farther ones.
        labelBoxes_.push_back({Rect{p.x - extent.x * 0.5f, p.y - extent.y * 0.5f, extent.x, extent.y}, p.z});
    }
    // In a crowd only the labels that stand clear of nearer ones are drawn: a heap of them reads as none.
    for (std::size_t i : labelLayout_.arrange(cam->pixelRect(), labelBoxes_, hudRects_)) {
        const WorldLabel& label = worldLabels_[i];
        addReadableText(list, label.size, label.topLeft, label.color, label.shown, 0);
    }
}

}  // namespace desktop
