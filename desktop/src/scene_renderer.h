#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/src/character_pose.h"
#include "desktop/src/shadow_keeper.h"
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
// gathered into one instanced draw per mesh, lit by the first directional light, whose shadows of
// what stands still are kept from frame to frame; then line and trail ribbons and particle billboards.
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
    // Batches by mesh, in the order their meshes were first met.
    struct BatchSet {
        std::vector<Batch> batches;
        std::unordered_map<const GpuMesh*, std::size_t> index;
        Instance& add(const GpuMesh& mesh);
        void clear();  // keeps the batches and their storage for the next pass
        // Near things first, and meshes drawn many times before the few big ones (floors, walls), so
        // that what is hidden behind them is never shaded.
        void sortNearFirst();
    };
    // The camera a frame's pieces are sized for: the shadow pass draws each caster as that camera
    // draws it, so that a box stand-in shadows only itself as its box.
    struct Sizing {
        engine::Vector3 eye;
        ScreenScale scale;
    };
    // Texels of a shadow map, from (x0, y0) up to but without (x1, y1).
    struct TexelRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        void add(const TexelRect& r);
    };
    // What a shadow pass draws: the still casters in the sun's view into the kept map, as its keeper
    // sorts them; each frame the moving casters whose shadow, thrown along `light`, can fall where the
    // camera sees (`seen`).
    struct Casters {
        const ViewFrustum& seen;
        engine::Vector3 light;
        const engine::Matrix4x4& sun;  // the sun's view projection
        ShadowKeeper& keeper;
        TexelRect drawn;  // where the casters drawn this frame fall in the map
    };
    // A camera's shadow maps: the kept one with the depth of the still casters from the sun, and the
    // one the camera's pass samples, the kept one with the frame's moving casters drawn over it.
    struct KeptShadow {
        unsigned map = 0, framebuffer = 0;
        unsigned shown = 0, shownFramebuffer = 0;
        TexelRect dirty;  // where the shown map differs from the kept one
        ShadowKeeper keeper;
        long used = 0;  // the frame it was last drawn for
    };
    // A mesh renderer's piece as the frame finds it, once for all the frame's passes.
    struct Piece {
        const engine::Renderer* renderer = nullptr;
        const GpuMesh* mesh = nullptr;
        engine::Matrix4x4 placed;
        engine::Bounds box;  // in the world
        std::array<float, 8> look{};  // colour, emission, grid cell size: the instance's data after its matrix
        int layer = 0;
        bool castsShadow = false;
        int bent = -1;  // a skinned piece's bent vertices in bent_
    };
    // Finds the pieces of every active mesh renderer, posed and placed.
    void collect(engine::RenderWorld& rw);
    // Fills the batches with the pieces on `layers` that `view` can see, nearest to `eye` first, each
    // in the detail its size for `sizing` asks; with `casters`, the shadow casters, the still ones
    // apart from the moving ones.
    void gather(int layers, const ViewFrustum& view, const engine::Vector3& eye, const Sizing& sizing, Casters* casters);
    void add(BatchSet& into, const Piece& piece, const GpuMesh& drawn, float depth);
    void drawRenderers(engine::Camera& cam, const ViewFrustum& view, const Sizing& sizing);
    // The sun's view of the ground a camera looks at.
    static engine::Matrix4x4 shadowView(const engine::Camera& cam, const engine::Vector3& lightDir);
    void drawShadowMap(const Sizing& sizing, Casters& casters, KeptShadow& kept);
    // The texels of a shadow map drawn with the sun's (parallel) `viewProjection` that `box` can cover,
    // with a texel to spare for how edges are rasterised.
    static TexelRect texelsOf(const engine::Bounds& box, const engine::Matrix4x4& viewProjection);
    // Makes `rect` of the shown map the kept one's again.
    void restoreShown(const KeptShadow& kept, const TexelRect& rect) const;
    KeptShadow& keptShadowFor(const engine::Camera& cam);
    // `viewer` as for facing(): merged meshes leave out the triangles that turn their backs to it.
    void drawBatches(const BatchSet& set, const engine::Vector4& viewer);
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
    BatchSet opaque_, transparent_;
    BatchSet settling_;  // a shadow pass's still casters not yet in the kept map; all of them when it is drawn again
    std::vector<std::pair<const Piece*, const GpuMesh*>> keptPieces_;  // a shadow pass's casters in the kept map, as drawn
    std::unordered_map<const engine::Camera*, KeptShadow> keptShadows_;
    long frames_ = 0;
    std::vector<float> uploadScratch_;
    std::vector<Piece> pieces_;  // the frame's
    std::vector<std::vector<engine::Vector3>> bent_;  // the frame's skinned meshes, bent
    std::vector<float> skinnedVertices_;  // this pass's skinned pieces, in the merged vertex layout
    std::unordered_map<const engine::Animator*, FigurePose> figures_;  // the frame's posed figures
    std::unordered_map<const engine::Material*, std::array<float, 8>> looks_;  // the frame's, as Piece::look
    bool copyImage_ = false;  // the driver copies a depth texture without drawing
    Stats stats_;
};

}  // namespace desktop
