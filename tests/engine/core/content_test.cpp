/*
 * Checks how Content turns JSON text and files into scene objects, assets and templates, and how
 * it rejects bad input. Small reflected types are registered under fixed names, and each test gets
 * a new World whose Content service does the loading. Some tests pass JSON straight to
 * buildSceneFromText and hand the result to addScene; others write files to a temporary folder,
 * call install on it and then load by path. Failures are expected as ContentError, whose message
 * is searched for the file name and the place inside the JSON. The type registry is shared state
 * that outlives a single test.
 */
#include <gtest/gtest.h>

#include "engine/content/content.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <typeindex>

namespace engine {
namespace {

enum class Mode { Survival, TowerDefense };

// Loaded through asset<Settings>(path) from a file whose "type" is "TestSettings", the name that
// SetUp registers.
struct Settings : Asset {
    int lives = 3;
    std::vector<std::string> levels;
    static void reflect(TypeBuilder<Settings>& t) {
        t.field("lives", &Settings::lives);
        t.field("levels", &Settings::levels);
    }
};

// A plain value type, neither Asset nor Component. It needs no registered name because files reach
// it only as an element of LevelSetup::waves.
struct Wave {
    int enemies = 0;
    float interval = 1;
    static void reflect(TypeBuilder<Wave>& t) {
        t.field("enemies", &Wave::enemies);
        // The pair is the accepted range: a file value of 0 or 61 is refused with "expected a
        // value from 0.1 to 60".
        t.field("interval", &Wave::interval, {0.1, 60});
    }
};

// Mixes the kinds of field a scene file can fill: enum, number, boolean, vector, colour, a list of
// structs, a list of object references and a component reference. Files name it "TestSetup", not
// by its class name.
struct LevelSetup : Component {
    Mode mode = Mode::Survival;
    float speed = 1;
    bool debug = false;
    Vector3 offset;
    Color tint = Color::white();
    std::vector<Wave> waves;
    std::vector<Ref<GameObject>> spawns;
    Ref<Transform> camera;
    static void reflect(TypeBuilder<LevelSetup>& t) {
        t.field("mode", &LevelSetup::mode);
        t.field("speed", &LevelSetup::speed);
        t.field("debug", &LevelSetup::debug);
        t.field("offset", &LevelSetup::offset);
        t.field("tint", &LevelSetup::tint);
        t.field("waves", &LevelSetup::waves);
        t.field("spawns", &LevelSetup::spawns);
        t.field("camera", &LevelSetup::camera);
    }
};

// Two classes of one short name, and one that claims a name already taken.
namespace first {
struct Twin : Component {};
}  // namespace first
namespace second {
struct Twin : Component {};
}  // namespace second
struct Impostor : Component {};

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, but the registry is reached through
        // TypeRegistry::instance() and keeps its entries between tests. The initializer of a
        // function-local static runs once per process, so the names are claimed a single time.
        static bool once = [] {
            registerEnum<Mode>("Mode", {{"Survival", Mode::Survival}, {"TowerDefense", Mode::TowerDefense}});
            registerType<LevelSetup>("TestSetup");
            registerType<Settings>("TestSettings");
            return true;
        }();
        (void)once;
    }
    // Must stay above content: members are initialized in declaration order, and content is a
    // reference to a service that this world provides.
    World world;
    Content& content = world.service<Content>();
};

// The spawn object comes after the references to it, so loading has to cope with forward
// references. "setup/Child" is an id followed by a child's name, which reaches an object that has
// no id of its own. The second wave leaves out its interval on purpose.
constexpr const char* kScene = R"({
  "name": "level",
  "objects": [
    { "id": "setup", "name": "GameSetup", "tag": "Finish", "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0] },
      "components": [ { "type": "TestSetup", "fields": {
          "mode": "TowerDefense", "speed": 2.5, "debug": true, "offset": [0, 1, 0], "tint": [1, 0, 0, 0.5],
          "waves": [ { "enemies": 4, "interval": 0.5 }, { "enemies": 6 } ],
          "spawns": [ { "ref": "spawn" }, { "ref": "setup/Child" } ],
          "camera": { "ref": "spawn", "component": "Transform" } } } ],
      "children": [ { "name": "Child", "active": false } ] },
    { "id": "spawn", "name": "Spawn" }
  ] })";

TEST_F(ContentTest, ASceneFileBuildsObjectsFieldsAndReferences) {
    Scene& scene = world.addScene(content.buildSceneFromText("level.json", kScene));
    EXPECT_EQ(scene.name(), "level");
    GameObject* g = world.find("GameSetup");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->compareTag("Finish"));
    // The file gives rotation as Euler angles in degrees; the tolerance absorbs the rounding of
    // the conversion.
    EXPECT_NEAR(g->transform().eulerAngles().y, 90, 1e-3);
    auto* s = g->getComponent<LevelSetup>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, Mode::TowerDefense);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->debug);
    EXPECT_FLOAT_EQ(s->tint.a, 0.5f);
    ASSERT_EQ(s->waves.size(), 2u);
    EXPECT_EQ(s->waves[1].enemies, 6);
    // This wave sets only enemies, so interval keeps the default of 1 from the struct.
    EXPECT_FLOAT_EQ(s->waves[1].interval, 1);
    ASSERT_EQ(s->spawns.size(), 2u);
    EXPECT_EQ(s->spawns[0].get(), world.find("Spawn"));
    EXPECT_EQ(s->spawns[1]->name(), "Child");
    // An inactive object can still be the target of a file reference, although World::find would
    // skip it.
    EXPECT_FALSE(s->spawns[1]->activeInHierarchy());
    // The "component" key makes the reference point at the object's Transform instead of the
    // object itself.
    EXPECT_EQ(s->camera.get(), &world.find("Spawn")->transform());
}

// Looks things up by string at run time. A lookup that cannot be met, whether by an unknown type,
// an unknown field or a field of another C++ type, gives a null pointer and no exception.
TEST_F(ContentTest, ComponentsAndFieldsAreReachableByTheirRegisteredNames) {
    GameObject& g = world.createObject("g");
    auto* setup = g.addComponent<LevelSetup>();
    setup->speed = 4;
    setup->camera = &g.transform();
    EXPECT_EQ(componentByTypeName(g, "TestSetup"), setup);
    // Transform answers to its name although this fixture never registers it.
    EXPECT_EQ(componentByTypeName(g, "Transform"), &g.transform());
    EXPECT_EQ(componentByTypeName(g, "NoSuchType"), nullptr);
    ASSERT_NE(reflectedField<float>(*setup, "speed"), nullptr);
    EXPECT_FLOAT_EQ(*reflectedField<float>(*setup, "speed"), 4);
    EXPECT_EQ(reflectedField<int>(*setup, "speed"), nullptr);  // not an int
    EXPECT_EQ(reflectedField<bool>(*setup, "fast"), nullptr);  // no such field
    EXPECT_EQ(reflectedReference(*setup, "camera"), &g.transform());
    // speed exists but holds a float, not a reference, so there is nothing to return.
    EXPECT_EQ(reflectedReference(*setup, "speed"), nullptr);
}

TEST_F(ContentTest, ATypeNameIsRegisteredOnceAndASecondClaimIsAnError) {
    struct Case {
        // Each row pairs a taken name with a claim by another class and with the class that must
        // still own the name afterwards.
        const char* name;
        std::function<void()> claim;
        std::type_index owner;
    };
    // Has to come before the table runs, or the claim by second::Twin would be the first one and
    // succeed. With no name given, the class is registered as "Twin" without its namespace, which
    // is why the two classes collide.
    registerType<first::Twin>();
    const Case cases[] = {
        {"TestSetup", [] { registerType<Impostor>("TestSetup"); }, typeid(LevelSetup)},
        {"Twin", [] { registerType<second::Twin>(); }, typeid(first::Twin)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.claim();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), "Type name '" + std::string(c.name) + "' is registered twice");
        }
        ASSERT_NE(TypeRegistry::instance().find(c.name), nullptr);
        // The refused claim must not have replaced the entry: the name still leads to the first
        // class.
        EXPECT_EQ(TypeRegistry::instance().find(c.name)->cppType, c.owner);
    }
    // The same class again is no second claim.
    EXPECT_NO_THROW(registerType<LevelSetup>("TestSetup"));
}

// Runs every bad file against one world, so that anything a failed load left behind would show up
// in the object count at the end.
TEST_F(ContentTest, BadFilesFailWithTheFileAndPlaceAndLeaveNothingBehind) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Paths in the messages count from zero: /objects/0/components/0/type is the type of the first
    // component of the first object. Values are not coerced, so 1 is no boolean. In the "does not
    // fit" row the id resolves, but a TestSetup cannot go into a Ref<Transform>.
    const Case cases[] = {
        {R"({"objects": [ {"name": "a",})", "syntax error"},
        {R"({"objects": [ {"components": [ {"type": "Nope"} ]} ]})", "/objects/0/components/0/type"},
        {R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": {"speedy": 1}} ]} ]})", "no field \"speedy\""},
        {R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": {"speed": "fast"}} ]} ]})", "/fields/speed: expected a number"},
        {R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": {"debug": 1}} ]} ]})", "expected a boolean"},
        {R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": {"mode": "Coop"}} ]} ]})", "not a member of Mode"},
        {R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": {"spawns": [{"ref": "ghost"}]}} ]} ]})", "no object with id \"ghost\""},
        {R"({"objects": [ {"id": "x", "components": [ {"type": "TestSetup", "fields": {"camera": {"ref": "x", "component": "TestSetup"}}} ]} ]})", "does not fit"},
        {R"({"objects": [ {"colour": 1} ]})", "/objects/0/colour"},
        {R"({"objects": [ {"template": "missing/thing"} ]})", "cannot be read"},
    };
    for (const Case& c : cases) {
        try {
            world.addScene(content.buildSceneFromText("bad.json", c.text));
            // ADD_FAILURE records the failure without leaving the loop, so the remaining rows
            // still run.
            ADD_FAILURE() << "loaded: " << c.text;
        } catch (const ContentError& e) {
            const std::string what = e.what();
            // rfind with position 0 can match only at the start, so this tests that the message
            // begins with the file name.
            EXPECT_EQ(what.rfind("bad.json", 0), 0u) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
        }
    }
    EXPECT_EQ(world.objectCount(), 0u);
}

// A scene whose objects nest `depth` levels through their children.
std::string nestedScene(int depth) {
    // Each level opens one object and one array inside the outer pair. A depth of 60 therefore
    // gives 2 + 2 * 60 = 122 JSON levels and 60 objects, and a depth of 30000 gives 60002 levels.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

// Covers values that are valid JSON, or nearly so, but too large, too deep or too long, and checks
// that the error text stays short as well.
TEST_F(ContentTest, OutsideNumbersNestingAndSizesAreBoundedWithAnErrorNamingThePlace) {
    // Wraps a fields object in a scene with one TestSetup component, so the reported paths start
    // with /objects/0/components/0/fields.
    auto fields = [](const std::string& f) {
        return R"({"objects": [ {"components": [ {"type": "TestSetup", "fields": )" + f + "} ]} ]}";
    };
    // 1 << 20 is 1048576 characters, far more than the 1200 allowed for a message, so an error
    // that quoted the name in full would fail the size check.
    const std::string longName(1 << 20, 'x');
    struct Case {
        // Must be a std::string: one row holds a NUL byte in the middle, and a const char* would
        // end there and hide the garbage behind it.
        std::string text;
        const char* mentions;
    };
    // 1e39 fits a double but not a float, whose maximum is about 3.4e38, while 1e400 is too large
    // even for a double. 1e3 and 1e1 are whole numbers in value, yet their exponent form is
    // refused for integer fields. 18446744073709551615 is 2^64 - 1, which a careless cast to int
    // would turn into -1.
    const Case cases[] = {
        {fields(R"({"speed": 1e39})"), "/fields/speed: number is too large for a float"},
        {fields(R"({"speed": 1e400})"), "number overflow"},
        {fields(R"({"waves": [{"enemies": 1e3}]})"), "/fields/waves/0/enemies: expected an integer"},
        {fields(R"({"waves": [{"enemies": 99999999999}]})"), "/fields/waves/0/enemies: integer out of range"},
        {fields(R"({"waves": [{"enemies": 18446744073709551615}]})"), "/fields/waves/0/enemies: integer out of range"},
        {fields(R"({"waves": [{"interval": 0}]})"), "/fields/waves/0/interval: expected a value from 0.1 to 60"},
        {fields(R"({"waves": [{"interval": 61}]})"), "/fields/waves/0/interval: expected a value from 0.1 to 60"},
        {R"({"objects": [ {"hideFlags": 99999999999} ]})", "/objects/0/hideFlags: integer out of range"},
        {R"({"objects": [ {"layer": 1e1} ]})", "/objects/0/layer: expected an integer"},
        {R"({"objects": [ {"layer": 32} ]})", "/objects/0/layer: expected a layer index 0-31"},
        {nestedScene(30000), "nested deeper than"},
        {R"({"objects": [ {"name": "a"} ]})" + std::string(1, '\0') + "garbage", "NUL byte"},
        {R"({"objects": [ {"name": 1)" + std::string(1 << 20, '1') + "} ]}", "number overflow"},
        {R"({"objects": [ {"components": [ {"type": ")" + longName + R"("} ]} ]})", "unknown component type"},
        {R"({"objects": [ {")" + longName + R"(": 1} ]})", "unknown object member"},
    };
    for (const Case& c : cases) {
        // Cuts the trace to 100 characters, since some rows are over a megabyte long.
        SCOPED_TRACE(c.text.substr(0, 100));
        try {
            world.addScene(content.buildSceneFromText("bad.json", c.text));
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
            EXPECT_LT(what.size(), 1200u) << what.substr(0, 200);
        }
    }
    EXPECT_EQ(world.objectCount(), 0u);
    // Within the bound the same shape loads.
    world.addScene(content.buildSceneFromText("deep.json", nestedScene(60)));
    EXPECT_EQ(world.objectCount(), 60u);
}

TEST_F(ContentTest, AssetsAndTemplatesLoadOnceFromTheContentFolder) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("outpost-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "templates" / "props");
    std::filesystem::create_directories(dir / "settings");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next step reads it. An ofstream creates no folders, hence the create_directories calls
    // above.
    auto write = [&](const std::filesystem::path& p, const char* text) { std::ofstream(dir / p) << text; };
    write("build.json", R"({"scenes": [{"name": "Start", "path": "scenes/start.json"}], "layers": {"Floor": 9}})");
    write("settings/game.json", R"({"type": "TestSettings", "fields": {"lives": 5, "levels": ["a", "b"]}})");
    write("templates/props/crate.json", R"({"name": "Crate", "layer": "Floor", "children": [{"name": "Lid"}]})");
    // A variant: it starts from props/crate, changes the name, and uses "amend" to pick the
    // existing child Lid and give it a component and a child.
    write("templates/props/fast_crate.json", R"({"template": "props/crate", "name": "FastCrate", "children": [
        {"amend": "Lid", "components": [{"type": "TestSetup", "fields": {"speed": 4}}], "children": [{"name": "Knob"}]}]})");
    write("templates/props/bad_amend.json", R"({"template": "props/crate", "children": [{"amend": "Hinge"}]})");
    // Comes before the template loads, because crate.json names its layer "Floor" and only
    // build.json says that this is layer 9.
    content.install(dir);
    EXPECT_EQ(world.layerIndex("Floor"), 9);
    auto& s = content.asset<Settings>("settings/game");
    EXPECT_EQ(s.lives, 5);
    // The same address shows that the second request returned the loaded asset and did not read
    // the file again.
    EXPECT_EQ(&content.asset<Settings>("settings/game"), &s);
    s.lives = 1;  // run-time edits are seen by later readers
    EXPECT_EQ(content.asset<Settings>("settings/game").lives, 1);
    GameObject& crate = content.loadTemplate("props/crate");
    EXPECT_TRUE(crate.isTemplate());
    EXPECT_EQ(crate.layer(), 9);
    GameObject& copy = world.instantiate(crate);
    EXPECT_EQ(copy.name(), "Crate(Clone)");
    EXPECT_NE(copy.transform().find("Lid"), nullptr);
    // A variant amends the template's own children rather than adding new ones.
    GameObject& fast = content.loadTemplate("props/fast_crate");
    ASSERT_EQ(fast.transform().childCount(), 1);
    GameObject& lid = fast.transform().child(0)->gameObject();
    ASSERT_NE(lid.getComponent<LevelSetup>(), nullptr);
    EXPECT_FLOAT_EQ(lid.getComponent<LevelSetup>()->speed, 4);
    EXPECT_NE(lid.transform().find("Knob"), nullptr);
    // Loading the variant must not have written its amendment into the base template that it was
    // built from.
    EXPECT_EQ(crate.transform().child(0)->gameObject().getComponent<LevelSetup>(), nullptr);
    // The base has a child Lid but no Hinge, and an amendment with no target is an error, not a
    // new child.
    try {
        content.loadTemplate("props/bad_amend");
        ADD_FAILURE() << "an amendment of a missing child loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("bad_amend.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("no child at \"Hinge\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(world.loadSceneNow("Start"));  // its file is missing: logged, not thrown
    EXPECT_TRUE(world.log().contains("scenes/start.json"));
    std::filesystem::remove_all(dir);
}

// Covers errors from both steps: install reading build.json, and asset reading a settings file
// afterwards.
TEST_F(ContentTest, BadBuildListsSettingsAndOversizedFilesNameTheFileAndPlace) {
    const auto dir = std::filesystem::temp_directory_path() / ("outpost-bounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "settings");
    auto write = [&](const std::filesystem::path& p, const std::string& text) { std::ofstream(dir / p) << text; };
    // 9 << 20 is 9437184 bytes, just above the limit of 8388608 (8 << 20) that the message names.
    write("settings/big.json", R"({"type": "TestSettings", "fields": {"levels": [")" + std::string(9 << 20, 'a') + "\"]}}");
    write("settings/lives.json", R"({"type": "TestSettings", "fields": {"lives": 1e3}})");
    // 200 nested arrays inside the outer object exceed the limit of 128 levels.
    write("settings/deep.json", R"({"type": "TestSettings", "fields": )" + std::string(200, '[') + std::string(200, ']') + "}");
    struct Case {
        const char* build;
        // Null in the rows where install itself has to throw.
        const char* asset;  // loaded after build.json when it installs
        const char* mentions;
    };
    // 4294967305 is 2^32 + 9, so cutting it to 32 bits would give the plausible layer 9; the range
    // check has to see the full value.
    const Case cases[] = {
        {R"({"layers": {"Floor": 1e3}})", nullptr, "build.json: /layers/Floor: expected an integer"},
        {R"({"layers": {"Floor": 4294967305}})", nullptr, "build.json: /layers/Floor: integer out of range"},
        {R"({"layers": {"Floor": 1e400}})", nullptr, "build.json: invalid JSON"},
        {R"({"scenes": [)", nullptr, "build.json: invalid JSON"},
        {"{}", "settings/big", "big.json: is larger than 8388608 bytes"},
        {"{}", "settings/lives", "lives.json: /fields/lives: expected an integer"},
        {"{}", "settings/deep", "deep.json: invalid JSON: nested deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        // Opening the stream truncates the file, so each row replaces the build list of the row
        // before it.
        write("build.json", c.build);
        try {
            content.install(dir);
            if (c.asset) content.asset<Settings>(c.asset);
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
