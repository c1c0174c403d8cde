/*
 * Loads meshes, checks them, and poses and bends the animated ones. The loader takes a plain JSON
 * mesh or a glTF model, putting a placeholder in place of a model that cannot be read. For
 * animation, pose or blend moves a copy of the node tree, nodeMatrices turns that into model-space
 * matrices, and skinnedVertices applies those to the vertices. None of these steps changes the
 * mesh itself, so one mesh can serve many poses.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/text_input.h"
#include "engine/core/world.h"

namespace engine {

// Measures the stored vertices, so a pose that bends the mesh does not change the result.
Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    Vector3 lo = vertices.front();
    Vector3 hi = lo;
    for (const Vector3& v : vertices) {
        lo = Vector3::min(lo, v);
        hi = Vector3::max(hi, v);
    }
    return Bounds::fromMinMax(lo, hi);
}

void Mesh::validate(const std::string& label) const {
    if (triangles.size() % 3 != 0)
        throw ContentError(label + ": /triangles: " + std::to_string(triangles.size()) +
                           " indices is not a whole number of triangles");
    // Valid indices run from 0 to the vertex count minus one: with 3 vertices, an index of 3 is
    // rejected. An empty triangle list passes both checks.
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const int index = triangles[i];
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            throw ContentError(label + ": /triangles/" + std::to_string(i) + ": index " + std::to_string(index) +
                               " is outside the " + std::to_string(vertices.size()) + " vertices");
    }
}

// Only these two fields are reflected; node tree, colours, skins and clips are not.
void Mesh::reflect(TypeBuilder<Mesh>& t) {
    t.field("vertices", &Mesh::vertices);
    t.field("triangles", &Mesh::triangles);
    registerMeshLoader();
}

namespace {
Matrix4x4 localMatrix(const MeshNode& n) { return Matrix4x4::trs(n.position, n.rotation, n.scale); }
}  // namespace

// Placing a node first places its parent by recursion, so parents may come later in the list than
// their children; finished nodes are not worked out again.
std::vector<Matrix4x4> Mesh::nodeMatrices(const std::vector<MeshNode>& nodes) {
    std::vector<Matrix4x4> world(nodes.size(), Matrix4x4::identity());
    std::vector<int> state(nodes.size(), 0);  // 0 not done, 1 in progress, 2 done
    auto place = [&](auto& self, std::size_t i) -> void {
        if (state[i] == 2) return;
        state[i] = 1;
        const int p = nodes[i].parent;
        Matrix4x4 parent = Matrix4x4::identity();
        // A parent still in progress means the links form a loop, which is cut by treating that
        // parent as identity. If nodes 0 and 1 name each other, node 1 is placed by its own matrix
        // alone and node 0 on top of it.
        if (p >= 0 && state[static_cast<std::size_t>(p)] != 1) {
            self(self, static_cast<std::size_t>(p));
            parent = world[static_cast<std::size_t>(p)];
        }
        world[i] = parent * localMatrix(nodes[i]);
        state[i] = 2;
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) place(place, i);
    return world;
}

std::vector<Vector3> Mesh::skinnedVertices(const std::vector<Matrix4x4>& nodeWorld) const {
    std::vector<Vector3> out = vertices;
    for (const MeshPart& part : parts) {
        if (part.skin < 0 || static_cast<std::size_t>(part.skin) >= skins.size()) continue;
        const MeshSkin& skin = skins[static_cast<std::size_t>(part.skin)];
        // One matrix per joint, taking a vertex from its rest place into bone space and then to
        // where the bone is now. A joint whose node lies outside nodeWorld keeps identity; a
        // negative one casts to a huge number and fails the same test.
        std::vector<Matrix4x4> pull(skin.joints.size(), Matrix4x4::identity());
        for (std::size_t j = 0; j < pull.size(); ++j) {
            const auto node = static_cast<std::size_t>(skin.joints[j]);
            if (node < nodeWorld.size()) pull[j] = nodeWorld[node] * skin.inverseBindMatrices[j];
        }
        const auto end = std::min(vertices.size(), static_cast<std::size_t>(part.firstVertex + part.vertexCount));
        for (auto v = static_cast<std::size_t>(part.firstVertex); v < end && v < bones.size(); ++v) {
            Vector3 bent;
            for (std::size_t k = 0; k < 4; ++k) {
                const float w = bones[v].weights[k];
                const auto slot = static_cast<std::size_t>(bones[v].joints[k]);
                // Reads the rest vertex, not the output, and sums the weighted results without
                // dividing, which is why the weights have to add up to 1.
                if (w > 0 && slot < pull.size()) bent = bent + pull[slot].multiplyPoint3x4(vertices[v]) * w;
            }
            out[v] = bent;
        }
    }
    return out;
}

std::unique_ptr<Mesh> placeholderMesh() {
    auto mesh = std::make_unique<Mesh>();
    // A double pyramid half a metre wide standing on the ground, in a colour no model of ours uses.
    const float h = 0.25f;
    mesh->vertices = {{0, 1, 0}, {h, 0.5f, 0}, {0, 0.5f, h}, {-h, 0.5f, 0}, {0, 0.5f, -h}, {0, 0, 0}};
    // Vertex 0 is the top, 1 to 4 the ring and 5 the bottom, giving four triangles above the ring
    // and four below.
    mesh->triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    mesh->colors.assign(mesh->vertices.size(), Color{1, 0, 1, 1});
    mesh->placeholder = true;
    return mesh;
}

const MeshClip* Mesh::clip(std::string_view name) const {
    for (const MeshClip& c : clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Full weight replaces the rest values of the animated nodes outright.
std::vector<MeshNode> Mesh::pose(const MeshClip& clip, float time) const {
    std::vector<MeshNode> out = nodes;
    blend(out, clip, time, 1);
    return out;
}

// Each call starts from what the pose already holds, so order matters when clips are layered. At
// weight 0.25, a position of 0 with a key of 8 moves to 2.
void Mesh::blend(std::vector<MeshNode>& pose, const MeshClip& clip, float time, float weight) {
    if (weight <= 0) return;
    const float w = std::min(weight, 1.0f);
    const float t = std::clamp(time, 0.0f, clip.length);
    for (const ClipChannel& c : clip.channels) {
        if (c.node < 0 || static_cast<std::size_t>(c.node) >= pose.size() || c.times.empty()) continue;
        // Finds the first key after t. With keys at 0, 1 and 2, t = 0.5 gives hi 1, lo 0 and f
        // 0.5. Before the first key both are the first, and from the last key on both are the
        // last, so the ends hold.
        const auto after = std::upper_bound(c.times.begin(), c.times.end(), t);
        const std::size_t hi = std::min<std::size_t>(static_cast<std::size_t>(after - c.times.begin()), c.times.size() - 1);
        const std::size_t lo = hi == 0 ? 0 : (t >= c.times.back() ? hi : hi - 1);
        const float span = c.times[hi] - c.times[lo];
        // A zero span, from a single key or a held end, would otherwise divide by zero.
        const float f = span > 0 ? (t - c.times[lo]) / span : 0;
        MeshNode& n = pose[static_cast<std::size_t>(c.node)];
        const Quaternion& a = c.values[lo];
        const Quaternion& b = c.values[hi];
        const Vector3 keyed = Vector3::lerp({a.x, a.y, a.z}, {b.x, b.y, b.z}, f);
        switch (c.path) {
            case ClipPath::Position: n.position = Vector3::lerp(n.position, keyed, w); break;
            case ClipPath::Scale: n.scale = Vector3::lerp(n.scale, keyed, w); break;
            // Rotations need slerp twice, first between the keys and then from the current pose;
            // the keyed vector above serves only positions and scales.
            case ClipPath::Rotation: n.rotation = Quaternion::slerp(n.rotation, Quaternion::slerp(a, b, f), w); break;
        }
    }
}

namespace {

constexpr std::size_t kMaxModelFileBytes = 64u << 20;

// A model that cannot be read is reported and drawn as a placeholder: one bad file does not stop the game.
std::unique_ptr<Asset> model(Content& content, const std::filesystem::path& file, bool binary) {
    // Only ContentError leads to the placeholder; other exceptions pass through to the caller.
    try {
        std::string data;
        std::string why;
        if (!readFileBounded(file, kMaxModelFileBytes, data, why)) throw ContentError(file.string() + ": " + why);
        return readGltf(data, binary, file.string());
    } catch (const ContentError& e) {
        content.world().log().error(std::string(e.what()) + "; drawn as a placeholder");
        return placeholderMesh();
    }
}

}  // namespace

void registerMeshLoader() {
    Content::registerLoader(*typeOf<Mesh>(), ".json",
                            [](Content& content, const std::filesystem::path& file,
                               std::string_view) -> std::unique_ptr<Asset> {
                                // The JSON file wins if present, then .gltf, then .glb. With none
                                // of them there, the .glb path is the one tried and named in the
                                // error.
                                std::filesystem::path glb = file, gltf = file;
                                glb.replace_extension(".glb");
                                gltf.replace_extension(".gltf");
                                if (!std::filesystem::exists(file)) {
                                    if (std::filesystem::exists(gltf)) return model(content, gltf, false);
                                    return model(content, glb, true);
                                }
                                std::string text;
                                std::string why;
                                // Unlike a model, a JSON mesh that cannot be read or fails
                                // validation throws out of the loader instead of becoming a
                                // placeholder.
                                if (!readFileBounded(file, kMaxTextFileBytes, text, why))
                                    throw ContentError(file.string() + ": " + why);
                                auto mesh = std::make_unique<Mesh>();
                                content.readFieldsFromText(*typeOf<Mesh>(), mesh.get(), file.string(), text);
                                // Checked before the mesh is handed out, so code indexing vertices
                                // through its triangles stays in range.
                                mesh->validate(file.string());
                                return mesh;
                            });
}

}  // namespace engine
