/*
 * Checks when animation events fire, who receives them and with what argument. The tests play a
 * shared two-state controller with chosen frame times and compare the recorder's calls, covering
 * loops, long frames, conditions, exits, disabling, zero time scale and an object destroyed by its
 * own handler. A derived fixture adds a temporary content directory for what comes from files:
 * asset arguments, event times taken from a model's clip keys, and controllers and bones set by a
 * scene.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "anim_test_support.h"

namespace engine {
namespace {

using anim_test::AnimWorld;
using anim_test::EventRecorder;
using Calls = std::vector<std::string>;

// An exact binary fraction, so adding frames brings no rounding: 8 frames are exactly 1 s, and an
// event at 0.25 falls exactly on the edge of the second frame.
constexpr float kDt = 0.125f;

// Walk has an event at each quarter of its one-second loop. Roll lists its events out of time
// order, with EndRoll at the very end of its 0.5 s. The exitTime of 1 is a whole pass and not a
// second, so Roll is left 0.5 s after it starts.
constexpr const char* kEvents = R"({
  "parameters": [ {"name": "Speed", "type": "float", "default": 1}, {"name": "Next", "type": "trigger"} ],
  "layers": [ { "name": "Base",
    "states": [
      { "name": "Walk", "length": 1, "loop": true, "events": [
          {"time": 0, "function": "Say", "string": "start"},
          {"time": 0.25, "function": "FootStep", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]},
          {"time": 0.5, "function": "CanJump", "int": 1},
          {"time": 0.75, "function": "FootStep", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]} ] },
      { "name": "Roll", "length": 0.5, "events": [
          {"time": 0.5, "function": "EndRoll"},
          {"time": 0, "function": "CantRotate"},
          {"time": 0.2, "function": "Scale", "float": 0.5},
          {"time": 0.3, "function": "SetCanAttack", "bool": true} ] } ],
    "transitions": [
      {"from": "Walk", "to": "Roll", "conditions": [{"parameter": "Next", "mode": "If"}]},
      {"from": "Roll", "to": "Walk", "exitTime": 1} ] } ] })";

class AnimatorEventsTest : public ::testing::Test, protected AnimWorld {
protected:
    // Built while the fixture is constructed, so before any SetUp runs. That works because kEvents
    // names no assets and so needs no installed content.
    AnimatorController& events = controllerFrom(kEvents);
};

// An event exactly on the end of a frame belongs to that frame and must not fire again in the next
// one. Event times at quarters and frame times in eighths make such hits happen exactly.
TEST_F(AnimatorEventsTest, LoopingStateFiresEachEventOncePerPassWhateverTheFrameTime) {
    struct Case {
        float dt;
        int frames;
        int footsteps;  // at 0.25 and 0.75 of each pass
        int starts;     // at 0: on entering and at every wrap
        int jumps;      // at 0.5
    };
    // In 3 s the passes give 3 × 2 footsteps, 3 jumps, and starts at 0, 1, 2 and 3, the last
    // because the third wrap falls on the final frame's edge. The single 2.75 s frame reaches only
    // the wraps at 1 and 2, hence 3 starts, but it still gets the footstep due exactly at 2.75.
    const Case cases[] = {
        {0.125f, 24, 6, 4, 3},  // 3 s, one event per frame edge
        {0.375f, 8, 6, 4, 3},   // frames that cross two event times
        {0.625f, 5, 6, 4, 3},   // 3.125 s
        {1.5f, 2, 6, 4, 3},     // frames longer than a pass
        {2.75f, 1, 6, 3, 3},    // one frame over almost three passes
    };
    for (const Case& c : cases) {
        // Earlier characters stay in the world and keep playing, but each has its own recorder, so
        // the counts do not mix.
        Animator& a = character(events);
        world.run(c.frames, c.dt);
        const EventRecorder& r = recorder(a);
        EXPECT_EQ(r.count("FootStep"), c.footsteps) << "dt " << c.dt;
        EXPECT_EQ(r.count("Say(start)"), c.starts) << "dt " << c.dt;
        EXPECT_EQ(r.count("CanJump(1)"), c.jumps) << "dt " << c.dt;
        // The total shows that nothing beyond the three counted kinds was recorded.
        EXPECT_EQ(r.calls.size(), static_cast<std::size_t>(c.footsteps + c.starts + c.jumps)) << "dt " << c.dt;
    }
}

TEST_F(AnimatorEventsTest, AFrameCrossingSeveralTimesFiresThemInTimeOrder) {
    Animator& a = character(events);
    // One frame covers 0, 0.25, 0.5 and 0.75, wraps at 1, then covers 1.25 and 1.5: seven events,
    // including the one exactly at its end.
    world.tick(1.5f);
    EXPECT_EQ(recorder(a).calls, (Calls{"Say(start)", "FootStep", "CanJump(1)", "FootStep", "Say(start)", "FootStep", "CanJump(1)"}));
}

TEST_F(AnimatorEventsTest, EventConditionsAreCheckedWhenTheTimePasses) {
    Animator& a = character(events);
    // Replaces the default of 1, so "Greater 0.1" fails. The 16 frames are two passes, whose four
    // footsteps are all held back.
    a.setFloat("Speed", 0);
    world.run(16, kDt);
    EXPECT_EQ(recorder(a).count("FootStep"), 0);
    // One more pass gives just its own two footsteps; those held back earlier are not made up for.
    a.setFloat("Speed", 0.5f);
    world.run(8, kDt);
    EXPECT_EQ(recorder(a).count("FootStep"), 2);
}

TEST_F(AnimatorEventsTest, NonLoopingStateFiresEveryEventOncePerPassUpToItsLastInstant) {
    Animator& a = character(events);
    EventRecorder& r = recorder(a);
    for (int pass = 0; pass < 2; ++pass) {
        a.setTrigger("Next");
        // This frame still plays Walk and then takes the transition. Roll's event at time 0 does
        // not fire on entry but in the next frame, so clearing the calls below loses only Walk's.
        world.tick(kDt);
        ASSERT_TRUE(a.getCurrentStateInfo(0).isName("Roll"));
        r.calls.clear();
        // 4 × 0.125 is Roll's whole 0.5 s. The expected list has no "Say(start)" although Walk is
        // current again, since its event at 0 also waits for the next frame.
        world.run(4, kDt);  // the exit transition leaves on the frame the end event is due
        EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Walk")) << "pass " << pass;
        EXPECT_EQ(r.calls, (Calls{"CantRotate", "Scale(0.500000)", "SetCanAttack(true)", "EndRoll"})) << "pass " << pass;
        // Lets Walk play for 0.375 s, so the second pass enters Roll from a running state.
        world.run(3, kDt);
    }
}

TEST_F(AnimatorEventsTest, EventsReachEveryComponentThatDeclaresTheNameEvenDisabledOnes) {
    Animator& a = character(events);
    auto* second = a.gameObject().addComponent<EventRecorder>();
    // Being disabled stops a component's updates but not its animation events.
    second->setEnabled(false);
    GameObject& child = world.createObject("Child");
    child.transform().setParent(&a.transform());
    // Events go to the animator's own object, so a recorder on a child must stay empty.
    auto* onChild = child.addComponent<EventRecorder>();
    world.tick(kDt);
    EXPECT_EQ(recorder(a).calls, Calls{"Say(start)"});
    EXPECT_EQ(second->calls, Calls{"Say(start)"});
    EXPECT_TRUE(onChild->calls.empty());
    EXPECT_EQ(world.log().count(LogLevel::Error), 0);
}

TEST_F(AnimatorEventsTest, NothingFiresWhileDisabledOrAtTimeScaleZero) {
    Animator& a = character(events);
    world.tick(kDt);
    // Drops the "Say(start)" of the first frame, leaving the animator at 0.125 with nothing
    // recorded.
    recorder(a).calls.clear();
    a.setEnabled(false);
    // 16 frames would be two full passes, with eight events, if the animator were playing.
    world.run(16, kDt);
    EXPECT_TRUE(recorder(a).calls.empty());
    a.setEnabled(true);
    world.setTimeScale(0);
    // Set while time stands still: the trigger must neither cause a transition now nor get lost.
    a.setTrigger("Next");
    world.run(16, kDt);
    EXPECT_TRUE(recorder(a).calls.empty());
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Walk"));
    // Walk lasts 1 s, so normalized time equals seconds. Only the very first frame has counted;
    // neither the disabled frames nor the frozen ones moved it.
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, kDt);
    world.setTimeScale(1);
    // Playback goes on from 0.125 to 0.25, which fires the footstep exactly there, and then the
    // waiting trigger leads to Roll.
    world.tick(kDt);
    EXPECT_EQ(recorder(a).calls, Calls{"FootStep"});
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Roll"));
}

// Destroys its own object when told to, in the middle of an animation pass.
struct SelfDestroyer : Component {
    // This component goes away together with its object, so nothing may touch its members after
    // the call.
    void CanJump(int) { world().destroyImmediate(gameObject()); }
    static void reflect(TypeBuilder<SelfDestroyer>& t) { t.operation("CanJump", &SelfDestroyer::CanJump); }
};

TEST_F(AnimatorEventsTest, AHandlerMayDestroyTheAnimatorsObject) {
    // This reference is dead once the tick below has run, so the test asks the world by name
    // instead.
    Animator& doomed = character(events, "Doomed");
    doomed.gameObject().addComponent<SelfDestroyer>();
    Animator& other = character(events, "Other");
    world.tick(1.5f);  // CanJump at 0.5 comes before three more events in this frame
    EXPECT_EQ(world.find("Doomed"), nullptr);
    // The other animator must get its full frame, the same seven events as in the time order test,
    // although an object vanished during the pass.
    EXPECT_EQ(recorder(other).calls.size(), 7u);
    // More frames show that nothing left over from the destroyed animator is still being played.
    world.run(4, kDt);
    EXPECT_EQ(world.log().count(LogLevel::Error), 0);
}

// ---- argument kinds and assets ------------------------------------------------------------------

struct TestClip : Asset {};

// Tests may go on adding files to dir after SetUp, as long as they do so before the content that
// needs them is loaded.
class AnimatorAssetEventsTest : public AnimatorEventsTest {
protected:
    // The temporary streams close at the end of their statements, so the files are complete on
    // disk before the content is installed.
    void SetUp() override {
        registerType<TestClip>("AnimTestClip");
        std::filesystem::create_directories(dir / "clips");
        std::filesystem::create_directories(dir / "animators");
        std::ofstream(dir / "build.json") << "{}";
        std::ofstream(dir / "clips" / "roll.json") << R"({"type": "AnimTestClip"})";
        content.install(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // `object` goes in as raw JSON, so it must bring its own braces. The event sits at time 0, so
    // a single tick fires it.
    static std::string rollWith(const std::string& object) {
        return R"({"layers": [{"name": "Base", "states": [{"name": "Roll", "loop": true, "events": [
                   {"time": 0, "function": "RollSound", "object": )" + object + "}]}]}]}";
    }

    // The process id and the test name keep apart runs and tests that share the temp directory. It
    // needs a running test, which is the case while gtest constructs the fixture.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("outpost-anim-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(AnimatorAssetEventsTest, ObjectArgumentsAreAssetsLoadedWithTheController) {
    Animator& a = character(controllerFrom(rollWith(R"({"type": "AnimTestClip", "path": "clips/roll"})")));
    world.tick(kDt);
    EXPECT_EQ(recorder(a).calls, Calls{"RollSound"});
    // Compares addresses: the handler got the very asset that content hands out for this path, not
    // a copy.
    EXPECT_EQ(recorder(a).lastObject, &content.asset<TestClip>("clips/roll"));
}

TEST_F(AnimatorAssetEventsTest, AnAssetTypeThisProgramLacksPassesNothing) {
    Animator& a = character(controllerFrom(rollWith(R"({"type": "NoSuchClipKind", "path": "clips/roll"})")));
    // Any non-null object will do. It makes the null below prove that the handler was called with
    // null and not merely left the field alone.
    recorder(a).lastObject = &a;
    world.tick(kDt);
    EXPECT_EQ(recorder(a).calls, Calls{"RollSound"});
    EXPECT_EQ(recorder(a).lastObject, nullptr);
}

// The message must hold both ends of the problem: the place in the controller that names the
// asset, and the file that was looked for.
TEST_F(AnimatorAssetEventsTest, AMissingAssetFailsTheControllerWithThePlace) {
    try {
        controllerFrom(rollWith(R"({"type": "AnimTestClip", "path": "clips/jump"})"));
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("test.json: /layers/0/states/0/events/0/object/path"), std::string::npos) << what;
        EXPECT_NE(what.find("jump.json"), std::string::npos) << what;
    }
}

// A walk stretched over two seconds, its footstep at the clip's key 1 (a quarter into the clip's
// keys 0, 0.25, 0.5, 0.75, 1 s), with `time` 1.9 for when the model cannot be read.
std::string walkOf(const std::string& clip, int key = 1) {
    return R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "length": 2, "loop": true,
               "clip": {"model": "meshes/body", "name": ")" + clip + R"("},
               "events": [{"time": 1.9, "clipKey": )" + std::to_string(key) + R"(, "function": "FootStep"}]}]}]})";
}

TEST_F(AnimatorAssetEventsTest, AnEventNamingAClipKeyFiresAtThatKeysTimeInTheState) {
    std::filesystem::create_directories(dir / "meshes");
    // The copy is called body.gltf because walkOf refers to the model as "meshes/body".
    std::filesystem::copy_file(defaultContentRoot() / "meshes" / "character.gltf", dir / "meshes" / "body.gltf");
    AnimatorController& walk = controllerFrom(walkOf("Walk"));
    // Key 1 lies at 0.25 of the clip's 1 s, and the state lasts 2 s, so the event moves to 0.5.
    // The written 1.9 is overridden.
    EXPECT_FLOAT_EQ(walk.layers[0].states[0].events[0].time, 0.5f);
    Animator& a = character(walk);
    // 0.05 has no exact binary form, so both checks stay a whole frame away from 0.5, where
    // rounding cannot tip them.
    world.run(9, 0.05f);  // 0.45 s
    EXPECT_TRUE(recorder(a).calls.empty());
    world.run(2, 0.05f);  // 0.55 s
    EXPECT_EQ(recorder(a).calls, Calls{"FootStep"});

    // Once the model can be read, a wrong reference is an error and does not fall back to "time".
    // The keys run from 0 to 4, so 7 is outside, and a state without a clip has no keys to name.
    const struct {
        std::string json;
        const char* message;
    } bad[] = {{walkOf("Jog"), "meshes/body has no clip Jog"},
               {walkOf("Walk", 7), "/events/0/clipKey: key 7 is outside the clip's 5 keys"},
               {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "events": [
                   {"time": 0, "clipKey": 0, "function": "FootStep"}]}]}]})",
                "the state plays no clip"}};
    for (const auto& b : bad) {
        try {
            controllerFrom(b.json);
            ADD_FAILURE() << b.message << ": loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

// An unreadable model does not fail the controller, unlike an unknown clip or key in a readable
// one.
TEST_F(AnimatorAssetEventsTest, WithoutAReadableModelAClipKeyedEventKeepsItsTime) {
    std::filesystem::create_directories(dir / "meshes");
    std::ofstream(dir / "meshes" / "body.gltf") << "not a model";
    AnimatorController& walk = controllerFrom(walkOf("Walk"));
    EXPECT_FLOAT_EQ(walk.layers[0].states[0].events[0].time, 1.9f);
}

TEST_F(AnimatorAssetEventsTest, ScenesSetTheControllerAndBonesFromContent) {
    std::ofstream(dir / "animators" / "walker.json") << kEvents;
    const char* scene = R"({"objects": [{"id": "hero", "name": "Hero",
        "components": [{"type": "Animator", "fields": {"controller": {"asset": "animators/walker"}, "speed": 2,
                          "bones": [{"bone": "Head", "path": "Hips/Spine/Head"}, {"bone": "LeftHand", "path": "Hips/Gone"}]}},
                       {"type": "AnimEventRecorder"}],
        "children": [{"name": "Hips", "children": [{"name": "Spine", "children": [{"name": "Head"}]}]}]}]})";
    world.addScene(content.buildSceneFromText("scene.json", scene));
    auto* a = world.find("Hero")->getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // The scene's asset reference leads to the same shared controller that content returns for the
    // path.
    EXPECT_EQ(a->controller.get(), &content.asset<AnimatorController>("animators/walker"));
    world.tick(kDt);
    // Speed 2 turns one frame of 0.125 s into 0.25 of the one-second Walk, just enough to reach
    // the first footstep as well.
    EXPECT_FLOAT_EQ(a->getCurrentStateInfo(0).normalizedTime, 2 * kDt);
    EXPECT_EQ(recorder(*a).calls, (Calls{"Say(start)", "FootStep"}));
    EXPECT_EQ(a->getBoneTransform(HumanBone::Head), a->transform().find("Hips/Spine/Head"));
    // Without this, the comparison above would also hold if both sides were null.
    EXPECT_NE(a->getBoneTransform(HumanBone::Head), nullptr);
    EXPECT_EQ(a->getBoneTransform(HumanBone::LeftHand), nullptr);  // mapped to a child that is not there
    EXPECT_EQ(a->getBoneTransform(HumanBone::RightHand), nullptr);  // not mapped

    // A controller loaded as an asset must name its own file in the error, just as one read from
    // text does.
    std::ofstream(dir / "animators" / "broken.json") << R"({"layers": []})";
    try {
        content.asset<AnimatorController>("animators/broken");
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: /layers"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace engine
