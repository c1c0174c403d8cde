#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

class Content;

// A part of a model's node tree, placed in its parent's space.
struct MeshNode {
    std::string name;
    int parent = -1;
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
};

// The bones that bend a model: node indices, and for each the matrix from model to bone space.
struct MeshSkin {
    std::vector<int> joints;
    std::vector<Matrix4x4> inverseBindMatrices;
};

// The triangles one node of a model carries: triangles[firstIndex, firstIndex + indexCount), over
// vertices[firstVertex, firstVertex + vertexCount).
struct MeshPart {
    int node = -1;  // -1: bent by a skin, or a mesh without a node tree
    int firstIndex = 0;
    int indexCount = 0;
    int skin = -1;  // the skin bending it, or -1
    int firstVertex = 0;
    int vertexCount = 0;
};

// The bones pulling one vertex of a skinned part: slots in its skin's joints, weights summing to 1.
struct VertexBones {
    std::array<int, 4> joints{};
    std::array<float, 4> weights{};
};

enum class ClipPath { Position, Rotation, Scale };

// One animated property of one node: keys at times (seconds), linearly blended between them.
struct ClipChannel {
    int node = 0;
    ClipPath path = ClipPath::Position;
    std::vector<float> times;
    std::vector<Quaternion> values;  // positions and scales in x, y, z
};

struct MeshClip {
    std::string name;
    float length = 0;
    std::vector<ClipChannel> channels;
};

// A triangle mesh in its own space. Content file `meshes/<name>.json`:
// {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}, triangles wound clockwise seen
// from the front (left-handed, like the primitives); or a model `meshes/<name>.glb` / `.gltf`, with
// its node tree, material colours per corner, skins and clips.
class Mesh : public Asset {
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<Color> colors;  // per vertex, or empty for white
    std::vector<Color> emission;  // per vertex, or empty for none
    std::vector<MeshNode> nodes;
    std::vector<MeshPart> parts;  // empty for a mesh of one piece
    std::vector<MeshSkin> skins;
    std::vector<VertexBones> bones;  // per vertex when a part is skinned, or empty
    std::vector<MeshClip> clips;
    bool placeholder = false;  // stands in for a model file that could not be read

    // The clip of that name, or null.
    const MeshClip* clip(std::string_view name) const;
    // The node tree posed at `time` seconds into the clip (clamped to its length): the nodes the clip
    // moves take its blended keys, the others keep their rest placement.
    std::vector<MeshNode> pose(const MeshClip& clip, float time) const;
    // Moves the nodes the clip animates in `pose` towards the clip's keys at `time` by `weight` (0: as
    // they were, 1: the clip's own), leaving the others: clips played over one another, each on top.
    static void blend(std::vector<MeshNode>& pose, const MeshClip& clip, float time, float weight);
    // Each node's placement in the model for a pose of the node tree (parents first).
    static std::vector<Matrix4x4> nodeMatrices(const std::vector<MeshNode>& pose);
    // The vertices with every skinned part bent by its bones placed at `nodeWorld` (each node's
    // placement in the model, as nodeMatrices gives); unskinned vertices as they are.
    std::vector<Vector3> skinnedVertices(const std::vector<Matrix4x4>& nodeWorld) const;
    bool skinned() const { return !bones.empty(); }

    Bounds bounds() const;
    // Throws ContentError naming `label` and the first bad entry.
    void validate(const std::string& label) const;

    // Also registers the mesh file loader, however the type comes to be registered.
    static void reflect(TypeBuilder<Mesh>& t);
};

// Registers the loader that reads and checks mesh files.
void registerMeshLoader();

// Reads a glTF model from memory (`binary`: the .glb container). Throws ContentError naming `label`
// and what is wrong.
std::unique_ptr<Mesh> readGltf(const std::string& data, bool binary, const std::string& label);

// What a model that cannot be read is drawn as: a small marked block, so the game goes on.
std::unique_ptr<Mesh> placeholderMesh();

}  // namespace engine
