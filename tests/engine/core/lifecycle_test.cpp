/*
 * Checks when component hooks run and when objects start, stop and disappear, along with cloning,
 * parenting and tag lookup. Recorder components append "label.hook" to the shared list calls, and
 * most tests act on a World, tick it and compare that list with an exact sequence. Creation hooks
 * are expected inside the call that makes an object live, start in the next frame, and destruction
 * at the end of a frame. The list is global, so tests clear it before the steps that they want to
 * observe.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

#include <functional>
#include <utility>

namespace engine {
namespace {

std::vector<std::string> calls;

// awake and onEnable run inside addComponent, before the caller can set label, so a new Recorder
// on an active object logs them as "r.awake" and "r.onEnable".
struct Recorder : Component {
    std::string label = "r";
    static void reflect(TypeBuilder<Recorder>& t) { t.field("label", &Recorder::label); }
    void awake() override { calls.push_back(label + ".awake"); }
    void onEnable() override { calls.push_back(label + ".onEnable"); }
    void start() override { calls.push_back(label + ".start"); }
    void update() override { calls.push_back(label + ".update"); }
    void lateUpdate() override { calls.push_back(label + ".lateUpdate"); }
    void onDisable() override { calls.push_back(label + ".onDisable"); }
    void onDestroy() override { calls.push_back(label + ".onDestroy"); }
};

struct Spawner : Component {
    bool spawned = false;
    void update() override {
        // Without this flag a further object would be created in every frame.
        if (spawned) return;
        spawned = true;
        world().createObject("late").addComponent<Recorder>()->label = "late";
    }
};

struct Thrower : Component {
    // Dereferencing an empty Ref throws, which gives the tests a hook that fails in every frame.
    void update() override { Ref<GameObject>().deref(); }
};

// Its references are reflected, and the instantiate test uses it to see which of them are
// redirected to the clone.
struct Holder : Component {
    Ref<GameObject> target;
    Ref<Recorder> recorder;
    static void reflect(TypeBuilder<Holder>& t) {
        t.field("target", &Holder::target);
        t.field("recorder", &Holder::recorder);
    }
};

// Runs an action in its first fixed step.
struct FixedStepAction : Component {
    std::function<void()> act;
    void fixedUpdate() override {
        // exchange empties act before the call, so the action runs once even if later steps
        // follow.
        if (act) std::exchange(act, nullptr)();
    }
};

// Runs an action in the next physics step, where trigger and collision callbacks arrive.
struct PhysicsStepAction : WorldService {
    using WorldService::WorldService;
    std::function<void()> act;
    void physicsStep(float) override {
        if (act) std::exchange(act, nullptr)();
    }
};

struct Base : Component {};
struct Derived final : Base {};
struct Sealed final : Component {};

class Lifecycle : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, but the global list would carry over.
    void SetUp() override { calls.clear(); }
    World world;
};

TEST_F(Lifecycle, CreationStepsRunInsideTheCallAndStartWaitsForTheFrame) {
    GameObject& g = world.createObject("a");
    g.addComponent<Recorder>()->label = "a";
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.onEnable"}));
    calls.clear();
    world.tick(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.start", "a.update", "a.lateUpdate"}));
}

// Lookup follows the class hierarchy: a Derived answers to Base as well, while Sealed is unrelated
// to both and must not match.
TEST_F(Lifecycle, AComponentIsFoundByItsOwnClassOrAnyClassItDerivesFrom) {
    GameObject& g = world.createObject("g");
    auto* derived = g.addComponent<Derived>();
    EXPECT_EQ(g.getComponent<Derived>(), derived);
    EXPECT_EQ(g.getComponent<Base>(), derived);
    EXPECT_EQ(g.getComponent<Sealed>(), nullptr);
    auto* sealed = g.addComponent<Sealed>();
    EXPECT_EQ(g.getComponent<Sealed>(), sealed);
    std::vector<Base*> bases;
    g.getComponents(bases);
    EXPECT_EQ(bases, (std::vector<Base*>{derived}));
    EXPECT_EQ(componentAs<Sealed>(derived), nullptr);
    // A null component is valid input and gives null.
    EXPECT_EQ(componentAs<Sealed>(nullptr), nullptr);
}

TEST_F(Lifecycle, ObjectCreatedDuringAFrameStartsInTheNextOne) {
    world.createObject("spawner").addComponent<Spawner>();
    world.tick(0.02f);
    // The new object appears during the spawner's update, so its creation hooks have run, but
    // start and update are held back for the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.onEnable"}));
    calls.clear();
    world.tick(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"late.start", "late.update", "late.lateUpdate"}));
}

TEST_F(Lifecycle, ObjectsMadeLiveInAFixedOrPhysicsStepStartInTheNextFrame) {
    enum class Made { Created, Activated, Enabled };
    struct Case {
        const char* what;
        Made made;
        bool inPhysicsStep;
    };
    const Case cases[] = {
        {"created in a fixed step", Made::Created, false},
        {"created in a physics step", Made::Created, true},
        {"activated in a fixed step", Made::Activated, false},
        {"enabled in a physics step", Made::Enabled, true},
    };
    auto addRecorder = [](GameObject& g) -> Recorder& {
        auto* r = g.addComponent<Recorder>();
        r->label = "x";
        return *r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row uses its own world, so actors and objects of earlier rows cannot add calls.
        World w;
        GameObject* x = nullptr;
        if (c.made != Made::Created) x = &w.createObject("x");
        if (c.made == Made::Activated) x->setActive(false);
        // Prepares the state that the action will end: for Activated the object is already
        // inactive when the component is added, and for Enabled the component is switched off. For
        // Created nothing exists yet.
        if (x) addRecorder(*x).setEnabled(c.made != Made::Enabled);
        // Captures by reference, which is fine because the action runs during a tick below, while
        // w, x and c are still in scope.
        std::function<void()> act = [&] {
            if (c.made == Made::Created) addRecorder(w.createObject("x"));
            if (c.made == Made::Activated) x->setActive(true);
            if (c.made == Made::Enabled) x->getComponent<Recorder>()->setEnabled(true);
        };
        auto* actor = w.createObject("actor").addComponent<FixedStepAction>();
        w.tick(0.02f);  // the actor starts and takes part in fixed steps from now on
        // Both actions run within the next tick and are emptied by it, so the tick after that is
        // an ordinary frame.
        if (c.inPhysicsStep) w.service<PhysicsStepAction>().act = act;
        else actor->act = act;
        calls.clear();
        w.tick(0.02f);
        // Hooks such as awake and onEnable may run in this frame. Only start and update would mean
        // that the object joined the frame too early, so the rest is dropped.
        std::erase_if(calls, [](const std::string& call) { return call != "x.start" && call != "x.update"; });
        EXPECT_EQ(calls, std::vector<std::string>{});
        calls.clear();
        w.tick(0.02f);
        EXPECT_EQ(calls, (std::vector<std::string>{"x.start", "x.update", "x.lateUpdate"}));
    }
}

// Adding a component below an inactive parent runs no hook at all; awake and onEnable follow
// inside the setActive call that makes the child active in the hierarchy.
TEST_F(Lifecycle, InactiveObjectsWaitForActivationAndDisabledComponentsGetNoFrames) {
    GameObject& parent = world.createObject("parent");
    parent.setActive(false);
    GameObject& child = world.createObject("child");
    child.transform().setParent(&parent.transform());
    EXPECT_FALSE(child.activeInHierarchy());
    child.addComponent<Recorder>()->label = "c";
    world.tick(0.02f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(world.find("child"), nullptr);

    parent.setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.awake", "c.onEnable"}));
    EXPECT_EQ(world.find("child"), &child);
    calls.clear();
    child.getComponent<Recorder>()->setEnabled(false);
    world.tick(0.02f);
    // The component was disabled before its first frame, so it gets neither start nor update.
    EXPECT_EQ(calls, (std::vector<std::string>{"c.onDisable"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndEmptiesRefs) {
    GameObject& g = world.createObject("doomed");
    auto* r = g.addComponent<Recorder>();
    Ref<GameObject> ref(&g);
    Ref<Recorder> compRef(r);
    world.tick(0.02f);
    calls.clear();
    world.destroy(g);
    // destroy only marks the object: until the frame ends it can be found, its references hold and
    // it takes part in update and lateUpdate.
    EXPECT_TRUE(ref);
    EXPECT_EQ(world.find("doomed"), &g);
    world.tick(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.update", "r.lateUpdate", "r.onDisable", "r.onDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    EXPECT_THROW(ref.deref(), MissingReference);
    EXPECT_EQ(world.find("doomed"), nullptr);
}

TEST_F(Lifecycle, DestroyImmediateActsAtOnceAndTwiceIsHarmless) {
    GameObject& g = world.createObject("p");
    GameObject& c = world.createObject("c");
    c.transform().setParent(&g.transform());
    Ref<GameObject> child(&c);
    world.destroyImmediate(g);
    // The child goes with its parent, and references to it empty at once without a tick.
    EXPECT_FALSE(child);
    world.destroy(g);
    world.destroyImmediate(g);
    world.tick(0.02f);
    EXPECT_EQ(world.objectCount(), 0u);
}

// The delay counts game time from the ticks: 20 frames of 0.02 make 0.40 s, still short of 0.5,
// and 6 more make 0.52 s.
TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    GameObject& g = world.createObject("later");
    Ref<GameObject> ref(&g);
    world.destroy(g, 0.5f);
    world.run(20, 0.02f);
    EXPECT_TRUE(ref);
    world.run(6, 0.02f);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, AThrowingHookIsLoggedWithTypeAndObjectAndTheFrameGoesOn) {
    world.createObject("bad").addComponent<Thrower>();
    world.createObject("good").addComponent<Recorder>()->label = "good";
    world.tick(0.02f);
    // One failing update gives one error entry, which has to name both the component type and the
    // object.
    ASSERT_EQ(world.log().count(LogLevel::Error), 1);
    const std::string& text = world.log().entries().back().text;
    EXPECT_NE(text.find("Thrower"), std::string::npos);
    EXPECT_NE(text.find("'bad'"), std::string::npos);
    // The throwing object was created first, yet the one after it still got its update.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "good.update"), calls.end());
}

TEST_F(Lifecycle, InstantiateRemapsInternalReferencesAndKeepsOutsideOnes) {
    GameObject& outside = world.createObject("outside");
    // These objects are built directly and not through the world, so they serve as a template and
    // none of their hooks run.
    GameObject tpl("Soldier");
    GameObject gun("Gun");
    gun.transform().setParent(&tpl.transform());
    GameObject sight("Sight");
    sight.transform().setParent(&tpl.transform());
    auto* rec = gun.addComponent<Recorder>();
    auto* h = tpl.addComponent<Holder>();
    h->target = &gun;
    h->recorder = rec;
    auto* h2 = sight.addComponent<Holder>();
    // Points outside the copied hierarchy, so the clone must keep this target and not look for a
    // counterpart.
    h2->target = &outside;

    GameObject& clone = world.instantiate(tpl, Vector3{1, 2, 3}, Quaternion::identity());
    EXPECT_EQ(clone.name(), "Soldier(Clone)");
    ASSERT_EQ(clone.transform().childCount(), 2);
    EXPECT_EQ(clone.transform().child(0)->gameObject().name(), "Gun");
    EXPECT_EQ(clone.transform().child(1)->gameObject().name(), "Sight");
    auto* ch = clone.getComponent<Holder>();
    EXPECT_EQ(ch->target.get(), &clone.transform().child(0)->gameObject());
    EXPECT_EQ(ch->recorder.get(), clone.transform().child(0)->gameObject().getComponent<Recorder>());
    EXPECT_EQ(clone.transform().child(1)->gameObject().getComponent<Holder>()->target.get(), &outside);
    EXPECT_EQ(h->target.get(), &gun);  // the template is untouched
    // The gun has no offset from its parent, so its world position equals the position given for
    // the clone.
    EXPECT_EQ(clone.transform().child(0)->position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(calls, (std::vector<std::string>{"r.awake", "r.onEnable"}));  // the template itself never runs
}

// p stands at (10, 0, 0), turned 90 degrees about y, and c lies 5 along world z from it. In p's
// turned frame this offset is (-5, 0, 0), so parenting keeps the world position and changes the
// local one.
TEST_F(Lifecycle, TransformParentingKeepsWorldPlacementUnlessAsked) {
    GameObject& p = world.createObject("p");
    p.transform().setPosition({10, 0, 0});
    p.transform().setRotation(Quaternion::euler(0, 90, 0));
    GameObject& c = world.createObject("c");
    c.transform().setPosition({10, 0, 5});
    c.transform().setParent(&p.transform());
    EXPECT_NEAR(c.transform().position().z, 5, 1e-4);
    EXPECT_NEAR(c.transform().localPosition().x, -5, 1e-4);
    // With false the local values are kept instead: local x of -5 becomes world x of -5, and c is
    // a root object again.
    c.transform().setParent(nullptr, false);
    EXPECT_NEAR(c.transform().position().x, -5, 1e-4);
    EXPECT_EQ(p.transform().find("c"), nullptr);
    EXPECT_EQ(world.activeScene().rootObjects().size(), 2u);
}

// Of e0 to e4, e1 is deactivated and e3 gets another tag, which leaves e0, e2 and e4 in creation
// order.
TEST_F(Lifecycle, TagIndexSeesOnlyActiveObjects) {
    for (int i = 0; i < 5; ++i) world.createObject("e" + std::to_string(i)).setTag("Enemy");
    world.find("e1")->setActive(false);
    world.find("e3")->setTag("Untagged");
    std::vector<std::string> names;
    for (GameObject* g : world.findGameObjectsWithTag("Enemy")) names.push_back(g->name());
    EXPECT_EQ(names, (std::vector<std::string>{"e0", "e2", "e4"}));
    EXPECT_EQ(world.findWithTag("Enemy")->name(), "e0");
    // A tag that no object bears gives null.
    EXPECT_EQ(world.findWithTag("Player"), nullptr);
}

}  // namespace
}  // namespace engine
