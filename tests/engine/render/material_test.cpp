/*
 * Checks how renderers share materials and make instances of their own, how materials, meshes and
 * scene renderers load from JSON, and which renderers the render world lists. The instance tests
 * compare the pointers given by drawnMaterial, material and sharedMaterial. Asking for the drawn
 * material makes nothing, while material() makes the instance on first use, so the order of the
 * checks matters. The content tests write small files into a temporary content root that is
 * installed during set-up. Tests that add components call registerRenderTypes first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content.h"
#include "engine/render/line_renderer.h"
#include "engine/render/register.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

class MaterialInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerRenderTypes();
        shared.setPath("materials/character");
        shared.setColor("_MaskedColorA", kWhite);
        shared.setFloat("_DamageFX", 0);
        other.setPath("materials/other");
        // The two materials start with different values, 0 and 0.5, so a later read tells which of
        // them an instance was copied from.
        other.setFloat("_DamageFX", 0.5f);
    }

    // The list becomes the renderer's material slots in order. An empty list gives a renderer that
    // has no slot at all.
    MeshRenderer& makeRenderer(const std::string& name, std::vector<Ref<Material>> materials) {
        GameObject& g = world.createObject(name);
        auto* r = g.addComponent<MeshRenderer>();
        r->setSharedMaterials(std::move(materials));
        return *r;
    }
    MeshRenderer& makeRenderer(const std::string& name) { return makeRenderer(name, {Ref<Material>(&shared)}); }

    // Members are destroyed in reverse order, so the world and its renderers go before the
    // materials that those renderers refer to.
    Material shared;
    Material other;
    World world;
};

TEST_F(MaterialInstanceTest, WritingOneRenderersMaterialChangesNeitherTheSharedOneNorAnotherRenderer) {
    MeshRenderer& a = makeRenderer("A");
    MeshRenderer& b = makeRenderer("B");

    a.material().setColor("_MaskedColorA", kRed);
    a.material().setFloat("_DamageFX", 0.75f);

    EXPECT_EQ(shared.getColor("_MaskedColorA"), kWhite);
    EXPECT_EQ(shared.getFloat("_DamageFX"), 0);
    // This has to come before b.material() below, since that call gives B an instance and B would
    // then stop drawing the shared material.
    EXPECT_EQ(b.drawnMaterial(0), &shared);
    EXPECT_EQ(b.material().getColor("_MaskedColorA"), kWhite);
    EXPECT_NE(&a.material(), &b.material());

    EXPECT_EQ(&a.material(), &a.material()) << "the instance is made once";
    EXPECT_EQ(a.drawnMaterial(0), &a.material());
    EXPECT_EQ(a.drawnMaterial(0)->getColor("_MaskedColorA"), kRed);
    // The renderer keeps its link to the original while it draws the instance; cloning and later
    // lookups depend on that.
    EXPECT_EQ(a.sharedMaterial(), &shared);
}

TEST_F(MaterialInstanceTest, CloneOfAnInstancedRendererUsesTheSharedMaterialAgain) {
    MeshRenderer& original = makeRenderer("Original");
    original.material().setFloat("_DamageFX", 1);

    GameObject& clone = world.instantiate(original.gameObject());
    auto* copy = clone.getComponent<MeshRenderer>();
    ASSERT_NE(copy, nullptr);
    // Checked before material() is called on the copy. The clone has not taken over the original's
    // instance, so it draws the shared material until it is asked for one of its own.
    EXPECT_EQ(copy->drawnMaterial(0), &shared);
    EXPECT_EQ(copy->material().getFloat("_DamageFX"), 0);
    EXPECT_NE(&copy->material(), &original.material());
    EXPECT_EQ(original.material().getFloat("_DamageFX"), 1);
}

TEST_F(MaterialInstanceTest, MaterialsInstancesEverySlotFromItsOwnSharedMaterial) {
    MeshRenderer& r = makeRenderer("TwoSlots", {Ref<Material>(&shared), Ref<Material>(&other)});

    std::vector<Material*> all = r.materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], &shared);
    EXPECT_NE(all[1], &other);
    // 0.5 is the value of the second material; the first holds 0. Slot 1 was therefore copied from
    // its own source and not from slot 0.
    EXPECT_EQ(all[1]->getFloat("_DamageFX"), 0.5f);
    for (Material* m : all) m->setFloat("_DamageFX", 0.9f);

    EXPECT_EQ(shared.getFloat("_DamageFX"), 0);
    EXPECT_EQ(other.getFloat("_DamageFX"), 0.5f);
    // The single-slot call returns the instance that materials() already made, so both ways of
    // asking reach the same object.
    EXPECT_EQ(&r.material(1), all[1]);
    // Two slots make 0 and 1 the valid indices. Index 2 throws and does not grow the list.
    EXPECT_THROW(r.material(2), std::out_of_range);
}

TEST_F(MaterialInstanceTest, ReplacingTheSharedMaterialDropsTheOldInstance) {
    MeshRenderer& r = makeRenderer("Swap");
    r.material().setFloat("_DamageFX", 1);

    // The instance made above holds 1. If it outlived the swap, the renderer would go on drawing
    // it and the new shared material would never show.
    r.setSharedMaterial(&other);

    EXPECT_EQ(r.drawnMaterial(0), &other);
    // The new instance is copied from the replacement, hence 0.5 and not the 1 written before the
    // swap.
    EXPECT_EQ(r.material().getFloat("_DamageFX"), 0.5f);
}

TEST_F(MaterialInstanceTest, RendererWithoutMaterialsGetsAnEmptyOneToWriteTo) {
    MeshRenderer& r = makeRenderer("Bare", {});
    EXPECT_EQ(r.drawnMaterial(0), nullptr);

    // With no slot to copy from, material() adds one holding an empty material, so the write has
    // somewhere to go and the count becomes 1.
    r.material().setColor(kRed);

    EXPECT_EQ(r.materialCount(), 1);
    ASSERT_NE(r.drawnMaterial(0), nullptr);
    EXPECT_EQ(r.drawnMaterial(0)->color(), kRed);
}

TEST(MaterialTest, PropertiesReadBackAndMissingOnesHaveDefaults) {
    Material m;
    m.colors = {{"_TintColor", kRed}};
    m.floats = {{"_Tile", 3}};

    struct Case {
        const char* name;
        bool present;
    };
    // Names are matched with their case, so "_tile" is absent although "_Tile" is set. "_Color" is
    // absent too, although color() still returns a value for it below.
    for (const Case& c : {Case{"_TintColor", true}, Case{"_Tile", true}, Case{"_DamageFX", false},
                          Case{"_Color", false}, Case{"_tile", false}}) {
        EXPECT_EQ(m.hasProperty(c.name), c.present) << c.name;
    }
    EXPECT_EQ(m.getColor("_TintColor"), kRed);
    EXPECT_EQ(m.getFloat("_Tile"), 3);
    // A missing named colour reads as clear and a missing float as 0, but the main colour falls
    // back to white, so an untinted material is not drawn invisible.
    EXPECT_EQ(m.getColor("_MaskedColorA"), Color::clear());
    EXPECT_EQ(m.getFloat("_DamageFX"), 0);
    EXPECT_EQ(m.color(), kWhite) << "no main colour tints nothing";

    m.setFloat("_Tile", 10);
    m.setColor("_BaseColor", kRed);
    EXPECT_EQ(m.getFloat("_Tile"), 10);
    // Writing an existing name replaces its value; a second "_Tile" entry would make the size 2.
    EXPECT_EQ(m.floats.size(), 1u);
    EXPECT_TRUE(m.hasProperty("_BaseColor"));
    // The overload without a name writes the main colour, which is stored under "_Color".
    m.setColor(Color::green());
    EXPECT_EQ(m.getColor("_Color"), Color::green());
}

// A content folder of its own, so tests see only the files they write (and the project's material,
// mesh and audio folders linked in).
class RenderContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerRenderTypes();
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        root = std::filesystem::temp_directory_path() /
               ("outpost-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The output stream in write() does not create folders, so "local" has to exist before a
        // test writes into it.
        std::filesystem::create_directories(root / "local");
        write("build.json", "{}");
        for (const char* linked : {"materials", "meshes"})
            std::filesystem::create_directory_symlink(defaultContentRoot() / linked, root / linked);
        content.install(root);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the project's linked
    // folders keep their files.
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }

    std::filesystem::path root;
    World world;
    // Taken from the world, which must therefore stay declared above it: members are initialised
    // in the order of declaration.
    Content& content = world.service<Content>();
};

TEST_F(RenderContentTest, MaterialFileGivesShaderColoursAndFloats) {
    write("local/beam.json", R"({"type": "Material", "fields": {"shader": "Beam",
        "colors": [{"name": "_TintColor", "value": [1, 0.5, 0, 1]}],
        "floats": [{"name": "_Tile", "value": 2}]}})");

    // Assets are asked for without the ".json" ending, and path() gives back that same form.
    auto& m = content.asset<Material>("local/beam");

    EXPECT_EQ(m.shader, "Beam");
    EXPECT_EQ(m.getColor("_TintColor"), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(m.getFloat("_Tile"), 2);
    EXPECT_EQ(m.path(), "local/beam");
}

TEST_F(RenderContentTest, BadMaterialFileNamesTheFileAndPlace) {
    write("local/bad.json", R"({"type": "Material", "fields": {"floats": [{"name": "_Tile", "value": "wide"}]}})");
    try {
        content.asset<Material>("local/bad");
        // FAIL returns from the test and throws nothing, so the handler below sees only errors
        // from the loader.
        FAIL() << "loaded a material with a text where a number belongs";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
        // The place is written as a path into the JSON: the value of the first entry in the floats
        // list.
        EXPECT_NE(std::string(e.what()).find("/fields/floats/0/value"), std::string::npos) << e.what();
    }
}

TEST_F(RenderContentTest, ProjectMaterialsLoadWithThePropertiesTheGameWrites) {
    struct Case {
        const char* path;
        std::vector<const char*> properties;
    };
    const std::vector<Case> cases = {
        {"materials/character", {"_MaskedColorA", "_DamageFX", "_FrozenMix", "_BurningMix"}},
        {"materials/enemy", {"_DamageFX", "_FrozenMix", "_BurningMix"}},
        {"materials/tint_additive", {"_TintColor"}},
        {"materials/laser_beam", {"_TintColor", "_Tile"}},
        {"materials/turret_area", {"_Angle", "_BaseColor"}},
        {"materials/emissive_panel", {"_EmissionColor", "_EmissionFactor"}},
        {"materials/decal_fade", {"_Color"}},
    };
    for (const Case& c : cases) {
        auto& m = content.asset<Material>(c.path);
        for (const char* p : c.properties) EXPECT_TRUE(m.hasProperty(p)) << c.path << " " << p;
    }
    // Goes through the whole folder, so a material that is not in the table above must at least
    // load. The stem drops the file ending to give the asset path.
    for (const auto& entry : std::filesystem::directory_iterator(root / "materials")) {
        const std::string path = "materials/" + entry.path().stem().string();
        EXPECT_NO_THROW(content.asset<Material>(path)) << path;
    }
}

TEST_F(RenderContentTest, MeshFileIsCheckedWhenLoaded) {
    auto& wedge = content.asset<Mesh>("meshes/wedge");
    EXPECT_EQ(wedge.bounds().min(), (Vector3{-0.5f, 0, -0.5f}));
    EXPECT_EQ(wedge.bounds().max(), (Vector3{0.5f, 1, 0.5f}));

    struct Case {
        const char* file;
        const char* text;
        const char* message;
    };
    // Three vertices allow indices 0 to 2, so the 3 at position 2 is out of range. Two indices do
    // not make a triangle. The last text has an unknown field, which must be named in the error.
    for (const Case& c : {Case{"local/range", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, 3]})",
                               "/triangles/2: index 3"},
                          Case{"local/count", R"({"vertices": [[0,0,0],[1,0,0]], "triangles": [0, 1]})",
                               "whole number of triangles"},
                          Case{"local/field", R"({"vertices": [], "faces": []})", "faces"}}) {
        write(std::string(c.file) + ".json", c.text);
        try {
            content.asset<Mesh>(c.file);
            // Unlike FAIL this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.file << " loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(c.file) + ".json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(RenderContentTest, SceneRendererTakesItsMaterialsFromContent) {
    SceneContent scene = content.buildSceneFromText("scene", R"({"objects": [{"name": "Wall", "components": [
        {"type": "MeshRenderer", "fields": {"shape": "Cylinder", "castShadows": false,
                                            "materials": [{"asset": "materials/level_wall"}]}}]}]})");
    auto* r = scene.roots.at(0)->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shape, PrimitiveShape::Cylinder);
    EXPECT_FALSE(r->castShadows);
    // Compares addresses: the scene and a direct request must get one and the same material
    // object, or renderers would not share it.
    EXPECT_EQ(r->sharedMaterial(), &content.asset<Material>("materials/level_wall"));
}

// ---- the render world's lists and bounds ---------------------------------------------------------

TEST(RenderWorldTest, ListsRenderersEnabledOnActiveObjectsOnly) {
    registerRenderTypes();
    World world;
    GameObject& a = world.createObject("A");
    auto* mesh = a.addComponent<MeshRenderer>();
    GameObject& b = world.createObject("B");
    auto* line = b.addComponent<LineRenderer>();
    // Held by reference, so the checks below see the list change as components are switched on and
    // off.
    const auto& list = world.service<RenderWorld>().renderers().items();
    EXPECT_EQ(list, (std::vector<Renderer*>{mesh, line}));
    EXPECT_EQ(b.getComponent<Renderer>(), line);

    mesh->setEnabled(false);
    EXPECT_EQ(list, (std::vector<Renderer*>{line}));
    b.setActive(false);
    EXPECT_TRUE(list.empty());
    // Puts the mesh back in the list first; otherwise the list would be empty already and
    // destroying the object would prove nothing.
    mesh->setEnabled(true);
    world.destroyImmediate(a);
    EXPECT_TRUE(list.empty());
}

TEST(RenderWorldTest, BoundsFollowThePlacement) {
    registerRenderTypes();
    World world;
    GameObject& g = world.createObject("Box");
    g.transform().setPosition({1, 2, 3});
    g.transform().setLocalScale({2, 1, 1});
    g.transform().setEulerAngles({0, 90, 0});
    auto* r = g.addComponent<MeshRenderer>();

    const Bounds box = r->bounds();
    EXPECT_TRUE(Vector3::approximately(box.center, {1, 2, 3}));
    // The unit cube is scaled to 2 along its own x, and the quarter turn about y lays that side
    // along world z, giving 1 by 1 by 2.
    EXPECT_TRUE(Vector3::approximately(box.size(), {1, 1, 2})) << box.size().x << " " << box.size().z;

    r->shape = PrimitiveShape::Plane;
    // The plane is 10 by 10 before scaling. Its x side becomes 20 and turns onto world z, while
    // its z side of 10 turns onto world x.
    EXPECT_NEAR(r->bounds().size().x, 10, 1e-4);
    EXPECT_NEAR(r->bounds().size().z, 20, 1e-4);
}

}  // namespace
}  // namespace engine
