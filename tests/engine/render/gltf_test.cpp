// glTF models: the node tree, material colours, skins and clips read from the file, in the engine's
// left-handed frame; bad files refused with the file and the fault named, and drawn as placeholders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/render/register.h"

namespace {

using namespace engine;

// Reads the bytes unchanged. A file that cannot be opened yields an empty string, which then fails
// in the reader under test.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Packs three bytes into 24 bits and writes them as four digits of six bits. At the end, absent
// bytes count as zero and their digits become '=': the single byte "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Going through unsigned char keeps bytes of 0x80 and up from being sign-extended over the
        // neighbouring bits.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Copies the floats as they lie in memory. glTF buffers are little-endian, so this suits
// little-endian hosts.
std::string floats(std::initializer_list<float> values) {
    std::string out(values.size() * sizeof(float), '\0');
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// A one-triangle model of two nodes ("Root" with the triangle 1 m up +X, "Bone" under it), with a
// skin over `joints` and one clip turning node `clipNode`; the pieces a test wants broken come in
// as JSON text.
std::string model(const std::string& joints = "[1]", int clipNode = 1, int positionCount = 3) {
    // Positions (36 bytes), the bone's inverse bind matrix (64), clip times (8), clip rotations (32).
    const std::string data = floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                             floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}) + floats({0, 1}) +
                             floats({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f});
    // The buffer views must match the order and sizes of `data`: 36 + 64 + 8 + 32 = 140 bytes.
    // Accessors 0 to 3 are positions, inverse bind matrix, times and rotations, and other parts
    // refer to them by index. The buffer is embedded as a data URI, so the model needs no second
    // file.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"name": "Root", "mesh": 0, "translation": [1, 0, 0], "children": [1]},
                {"name": "Bone", "translation": [0, 1, 0]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
      "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.6, 1]}, "emissiveFactor": [1, 0.5, 0]}],
      "skins": [{"joints": )" + joints + R"(, "inverseBindMatrices": 1}],
      "animations": [{"name": "Turn", "samplers": [{"input": 2, "output": 3}],
                      "channels": [{"sampler": 0, "target": {"node": )" + std::to_string(clipNode) + R"(, "path": "rotation"}}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": )" + std::to_string(positionCount) + R"(, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5126, "count": 1, "type": "MAT4"},
        {"bufferView": 2, "componentType": 5126, "count": 2, "type": "SCALAR"},
        {"bufferView": 3, "componentType": 5126, "count": 2, "type": "VEC4"}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 64},
                      {"buffer": 0, "byteOffset": 100, "byteLength": 8}, {"buffer": 0, "byteOffset": 108, "byteLength": 32}],
      "buffers": [{"byteLength": 140, "uri": "data:application/octet-stream;base64,)" + base64(data) + R"("}]})";
}

// Swaps the first match only and returns the text untouched when there is none. Patterns used on
// model() therefore have to match its spacing exactly, and must be updated along with it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The same model with its triangle skinned to the bone: every corner pulled by `slot` with weight 2
// (read as 1); `bones` false leaves the corners' bones out.
std::string skinnedModel(unsigned char slot = 0, bool bones = true) {
    // Four one-byte slots per corner, of which only the first is set; the other three have weight
    // 0. A slot indexes the skin's joint list, not the nodes, so slot 0 means node 1 here.
    std::string joints(12, '\0');
    for (int v = 0; v < 3; ++v) joints[static_cast<std::size_t>(v * 4)] = static_cast<char>(slot);
    const std::string data = joints + floats({2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
    // Each step below finds its place by the text that closes a list in model(). New accessors
    // become 4 and 5, new views 4 and 5, so the existing indices stay valid.
    std::string text = replaced(model(), R"("mesh": 0,)", R"("mesh": 0, "skin": 0,)");
    if (bones) text = replaced(text, R"("POSITION": 0})", R"("POSITION": 0, "JOINTS_0": 4, "WEIGHTS_0": 5})");
    text = replaced(text, R"("type": "VEC4"}],)", R"("type": "VEC4"},
        {"bufferView": 4, "componentType": 5121, "count": 3, "type": "VEC4"},
        {"bufferView": 5, "componentType": 5126, "count": 3, "type": "VEC4"}],)");
    text = replaced(text, R"("byteLength": 32}],)", R"("byteLength": 32},
        {"buffer": 1, "byteOffset": 0, "byteLength": 12}, {"buffer": 1, "byteOffset": 12, "byteLength": 48}],)");
    // The second buffer holds 12 bytes of slots and 48 of weights, 60 in all, and is appended
    // after the first so that buffer 0 keeps its offsets.
    return replaced(text, R"("}]})", R"("}, {"byteLength": 60, "uri": "data:application/octet-stream;base64,)" + base64(data) + R"("}]})");
}

void expectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Gltf, ReadsTheNodeTreeMaterialsAndSkinInTheEnginesFrame) {
    const auto mesh = readGltf(model(), false, "tiny.gltf");
    ASSERT_EQ(mesh->nodes.size(), 2u);
    EXPECT_EQ(mesh->nodes[0].name, "Root");
    EXPECT_EQ(mesh->nodes[0].parent, -1);
    EXPECT_EQ(mesh->nodes[1].name, "Bone");
    EXPECT_EQ(mesh->nodes[1].parent, 0);
    // Placed by its node, with X mirrored: +X in the file is -X here.
    ASSERT_EQ(mesh->vertices.size(), 3u);
    // Corner 0 at the origin is moved by Root's (1, 0, 0) and then mirrored to (-1, 0, 0). The
    // vertices come out in the model's space, not in that of their node.
    expectNear(mesh->vertices[0], {-1, 0, 0});
    expectNear(mesh->vertices[1], {-2, 0, 0});
    expectNear(mesh->vertices[2], {-1, 1, 0});
    // The file has no index list, so the corners are numbered in order. Mirroring reverses the way
    // they run round the triangle, and the indices are not swapped to undo it.
    ASSERT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(mesh->colors.size(), 3u);
    // Material colours end up on each vertex. The emissive factor has three numbers in the file
    // and gets an alpha of 1.
    EXPECT_EQ(mesh->colors[0], (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(mesh->emission[0], (Color{1, 0.5f, 0, 1}));
    ASSERT_EQ(mesh->skins.size(), 1u);
    EXPECT_EQ(mesh->skins[0].joints, (std::vector<int>{1}));
    // The translation sits in the last column of the file's column-major matrix. It has no X part,
    // so mirroring leaves it as it was.
    expectNear(mesh->skins[0].inverseBindMatrices[0].getPosition(), {0, -1, 0});
}

TEST(Gltf, ClipsPoseTheNodesTheyNameAtTheTimesAsked) {
    const auto mesh = readGltf(model(), false, "tiny.gltf");
    const MeshClip* clip = mesh->clip("Turn");
    ASSERT_NE(clip, nullptr);
    // An unknown clip name gives null, not an error.
    EXPECT_EQ(mesh->clip("Walk"), nullptr);
    EXPECT_FLOAT_EQ(clip->length, 1);
    // A quarter turn about Y in the file, mirrored: a quarter turn the other way here.
    struct Case {
        float time;
        float yaw;  // degrees the bone's forward has turned towards -X
    };
    // The keys are at 0 and 1, so times outside that range hold the nearest key: -1 reads as 0 and
    // 3 as 1. Half way between no turn and 90 degrees is 45.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 45}, Case{1, 90}, Case{3, 90}}) {
        const std::vector<MeshNode> pose = mesh->pose(*clip, c.time);
        const Vector3 forward = pose[1].rotation * Vector3::forward();
        // X is negated so that a turn towards -X counts as positive: a forward of (-1, 0, 0) gives
        // atan2(1, 0), which is 90.
        const float yaw = std::atan2(-forward.x, forward.z) * 180 / 3.14159265f;
        EXPECT_NEAR(yaw, c.yaw, 0.01f) << "at " << c.time;
        expectNear(pose[1].position, mesh->nodes[1].position);  // only the rotation is keyed
    }
}

TEST(Gltf, ABlendedClipMovesOnlyItsNodesAndOnlyByItsWeight) {
    const auto mesh = readGltf(model(), false, "tiny.gltf");
    const MeshClip& clip = *mesh->clip("Turn");
    auto yaw = [](const MeshNode& n) {
        const Vector3 forward = n.rotation * Vector3::forward();
        return std::atan2(-forward.x, forward.z) * 180 / 3.14159265f;
    };
    struct Case {
        float weight;
        float yaw;
    };
    // Each round starts from the rest pose, as blend changes the pose it is given. A weight of 2
    // must act like 1 and not overshoot to 180 degrees.
    for (const Case& c : {Case{0, 0}, Case{0.5f, 45}, Case{1, 90}, Case{2, 90}}) {
        std::vector<MeshNode> pose = mesh->nodes;
        Mesh::blend(pose, clip, 1, c.weight);
        EXPECT_NEAR(yaw(pose[1]), c.yaw, 0.01f) << "weight " << c.weight;
        expectNear(pose[0].position, mesh->nodes[0].position);
        EXPECT_NEAR(yaw(pose[0]), 0, 0.01f) << "the root is not in the clip";
    }
    // The pose begins at 90 degrees; the clip at time 0 asks for 0, and half weight leaves 45.
    // Blending from the rest pose instead would give 0.
    std::vector<MeshNode> stacked = mesh->pose(clip, 1);
    Mesh::blend(stacked, clip, 0, 0.5f);
    EXPECT_NEAR(yaw(stacked[1]), 45, 0.01f) << "a clip over another goes half way from where the first put it";
}

TEST(Gltf, ASkinnedPartFollowsItsBoneAsTheClipTurnsIt) {
    const auto mesh = readGltf(skinnedModel(), false, "skinned.gltf");
    ASSERT_TRUE(mesh->skinned());
    ASSERT_EQ(mesh->parts.size(), 1u);
    EXPECT_EQ(mesh->parts[0].skin, 0);
    // All the corners carry a weight of 2 in the file. Left unscaled, it would double the corner's
    // distance from the origin.
    EXPECT_FLOAT_EQ(mesh->bones[1].weights[0], 1) << "weights are read summing to one";
    // The bone rests at (-1, 1, 0) and binds from 1 below itself: at rest the corners shift by -1 in X.
    const std::vector<Vector3> rest = mesh->skinnedVertices(Mesh::nodeMatrices(mesh->nodes));
    // Root's move reaches the corners through the bone, which is its child. Adding the mesh node's
    // own translation as well would put this corner at (-2, 0, 0).
    expectNear(rest[0], {-1, 0, 0});
    expectNear(rest[1], {-2, 0, 0});
    // A quarter turn of the bone swings the corner one off its axis to the side: (-1, 0, 0) about
    // the bone's pivot goes to (-1, 0, -1).
    const std::vector<Vector3> turned = mesh->skinnedVertices(Mesh::nodeMatrices(mesh->pose(*mesh->clip("Turn"), 1)));
    expectNear(turned[1], {-1, 0, -1});
    expectNear(turned[0], {-1, 0, 0});  // the corner on the bone's axis stays
}

TEST(Gltf, TheProjectsModelsLoadWithTheirParts) {
    // Picks up each .gltf directly in the folder, so a newly added model is covered without
    // touching this test; subfolders are not searched.
    for (const auto& entry : std::filesystem::directory_iterator(defaultContentRoot() / "meshes")) {
        if (entry.path().extension() != ".gltf") continue;
        const auto mesh = readGltf(readFile(entry.path()), false, entry.path().string());
        EXPECT_FALSE(mesh->triangles.empty()) << entry.path();
        EXPECT_FALSE(mesh->nodes.empty()) << entry.path();
    }
    const auto body = readGltf(readFile(defaultContentRoot() / "meshes/character.gltf"), false, "character");
    int chest = -1, head = -1;
    for (std::size_t i = 0; i < body->nodes.size(); ++i) {
        if (body->nodes[i].name == "Chest") chest = static_cast<int>(i);
        if (body->nodes[i].name == "Head") head = static_cast<int>(i);
    }
    // Must stop the test here: -1 cast to an unsigned index would read far outside the node list.
    ASSERT_GE(head, 0);
    EXPECT_EQ(body->nodes[static_cast<std::size_t>(head)].parent, chest);
    EXPECT_NEAR(body->bounds().max().y, 1.75f, 0.01f);
    // Both figures need the full list of clips, matched by exact name, so renaming a clip in one
    // model fails here with the figure and clip named.
    for (const char* figure : {"character", "soldier"}) {
        const auto m = readGltf(readFile(defaultContentRoot() / "meshes" / (std::string(figure) + ".gltf")), false, figure);
        for (const char* clip : {"Idle", "Walk", "Run", "Roll", "Crouch", "CrouchWalk", "Shoot", "Reload", "Melee",
                                 "Throw", "Hit", "Die", "Pistol_Idle", "Pistol_Aim", "Pistol_Shoot", "Pistol_Reload",
                                 "Rifle_Shoot", "Rifle_Reload", "Melee_0", "Melee_1"})
            EXPECT_NE(m->clip(clip), nullptr) << figure << " " << clip;
    }
}

TEST(Gltf, BadFilesAreRefusedNamingTheFileAndTheFault) {
    const std::string glb = [] {
        // A binary container's header alone, cut short.
        std::string h = "glTF";
        // The length is given because the bytes include zeros, at the first of which a plain C
        // string would end.
        h += std::string("\x02\x00\x00\x00\x40\x00\x00\x00", 8);
        return h;
    }();
    struct Case {
        const char* what;
        std::string data;
        bool binary;
        const char* message;
    };
    // The cases built from model() damage one thing each, so the message can be tied to it. The
    // model has nodes 0 and 1, which makes 7 and 9 absent; 40 positions need 480 bytes where the
    // buffer has 140.
    const Case cases[] = {
        {"not glTF", "hello", false, "not a readable glTF model"},
        {"truncated container", glb, true, "not a readable glTF model"},
        {"skin without its bones", model("[]"), false, "/skins/0: a skin without bones"},
        {"skin naming a missing bone", model("[7]"), false, "bone node 7 does not exist"},
        {"clip naming a missing bone", model("[1]", 9), false, "names bone node 9, which does not exist"},
        {"skinned corners without bones", skinnedModel(0, false), false, "is skinned but has no JOINTS_0 and WEIGHTS_0"},
        {"a corner pulling a bone the skin lacks", skinnedModel(3), false, "pulls on bone slot 3 of its 1 bones"},
        {"positions past the buffer", model("[1]", 1, 40), false, "reaches past the end of its buffer"},
        {"an outside buffer file", R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 4, "uri": "/etc/hostname"}]})",
         false, "not a readable glTF model"},
    };
    for (const Case& c : cases) {
        try {
            readGltf(c.data, c.binary, "models/bad.gltf");
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ContentError& e) {
            const std::string text = e.what();
            // With a start of 0, rfind can match only at the very beginning, so this asks whether
            // the message starts with the file's name.
            EXPECT_EQ(text.rfind("models/bad.gltf", 0), 0u) << c.what << ": " << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(Gltf, AModelThatCannotBeReadIsDrawnAsAPlaceholderAndTheGameGoesOn) {
    registerRenderTypes();
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("outpost-gltf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "meshes");
    std::ofstream(root / "build.json") << "{}";
    std::ofstream(root / "meshes/broken.gltf") << R"({"asset": {"version": "2.0"}, "nodes": [)";
    // These streams are temporaries, closed at the end of each statement, so the files are
    // complete on disk before content reads them.
    std::ofstream(root / "meshes/good.gltf") << model();
    World world;
    Content& content = world.service<Content>();
    content.install(root);
    // One file stops in the middle of its JSON and the other does not exist; both must end in the
    // same placeholder and logged error. Asset paths leave out the extension.
    for (const char* path : {"meshes/broken", "meshes/missing"}) {
        const Mesh& m = content.asset<Mesh>(path);
        EXPECT_TRUE(m.placeholder) << path;
        EXPECT_FALSE(m.triangles.empty()) << path;
        // Calling back() on an empty list is undefined, so the test has to stop here if nothing
        // was logged.
        ASSERT_FALSE(world.log().entries().empty());
        const LogEntry& e = world.log().entries().back();
        EXPECT_EQ(e.level, LogLevel::Error);
        EXPECT_NE(e.text.find(path), std::string::npos) << e.text;
        EXPECT_NE(e.text.find("placeholder"), std::string::npos) << e.text;
    }
    // A sound model still loads after the two failures.
    EXPECT_FALSE(content.asset<Mesh>("meshes/good").placeholder);
    std::filesystem::remove_all(root);
}

}  // namespace
