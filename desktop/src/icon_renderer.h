#pragma once

#include <unordered_map>

namespace engine {
class Mesh;
}

namespace desktop {

// Pictures models for the UI (the HUD's weapon icons): each model once, seen from its right side and a
// little from above, lit, with a dark outline so it reads on any panel, into a texture kept for the run.
class IconRenderer {
public:
    struct Icon {
        unsigned texture = 0;  // rows from the top, as a loaded PNG; 0 when the model cannot be pictured
        int width = 0;
        int height = 0;
    };

    IconRenderer() = default;
    ~IconRenderer();
    IconRenderer(const IconRenderer&) = delete;
    IconRenderer& operator=(const IconRenderer&) = delete;

    // Needs a current GL context; leaves the GL state as it found it.
    const Icon& icon(const engine::Mesh& model);

private:
    bool prepare();
    Icon picture(const engine::Mesh& model);

    bool prepared_ = false;
    unsigned program_ = 0;
    int uProjection_ = -1, uOffset_ = -1, uOutline_ = -1;
    unsigned vao_ = 0, vbo_ = 0, framebuffer_ = 0, depth_ = 0;
    std::unordered_map<const engine::Mesh*, Icon> icons_;
};

}  // namespace desktop
