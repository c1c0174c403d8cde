#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"

namespace engine {
class RenderWorld;
class Camera;
class Mesh;
}

namespace desktop {

// Draws a world's cameras into their viewports with OpenGL 3.3: primitive shapes lit by the first
// directional light, line and trail ribbons, particle billboards.
class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL context; false with the reason in `error`.
    bool init(std::string& error);
    void draw(engine::World& world, int width, int height);

private:
    struct GpuMesh {
        unsigned vao = 0;
        unsigned vbo = 0;
        int count = 0;
    };
    void drawRenderers(engine::RenderWorld& rw, engine::Camera& cam);
    void drawLines(engine::RenderWorld& rw, engine::Camera& cam);
    void drawParticles(engine::RenderWorld& rw, engine::Camera& cam);
    void drawDynamic(const std::vector<float>& data, int count);
    const GpuMesh& meshFor(const engine::Mesh& mesh);

    unsigned program_ = 0;
    int uModel_ = -1, uViewProjection_ = -1, uColor_ = -1, uLightDirection_ = -1, uLightColor_ = -1, uAmbient_ = -1,
        uLit_ = -1, uPointCount_ = -1, uPointPosition_ = -1, uPointColor_ = -1;
    std::vector<GpuMesh> meshes_;  // one per primitive shape, in the enumeration's order
    std::unordered_map<const engine::Mesh*, GpuMesh> assetMeshes_;  // uploaded on first draw
    unsigned dynamicVao_ = 0;
    unsigned dynamicVbo_ = 0;
};

}  // namespace desktop
