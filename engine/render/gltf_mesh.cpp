// glTF models: the file's node tree, its meshes placed by that tree and coloured per corner by their
// materials, its skins and its animation clips. glTF is right-handed; mirroring X turns it into the
// engine's left-handed frame with the model still facing +Z and its windings already clockwise.
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/content.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {

// Checked access to the numbers in a model's buffers. The public readers look up the accessor,
// check its component type and width, and leave the bounds checks and the walk over the elements
// to read(). It keeps references to the model and the label, so both must outlive it.
class Reader {
public:
    Reader(const tinygltf::Model& model, const std::string& label) : model_(model), label_(label) {}

    // Being noreturn, it can end a branch that would otherwise have to supply a value, such as the
    // default case in unsignedInts(). The place is written as a path into the file, giving texts
    // like "label: /meshes/0/primitives/1: has no POSITION".
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw ContentError(label_ + ": " + where + ": " + what);
    }

    // The floats of an accessor, `width` to an element, after checking that they lie inside their buffer.
    std::vector<float> floats(int index, int width, const std::string& where) const {
        const tinygltf::Accessor& a = accessor(index, where);
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) fail(where, "expects float values");
        if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)) != width)
            fail(where, "expects " + std::to_string(width) + " values an element");
        std::vector<float> out(a.count * static_cast<std::size_t>(width));
        read(a, where, static_cast<std::size_t>(width) * sizeof(float), [&](std::size_t i, const unsigned char* p) {
            // Copied with memcpy because the bytes need not be aligned for a float.
            std::memcpy(&out[i * static_cast<std::size_t>(width)], p, static_cast<std::size_t>(width) * sizeof(float));
        });
        // Refusing NaN and infinity here spares the later steps: a NaN would slip through
        // comparisons such as the key time order or the weight sum.
        for (float f : out) {
            if (!std::isfinite(f)) fail(where, "holds a value that is not a finite number");
        }
        return out;
    }

    std::vector<std::uint32_t> indices(int index, const std::string& where) const {
        return unsignedInts(index, 1, where, "indices must be single unsigned integers");
    }

    // The unsigned integers of an accessor, `width` to an element (bytes, shorts or ints).
    std::vector<std::uint32_t> unsignedInts(int index, int width, const std::string& where, const std::string& wrong) const {
        // The three storage sizes are widened to 32 bits, so callers need not know which one the
        // file uses. Signed and float components are refused with the caller's own text.
        const tinygltf::Accessor& a = accessor(index, where);
        if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)) != width) fail(where, wrong);
        std::size_t size = 0;
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: size = 1; break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: size = 2; break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: size = 4; break;
            default: fail(where, wrong);
        }
        const auto w = static_cast<std::size_t>(width);
        std::vector<std::uint32_t> out(a.count * w);
        read(a, where, size * w, [&](std::size_t i, const unsigned char* p) {
            // The components of one element are packed, so p moves by the component size here; the
            // stride between elements is applied by read().
            for (std::size_t k = 0; k < w; ++k, p += size) {
                std::uint32_t v = 0;
                if (size == 1) v = *p;
                else if (size == 2) { std::uint16_t s; std::memcpy(&s, p, 2); v = s; }
                else std::memcpy(&v, p, 4);
                out[i * w + k] = v;
            }
        });
        return out;
    }

private:
    const tinygltf::Accessor& accessor(int index, const std::string& where) const {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size())
            fail(where, "accessor " + std::to_string(index) + " does not exist");
        const tinygltf::Accessor& a = model_.accessors[static_cast<std::size_t>(index)];
        // A sparse accessor replaces some elements from a second list; reading only its base data
        // would give wrong values without notice, so it is refused.
        if (a.sparse.isSparse) fail(where, "sparse accessors are not read");
        return a;
    }

    // Calls `each` with the number and the first byte of every element, after checking the whole
    // range once. Elements lie `stride` bytes apart, and the last one needs no padding after it: 4
    // elements of 12 bytes with a stride of 32 span 3 * 32 + 12 = 108 bytes, not 128.
    template <class F>
    void read(const tinygltf::Accessor& a, const std::string& where, std::size_t elementSize, F&& each) const {
        // An empty accessor needs no buffer view. Leaving early also keeps count - 1 below from
        // wrapping around.
        if (a.count == 0) return;
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model_.bufferViews.size())
            fail(where, "its buffer view does not exist");
        const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
            fail(where, "its buffer does not exist");
        const std::vector<unsigned char>& data = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        // A byteStride of 0 means the elements are tightly packed.
        const std::size_t stride = view.byteStride ? view.byteStride : elementSize;
        if (stride < elementSize) fail(where, "its elements overlap");
        const std::size_t start = view.byteOffset + a.byteOffset;
        const std::size_t span = (a.count - 1) * stride + elementSize;
        // The accessor must stay inside its view as well as inside the buffer, or it could read
        // bytes that belong to a neighbouring view.
        if (a.byteOffset + span > view.byteLength || view.byteOffset + view.byteLength > data.size() ||
            start + span > data.size())
            fail(where, "reaches past the end of its buffer");
        for (std::size_t i = 0; i < a.count; ++i) each(i, data.data() + start + i * stride);
    }

    const tinygltf::Model& model_;
    const std::string& label_;
};

// glTF's right-handed frame to ours: X mirrored.
Vector3 mirrored(const float* v) { return {-v[0], v[1], v[2]}; }
// Mirroring X keeps turns about X and reverses those about Y and Z: a quarter turn about Y, (0,
// 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Quaternion mirroredRotation(const float* q) { return {q[0], -q[1], -q[2], q[3]}; }
// The flip is its own inverse, so flipping on both sides expresses the same transform in the
// mirrored frame, and mirrored matrices still multiply in step with each other. A translation of
// (1, 2, 3) becomes (-1, 2, 3), while a plain scale stays as it is.
Matrix4x4 mirroredMatrix(const Matrix4x4& m) {
    const Matrix4x4 flip = Matrix4x4::scale({-1, 1, 1});
    return flip * m * flip;
}

// Takes a node's placement from its 16-number matrix if it has one, else from separate
// translation, rotation and scale. In the second form a part that is absent or has the wrong
// number of values leaves the MeshNode default. The parent is not set here; readGltf() links the
// nodes afterwards.
MeshNode readNode(const tinygltf::Node& n) {
    MeshNode node;
    node.name = n.name;
    if (n.matrix.size() == 16) {
        Matrix4x4 m;
        for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        m = mirroredMatrix(m);
        node.position = m.getPosition();
        // The images of the three unit axes give the parts: their lengths are the scale, so an X
        // axis that comes out as (2, 0, 0) means a scale of 2, and the directions of Z and Y give
        // the rotation.
        const Vector3 x = m.multiplyVector(Vector3::right()), y = m.multiplyVector(Vector3::up()),
                      z = m.multiplyVector(Vector3::forward());
        node.scale = {x.magnitude(), y.magnitude(), z.magnitude()};
        node.rotation = Quaternion::lookRotation(z, y);
        return node;
    }
    auto get = [](const std::vector<double>& v, std::size_t width, float* out) {
        if (v.size() != width) return false;
        for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<float>(v[i]);
        return true;
    };
    float f[4];
    if (get(n.translation, 3, f)) node.position = mirrored(f);
    if (get(n.rotation, 4, f)) node.rotation = mirroredRotation(f).normalized();
    // Scale needs no mirroring, since stretching along an axis is the same in both directions.
    if (get(n.scale, 3, f)) node.scale = {f[0], f[1], f[2]};
    return node;
}


// A primitive without a material has index -1 and gets white, which leaves vertex colours
// unchanged when multiplied, or no glow. The emissive factor has three numbers, so its alpha
// becomes 1. Textures play no part.
Color materialColor(const tinygltf::Model& model, int index, bool emissive) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.materials.size())
        return emissive ? Color{0, 0, 0, 0} : Color::white();
    const tinygltf::Material& m = model.materials[static_cast<std::size_t>(index)];
    const std::vector<double>& c = emissive ? m.emissiveFactor : m.pbrMetallicRoughness.baseColorFactor;
    if (c.size() < 3) return emissive ? Color{0, 0, 0, 0} : Color::white();
    return Color{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                 c.size() > 3 ? static_cast<float>(c[3]) : 1.0f};
}

// The bones and weights of a skinned primitive's vertices, one entry a vertex in `out.bones`.
void readBones(const Reader& r, const tinygltf::Primitive& p, const std::string& where, std::size_t count, Mesh& out) {
    const auto joints = p.attributes.find("JOINTS_0");
    const auto weights = p.attributes.find("WEIGHTS_0");
    if (joints == p.attributes.end() || weights == p.attributes.end())
        r.fail(where, "is skinned but has no JOINTS_0 and WEIGHTS_0");
    const std::vector<std::uint32_t> j =
        r.unsignedInts(joints->second, 4, where + "/attributes/JOINTS_0", "expects four unsigned bone slots a vertex");
    // floats() accepts float components only, so weights stored as normalized bytes or shorts are
    // refused.
    const std::vector<float> w = r.floats(weights->second, 4, where + "/attributes/WEIGHTS_0");
    if (j.size() != count * 4 || w.size() != count * 4) r.fail(where, "its bones do not match the positions");
    // Entry v of `bones` must belong to vertex v, so vertices of earlier unskinned primitives
    // first get default entries. With 100 such vertices the first entry pushed below is number
    // 100. This relies on being called before the primitive's own vertices are appended.
    out.bones.resize(out.vertices.size());
    for (std::size_t v = 0; v < count; ++v) {
        VertexBones b;
        float sum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // The cap of 1048576 keeps the cast from turning negative: 4294967295 would otherwise
            // become -1. Whether the slot exists is checked later by checkBoneSlots(), as the
            // skins are not read yet.
            b.joints[k] = static_cast<int>(std::min<std::uint32_t>(j[v * 4 + k], 1u << 20));
            b.weights[k] = std::max(0.0f, w[v * 4 + k]);
            sum += b.weights[k];
        }
        if (sum <= 0) r.fail(where + "/attributes/WEIGHTS_0", "vertex " + std::to_string(v) + " has no weight on any bone");
        // Weights are scaled to add up to 1: 0.5 and 0.25 sum to 0.75 and become about 0.667 and
        // 0.333. The check above keeps the sum from being zero.
        for (float& f : b.weights) f /= sum;
        out.bones.push_back(b);
    }
}

// Appends the triangles of every node that has a mesh to one shared set of arrays. It walks nodes
// rather than meshes, so a mesh used by two nodes is appended twice, each time in its own place.
// `world` must hold one matrix per node, in file order.
void readMeshes(const tinygltf::Model& model, const Reader& r, const std::vector<Matrix4x4>& world, Mesh& out) {
    for (std::size_t ni = 0; ni < model.nodes.size(); ++ni) {
        const tinygltf::Node& node = model.nodes[ni];
        if (node.mesh < 0) continue;
        if (static_cast<std::size_t>(node.mesh) >= model.meshes.size())
            r.fail("/nodes/" + std::to_string(ni), "mesh " + std::to_string(node.mesh) + " does not exist");
        // A skinned mesh lies in its bind pose: its bones place it, not its node.
        const Matrix4x4 place = node.skin >= 0 ? Matrix4x4::identity() : world[ni];
        const tinygltf::Mesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
        for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
            const tinygltf::Primitive& p = mesh.primitives[pi];
            const std::string where = "/meshes/" + std::to_string(node.mesh) + "/primitives/" + std::to_string(pi);
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) r.fail(where, "only triangle lists are read");
            const auto position = p.attributes.find("POSITION");
            if (position == p.attributes.end()) r.fail(where, "has no POSITION");
            const std::vector<float> xyz = r.floats(position->second, 3, where + "/attributes/POSITION");
            const std::size_t count = xyz.size() / 3;
            std::vector<std::uint32_t> idx;
            if (p.indices >= 0) {
                idx = r.indices(p.indices, where + "/indices");
            } else {
                // Without an index list the vertices are used in order, each three making a
                // triangle.
                for (std::uint32_t i = 0; i < count; ++i) idx.push_back(i);
            }
            if (idx.size() % 3 != 0) r.fail(where, "indices are not a whole number of triangles");
            // Checked while the indices still count from the primitive's own first vertex. After
            // the shift below, a bad index could land on a vertex of another primitive and go
            // unnoticed.
            for (std::size_t i = 0; i < idx.size(); ++i) {
                if (idx[i] >= count)
                    r.fail(where + "/indices/" + std::to_string(i), "index " + std::to_string(idx[i]) + " is outside the " +
                                                                        std::to_string(count) + " vertices");
            }
            const Color base = materialColor(model, p.material, false);
            const Color glow = materialColor(model, p.material, true);
            std::vector<float> rgba;
            if (auto c = p.attributes.find("COLOR_0"); c != p.attributes.end()) {
                // Vertex colours must be four floats; other layouts are refused rather than
                // converted.
                rgba = r.floats(c->second, 4, where + "/attributes/COLOR_0");
                if (rgba.size() != count * 4) r.fail(where + "/attributes/COLOR_0", "does not match the positions");
            }
            const int first = static_cast<int>(out.vertices.size());
            // Recorded before anything is appended, so the current array sizes are the part's
            // starting offsets. A skinned part gets node -1 because its bones place it.
            out.parts.push_back({node.skin >= 0 ? -1 : static_cast<int>(ni), static_cast<int>(out.triangles.size()),
                                 static_cast<int>(idx.size()), node.skin, first, static_cast<int>(count)});
            if (node.skin >= 0) readBones(r, p, where, count, out);
            for (std::size_t v = 0; v < count; ++v) {
                // Positions, colours and emission grow together, one entry a vertex, so a single
                // index serves all three. The point is mirrored before it is placed, because the
                // node matrices are already in the mirrored frame.
                out.vertices.push_back(place.multiplyPoint3x4(mirrored(&xyz[v * 3])));
                Color c = base;
                if (!rgba.empty()) c = c * Color{rgba[v * 4], rgba[v * 4 + 1], rgba[v * 4 + 2], rgba[v * 4 + 3]};
                out.colors.push_back(c);
                out.emission.push_back(glow);
            }
            // Indices are shifted to the shared vertex array: with 100 vertices before this
            // primitive, index 5 becomes 105. Their order is kept, since mirroring the positions
            // already turns the winding.
            for (std::uint32_t i : idx) out.triangles.push_back(first + static_cast<int>(i));
        }
    }
}

// Needs out.nodes to be filled, as the bones are checked against it. The order of `joints`
// matters: a vertex names a bone by its slot in this list, not by its node number, and the inverse
// bind matrices follow the same order.
void readSkins(const tinygltf::Model& model, const Reader& r, Mesh& out) {
    for (std::size_t si = 0; si < model.skins.size(); ++si) {
        const tinygltf::Skin& s = model.skins[si];
        const std::string where = "/skins/" + std::to_string(si);
        if (s.joints.empty()) r.fail(where, "a skin without bones");
        MeshSkin skin;
        for (int j : s.joints) {
            if (j < 0 || static_cast<std::size_t>(j) >= out.nodes.size())
                r.fail(where + "/joints", "bone node " + std::to_string(j) + " does not exist");
            skin.joints.push_back(j);
        }
        if (s.inverseBindMatrices >= 0) {
            const std::vector<float> m = r.floats(s.inverseBindMatrices, 16, where + "/inverseBindMatrices");
            if (m.size() != skin.joints.size() * 16) r.fail(where + "/inverseBindMatrices", "does not match the bones");
            for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                Matrix4x4 ib;
                std::copy(m.begin() + static_cast<std::ptrdiff_t>(j * 16), m.begin() + static_cast<std::ptrdiff_t>(j * 16 + 16), ib.m);
                // The vertices were mirrored when read, so the matrices that take them into bone
                // space have to be mirrored too.
                skin.inverseBindMatrices.push_back(mirroredMatrix(ib));
            }
        } else {
            // glTF lets a skin leave these out, which stands for identity matrices.
            skin.inverseBindMatrices.assign(skin.joints.size(), Matrix4x4::identity());
        }
        out.skins.push_back(std::move(skin));
    }
}

// Checks that the skins and slots used by the parts exist. It has to wait until both readMeshes()
// and readSkins() are done, since parts refer to skins that are read after them.
void checkBoneSlots(const Reader& r, Mesh& mesh) {
    // Unskinned primitives after the last skinned one leave `bones` shorter than `vertices`, so
    // default entries fill the end. A model with no skinned vertices keeps `bones` empty.
    if (!mesh.bones.empty()) mesh.bones.resize(mesh.vertices.size());
    for (const MeshPart& part : mesh.parts) {
        if (part.skin < 0) continue;
        if (static_cast<std::size_t>(part.skin) >= mesh.skins.size())
            r.fail("/skins", "skin " + std::to_string(part.skin) + " does not exist");
        const std::size_t slots = mesh.skins[static_cast<std::size_t>(part.skin)].joints.size();
        for (int v = part.firstVertex; v < part.firstVertex + part.vertexCount; ++v) {
            const VertexBones& b = mesh.bones[static_cast<std::size_t>(v)];
            for (std::size_t k = 0; k < 4; ++k) {
                // Only slots that carry weight must exist: in a skin of 3 bones, slot 3 fails with
                // a weight of 0.1 but passes with 0. Such a slot stays in the mesh, so code using
                // it has to look at the weight first.
                if (b.weights[k] > 0 && static_cast<std::size_t>(b.joints[k]) >= slots)
                    r.fail("/skins/" + std::to_string(part.skin), "a vertex pulls on bone slot " + std::to_string(b.joints[k]) +
                                                                      " of its " + std::to_string(slots) + " bones");
            }
        }
    }
}

// Turns each animation into a clip, and each channel into key times with one value a key. Channels
// name their node by its number in the file, which is also its place in out.nodes, so the nodes
// must be read first.
void readClips(const tinygltf::Model& model, const Reader& r, Mesh& out) {
    for (std::size_t ai = 0; ai < model.animations.size(); ++ai) {
        const tinygltf::Animation& a = model.animations[ai];
        MeshClip clip;
        clip.name = a.name;
        for (std::size_t ci = 0; ci < a.channels.size(); ++ci) {
            const tinygltf::AnimationChannel& c = a.channels[ci];
            const std::string where = "/animations/" + std::to_string(ai) + "/channels/" + std::to_string(ci);
            if (c.target_node < 0 || static_cast<std::size_t>(c.target_node) >= out.nodes.size())
                r.fail(where, "names bone node " + std::to_string(c.target_node) + ", which does not exist");
            if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size())
                r.fail(where, "its sampler does not exist");
            ClipChannel channel;
            channel.node = c.target_node;
            int width = 3;
            if (c.target_path == "translation") channel.path = ClipPath::Position;
            else if (c.target_path == "rotation") channel.path = ClipPath::Rotation, width = 4;
            else if (c.target_path == "scale") channel.path = ClipPath::Scale;
            else continue;  // morph weights: nothing of ours uses them
            const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(c.sampler)];
            // A cubic spline stores two tangents beside each value, so its output would not match
            // one value a key.
            if (s.interpolation == "CUBICSPLINE") r.fail(where, "cubic spline keys are not read");
            channel.times = r.floats(s.input, 1, where + "/input");
            const std::vector<float> v = r.floats(s.output, width, where + "/output");
            // Checked before the loop indexes v: 5 rotation keys need exactly 5 * 4 = 20 floats.
            // Refusing an empty channel also makes times.back() below valid.
            if (channel.times.empty() || v.size() != channel.times.size() * static_cast<std::size_t>(width))
                r.fail(where, "its key times and values do not match");
            // Equal neighbouring times pass; only a step backwards is refused. The order also
            // makes the last time the channel's greatest, which the clip length relies on.
            if (!std::is_sorted(channel.times.begin(), channel.times.end())) r.fail(where, "its key times go backwards");
            for (std::size_t k = 0; k < channel.times.size(); ++k) {
                const float* p = &v[k * static_cast<std::size_t>(width)];
                if (channel.path == ClipPath::Rotation) {
                    channel.values.push_back(mirroredRotation(p).normalized());
                } else {
                    const Vector3 q = channel.path == ClipPath::Position ? mirrored(p) : Vector3{p[0], p[1], p[2]};
                    // Rotations fill all four numbers, so positions and scales share the same
                    // value type with the fourth left at 0.
                    channel.values.push_back({q.x, q.y, q.z, 0});
                }
            }
            // The clip lasts as long as its longest channel: channels ending at 1.0 and 1.5 give
            // 1.5.
            clip.length = std::max(clip.length, channel.times.back());
            clip.channels.push_back(std::move(channel));
        }
        out.clips.push_back(std::move(clip));
    }
}

// Reports success without decoding, so a model with textures still loads; its colours come from
// material factors and vertex colours alone.
bool ignoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}
bool noFile(const std::string&, void*) { return false; }
std::string samePath(const std::string& path, void*) { return path; }
// The text set here comes back through the loader's error string and ends up in the ContentError
// that readGltf() throws.
bool readNoFile(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err = "refers to the outside file " + path + "; models must be self-contained";
    return false;
}
bool writeNoFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

}  // namespace

// Builds the mesh in an order the steps depend on: nodes and their parent links first, then the
// node matrices that place the vertices, then skins, the check that joins parts to skins, and
// clips. Bad content found on the way throws ContentError, so a returned mesh is complete and has
// at least one triangle.
std::unique_ptr<Mesh> readGltf(const std::string& data, bool binary, const std::string& label) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(ignoreImage, nullptr);
    // Only what the file itself holds is read: a model never opens other files.
    loader.SetFsCallbacks({noFile, samePath, readNoFile, writeNoFile, nullptr});
    tinygltf::Model model;
    std::string err, warn;
    const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(data.data()),
                                                         static_cast<unsigned>(data.size()))
                           : loader.LoadASCIIFromString(&model, &err, &warn, data.data(), static_cast<unsigned>(data.size()), "");
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        throw ContentError(label + ": not a readable glTF model" + (err.empty() ? "" : ": " + err));
    }
    const Reader r(model, label);
    auto mesh = std::make_unique<Mesh>();
    // Nodes keep their order in the file, so a glTF node number can be used directly as an index
    // into mesh->nodes.
    for (const tinygltf::Node& n : model.nodes) mesh->nodes.push_back(readNode(n));
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        for (int c : model.nodes[i].children) {
            if (c < 0 || static_cast<std::size_t>(c) >= mesh->nodes.size())
                r.fail("/nodes/" + std::to_string(i) + "/children", "node " + std::to_string(c) + " does not exist");
            // A parent below 0 means none has been set yet. A node listed twice, even by the same
            // parent, fails here, and so does one that lists itself.
            if (mesh->nodes[static_cast<std::size_t>(c)].parent >= 0 || static_cast<std::size_t>(c) == i)
                r.fail("/nodes/" + std::to_string(i) + "/children", "node " + std::to_string(c) + " has two parents");
            mesh->nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
        }
    }
    const std::vector<Matrix4x4> world = Mesh::nodeMatrices(mesh->nodes);
    readMeshes(model, r, world, *mesh);
    readSkins(model, r, *mesh);
    checkBoneSlots(r, *mesh);
    readClips(model, r, *mesh);
    if (mesh->triangles.empty()) throw ContentError(label + ": the model has no triangles");
    return mesh;
}

}  // namespace engine
