#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/src/character_pose.h"
#include "desktop/src/view_frustum.h"
#include "engine/core/world.h"
#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {
class RenderWorld;
class Camera;
class Mesh;
}

namespace desktop {

// Draws a world's cameras into their viewports with OpenGL 3.3: one pass per camera, what it can see
// gathered into one instanced draw per mesh, lit by the first directional light; then line and trail
// ribbons and particle billboards.
class SceneRenderer {
public:
    struct Vertex {
        float px, py, pz;
        float ex, ey, ez;  // light given off; billboards keep their corner's texture coordinates here
        float r, g, b, a;
    };
    // What the last frame cost the GPU driver.
    struct Stats {
        int drawCalls = 0;
        long triangles = 0;  // handed to the driver, shadow pass included
        int instances = 0;  // mesh renderers drawn
        int culled = 0;     // mesh renderer pieces outside every camera's view or under a pixel across
        int boxed = 0;      // pieces drawn as their boxes, being a few pixels on the screen
    };

    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL context; false with the reason in `error`.
    bool init(std::string& error);
    void draw(engine::World& world, int width, int height);
    const Stats& stats() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0;
        unsigned vbo = 0;
        unsigned ebo = 0;
        int count = 0;  // indices
        int node = -1;  // the model's node that carries this piece, moved by clips
        bool skinned = false;  // bent by the model's bones: placed on the CPU every frame
        std::vector<int> sources;  // per corner of a skinned piece, the model's vertex it comes from
        bool coarse = false;  // has a stand-in for when it is small on the screen
        std::vector<Vertex> standIn;  // its corners until uploaded
        engine::Bounds bounds;  // in the mesh's own space
        std::vector<engine::Vector4> planes;  // per triangle, its front side
        std::vector<Vertex> vertices;  // kept for placing small meshes on the CPU
        std::vector<std::uint32_t> indices;
    };
    // One object as the shader takes it: model matrix, colour, emission with grid cell size; and its
    // distance from the eye, to draw near things first and spare the hidden ones their shading.
    struct Instance {
        float depth = 0;
        std::array<float, 24> data{};
    };
    // The instances of one mesh seen by the camera being drawn.
    struct Batch {
        const GpuMesh* mesh = nullptr;
        std::vector<Instance> instances;
    };
    // The camera a frame's pieces are sized for: the shadow pass draws each caster as that camera
    // draws it, so that a box stand-in shadows only itself as its box.
    struct Sizing {
        engine::Vector3 eye;
        ScreenScale scale;
    };
    // What a shadow pass draws: casters whose shadow, thrown along `light`, can fall where the camera
    // sees (`seen`).
    struct Casters {
        const ViewFrustum& seen;
        engine::Vector3 light;
    };
    // Fills the batches with the mesh renderers on `layers` that `view` can see, nearest to `eye` first,
    // each piece in the detail its size for `sizing` asks; with `casters`, only the shadow casters that
    // matter to the camera.
    void gather(engine::RenderWorld& rw, int layers, const ViewFrustum& view, const engine::Vector3& eye,
                const Sizing& sizing, const Casters* casters);
    void drawRenderers(engine::RenderWorld& rw, engine::Camera& cam, const ViewFrustum& view, const Sizing& sizing);
    // The sun's view of the ground a camera looks at.
    static engine::Matrix4x4 shadowView(const engine::Camera& cam, const engine::Vector3& lightDir);
    void drawShadowMap(engine::RenderWorld& rw, const engine::Matrix4x4& viewProjection, const Sizing& sizing,
                       const Casters& casters);
    // `viewer` as for facing(): merged meshes leave out the triangles that turn their backs to it.
    void drawBatches(std::vector<Batch>& batches, const engine::Vector4& viewer);
    static bool merged(const GpuMesh& mesh);
    void drawMerged(const Batch& batch, const engine::Vector4& viewer);
    void drawSkinned();
    void drawMergedVertices(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices);
    // Adds a skinned piece bent to `bent` (the model's vertices) and placed by `model` to this pass's
    // skinned corners, tinted as an instance's data says.
    void addSkinned(const GpuMesh& piece, const std::vector<engine::Vector3>& bent, const engine::Matrix4x4& model,
                    const float* tint);
    void drawLines(engine::RenderWorld& rw, engine::Camera& cam);
    void drawParticles(engine::RenderWorld& rw, engine::Camera& cam);
    void drawDynamic(const std::vector<float>& data, int count);
    GpuMesh upload(const std::vector<Vertex>& vertices);
    const std::vector<GpuMesh>& meshFor(const engine::Mesh& mesh);
    // What draws the piece at `detail`: itself, its stand-in, or nothing.
    const GpuMesh* drawnAs(const GpuMesh& piece, Detail detail) const;

    // The scene shader and where its uniforms are. It is built with the point lights and without them:
    // the software rasteriser runs every instruction for every pixel, a loop of no turns included.
    struct SceneProgram {
        unsigned id = 0;
        int viewProjection = -1, shadowViewProjection = -1, shadows = -1, eye = -1, lightDirection = -1,
            lightColor = -1, ambient = -1, lit = -1, pointCount = -1, pointPosition = -1, pointColor = -1;
    };
    static SceneProgram locate(unsigned id);
    SceneProgram withPoints_, sunOnly_;
    const SceneProgram* program_ = &sunOnly_;  // the frame's
    unsigned shadowProgram_ = 0;
    unsigned shadowMap_ = 0;
    unsigned shadowFramebuffer_ = 0;
    int uShadowViewProjectionCaster_ = -1;
    std::vector<GpuMesh> meshes_;  // one per primitive shape, in the enumeration's order
    std::unordered_map<const engine::Mesh*, std::vector<GpuMesh>> assetMeshes_;  // uploaded on first draw
    // Stand-ins of model pieces for when they are small on the screen (each part of the piece as its
    // box); a piece without one has none.
    std::unordered_map<const GpuMesh*, GpuMesh> coarse_;
    unsigned instanceVbo_ = 0;
    unsigned mergedVao_ = 0, mergedVbo_ = 0, mergedEbo_ = 0;
    std::vector<float> mergedVertices_;
    std::vector<std::uint32_t> mergedIndices_;
    unsigned dynamicVao_ = 0;
    unsigned dynamicVbo_ = 0;
    std::vector<Batch> opaque_, transparent_;
    std::unordered_map<const GpuMesh*, std::size_t> opaqueIndex_, transparentIndex_;
    std::vector<float> uploadScratch_;
    std::vector<float> skinnedVertices_;  // this pass's skinned pieces, in the merged vertex layout
    std::unordered_map<const engine::Animator*, FigurePose> figures_;  // this pass's posed figures
    Stats stats_;
};

}  // namespace desktop
