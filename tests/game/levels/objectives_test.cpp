/*
 * Runs chains of objectives in an otherwise bare world and checks when each one opens, what
 * completes or fails it, and what the game setup hears about it. The manager shares an object with
 * a witness that notes the calls it receives. A test adds its objectives in chain order, and the
 * HUD if it needs one, then calls begin() and steps the world in fixed frames. An objective opens
 * about three seconds after the chain starts or the one before it is done, which is why run(3.1f)
 * comes up so often.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphics.h"
#include "game/data/messages.h"
#include "game/levels/objective.h"
#include "game/levels/objectives_manager.h"
#include "game/levels/reach_target.h"
#include "game/levels/register.h"

namespace {

// The length of one frame in seconds. Tolerances of 0.05 in the checks allow for about two frames.
constexpr float kDt = 0.02f;

// Stands in for the game setup: hears what the manager sends it, in order.
struct SetupWitness : engine::Component {
    std::vector<std::string> heard;
    // The number is dropped, as the tests compare the order of the calls and not their arguments.
    void UpdateLastPlayerPosObjective(int) { heard.push_back("UpdateLastPlayerPosObjective"); }
    void GameOver() { heard.push_back("GameOver"); }
    static void reflect(engine::TypeBuilder<SetupWitness>& t) {
        // Registered by name, under the same names as the methods, so that a call made by name
        // finds the witness.
        t.operation("UpdateLastPlayerPosObjective", &SetupWitness::UpdateLastPlayerPosObjective);
        t.operation("GameOver", &SetupWitness::GameOver);
    }
};

// A dying enemy or a breaking actor: sends its death upwards, as the real ones do.
struct Casualty : engine::Component {
    // The message climbs through the object's parents, so an objective hears it once the target
    // has been moved beneath it.
    void die() const { sendMessageUpwards(kEnemyDead); }
    void breakApart() const { sendMessageUpwards(kActorDestroyed); }
    static void reflect(engine::TypeBuilder<Casualty>&) {}
};

bool registerTypes() {
    registerLevelsTypes();
    engine::registerType<SetupWitness>("ObjectivesTestSetupWitness");
    engine::registerType<Casualty>("ObjectivesTestCasualty");
    return true;
}

// Gives every test a fresh world with one manager and no objectives. The world is a member, so it
// exists before the constructor body creates objects in it.
class Objectives : public ::testing::Test {
protected:
    Objectives() {
        // A static local is initialised once per process, while this constructor runs for every
        // test. The types are therefore registered a single time, ahead of the first component
        // that needs them.
        static const bool once = registerTypes();
        (void)once;
        engine::GameObject& setupObject = world.createObject("GameSetup");
        setup = setupObject.addComponent<SetupWitness>();
        manager = setupObject.addComponent<PrObjectivesManager>();
    }
    // Appends to the manager's list, so the order of the calls in a test is the order of the
    // chain. Title and description derive from the name, as in "First title", so the HUD checks
    // can tell objectives apart.
    PrObjective& objective(const std::string& name, PrObjective::objectives kind) {
        auto* o = world.createObject(name).addComponent<PrObjective>();
        o->ObjectiveType = kind;
        o->missionTitle = name + " title";
        o->missionDescription = name + " description";
        manager->Objectives.emplace_back(o);
        return *o;
    }
    Casualty& casualty(const std::string& name, engine::GameObject* parent) {
        engine::GameObject& g = world.createObject(name);
        if (parent) g.transform().setParent(&parent->transform());
        return *g.addComponent<Casualty>();
    }
    engine::GameObject& label(const std::string& name, engine::GameObject& parent, const std::string& text = "") {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform());
        g.addComponent<engine::Text>()->text = text;
        return g;
    }
    // The HUD and banner as content would give them.
    void withHUD() {
        // The names and the nesting matter: hudText() looks labels up by paths such as
        // "WeaponBackground/MissionTitle" and "TimerBlackBox/Timer".
        engine::GameObject& hud = world.createObject("HUDTemplate");
        engine::GameObject& background = world.createObject("WeaponBackground");
        background.transform().setParent(&hud.transform());
        label("MissionTitle", background);
        label("MissionDescription", background);
        engine::GameObject& box = world.createObject("TimerBlackBox");
        box.transform().setParent(&hud.transform());
        label("Timer", box);
        engine::GameObject& banner = world.createObject("BannerTemplate");
        label("Text", banner, "MISSION COMPLETE");
        manager->objectivesHUD = &hud;
        manager->objectiveCompleteHUD = &banner;
    }
    // Starts the chain as the game setup's start does in single-player play, before the manager's
    // first frame.
    void begin() {
        manager->InitializeManager();
        world.tick(kDt);
    }
    void run(float seconds) {
        // Adding a half rounds to the nearest frame. 3.1 / 0.02 should be 155, but a float result
        // just below it would be cut to 154.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
    std::string hudText(const char* path) const {
        engine::Transform* t = manager->actualObjectivesHUD->transform().find(path);
        // A path that isn't there gives "?", so the comparison fails with a readable text instead
        // of a null access.
        return t ? t->gameObject().getComponent<engine::Text>()->text : "?";
    }
    // Seconds until `o` opens, or -1 within `limit`.
    float secondsUntilOpen(const PrObjective& o, float limit) {
        for (float t = 0; t < limit; t += kDt) {
            if (o.objectiveActive) return t;
            world.tick(kDt);
        }
        return -1;
    }

    engine::World world;
    SetupWitness* setup = nullptr;
    PrObjectivesManager* manager = nullptr;
};

// The spawner may still send 5 - 2 = 3 enemies and the guard adds one, which makes 4 to kill. The
// corpse is dead already and adds nothing.
TEST_F(Objectives, KillCountsTheSpawnersRemainingEnemiesAndALivingPlacedOne) {
    PrObjective& kill = objective("Kill", PrObjective::objectives::Kill);
    engine::GameObject& spawnerObject = world.createObject("Spawner");
    auto* spawner = spawnerObject.addComponent<PrEnemySpawner>();
    spawner->MaxCount = 5;
    spawner->TotalSpawnedDead = 2;
    // The spawner and the enemies are disabled so that they don't act by themselves and change the
    // numbers during the run.
    spawner->setEnabled(false);
    engine::GameObject& enemyObject = world.createObject("Guard");
    auto* guard = enemyObject.addComponent<PrEnemyAI>();
    guard->setEnabled(false);
    engine::GameObject& corpseObject = world.createObject("Corpse");
    auto* corpse = corpseObject.addComponent<PrEnemyAI>();
    corpse->setEnabled(false);
    corpse->actualState = AIState::Dead;
    kill.enemySpawners = {spawner};
    kill.enemies = {guard, corpse};
    begin();
    run(3.1f);
    ASSERT_TRUE(kill.objectiveActive);
    EXPECT_EQ(kill.enemiesToKill, 4);
    // Opening the objective moves its live targets under it, which is what lets their death
    // messages reach it.
    EXPECT_EQ(spawnerObject.transform().parent(), &kill.transform());
    EXPECT_EQ(enemyObject.transform().parent(), &kill.transform());
    EXPECT_EQ(corpseObject.transform().parent(), nullptr) << "the dead are not counted";

    std::vector<Casualty*> spawned;
    // These hang under the spawner, so their messages pass through it on the way up to the
    // objective. The guard's own casualty is added to the guard itself.
    for (int i = 0; i < 3; ++i) spawned.push_back(&casualty("Spawned" + std::to_string(i), &spawnerObject));
    Casualty& placed = *enemyObject.addComponent<Casualty>();
    for (Casualty* c : spawned) c->die();
    EXPECT_TRUE(kill.objectiveActive) << "three of four";
    placed.die();
    EXPECT_FALSE(kill.objectiveActive);
    EXPECT_TRUE(manager->allObjectivesClear);
    // Completion hides the objective's object, and children left beneath it would vanish as well.
    EXPECT_EQ(spawnerObject.transform().parent(), &manager->transform()) << "targets move out of the hidden objective";
    EXPECT_TRUE(spawnerObject.activeInHierarchy());
    EXPECT_EQ(world.log().count("Objective Complete Kill"), 1);
}

// The objective opens at about 3.0 seconds, so 0.1 of its 5 seconds have gone after the first run
// and 1.1 after the second. That leaves 3.9, shown as "00:03" because the fraction is cut. Another
// 4.1 seconds pass the limit.
TEST_F(Objectives, AnImportantTimedObjectiveRunningOutEndsTheGameAndHaltsTheChain) {
    PrObjective& timed = objective("Timed", PrObjective::objectives::Reach);
    timed.useTimeLimit = true;
    timed.timeLimit = 5;
    PrObjective& next = objective("Next", PrObjective::objectives::Reach);
    withHUD();
    begin();
    run(3.1f);
    ASSERT_TRUE(timed.objectiveActive);
    EXPECT_TRUE(manager->actualObjectivesTimerHUD->activeSelf());
    run(1);
    EXPECT_NEAR(timed.actualTimeLimit, 3.9f, 0.05f);
    EXPECT_EQ(hudText("TimerBlackBox/Timer"), "00:03");
    run(4.1f);
    EXPECT_TRUE(timed.reachedTimeLimit);
    // The order counts: the position update has to arrive before the game over.
    EXPECT_EQ(setup->heard, (std::vector<std::string>{"UpdateLastPlayerPosObjective", "GameOver"}));
    EXPECT_EQ(world.log().count("Objective failed Timed"), 1);
    // Longer than the three seconds between objectives, so a chain that was still alive would have
    // opened the next one by now.
    run(5);
    EXPECT_FALSE(next.objectiveActive);
    EXPECT_FALSE(manager->actualObjectivesHUD->activeSelf());
}

// The time runs out at about 4 seconds, 3 to open and 1 of limit. At 4.2 the next objective is
// still some 2.8 seconds away, the same wait as after a success. The lower bound of 2.5 also rules
// out the -1 for never opening.
TEST_F(Objectives, AnUnimportantFailureCountsAsDone) {
    PrObjective& timed = objective("Timed", PrObjective::objectives::Reach);
    timed.useTimeLimit = true;
    timed.timeLimit = 1;
    timed.isImportant = false;
    PrObjective& next = objective("Next", PrObjective::objectives::Reach);
    begin();
    run(4.2f);
    EXPECT_EQ(setup->heard, (std::vector<std::string>{"UpdateLastPlayerPosObjective"}));
    EXPECT_GT(secondsUntilOpen(next, 4), 2.5f);
}

TEST_F(Objectives, TwoInARowOpenThreeSecondsApartAndTheBannerShowsForTwo) {
    PrObjective& first = objective("First", PrObjective::objectives::Reach);
    PrObjective& second = objective("Second", PrObjective::objectives::Reach);
    second.missionCompleteText = "AREA SECURED";
    withHUD();
    begin();
    EXPECT_NEAR(secondsUntilOpen(first, 5), 3.0f, 0.05f);
    EXPECT_TRUE(manager->actualObjectivesHUD->activeSelf());
    EXPECT_EQ(hudText("WeaponBackground/MissionTitle"), "First title");
    EXPECT_EQ(hudText("WeaponBackground/MissionDescription"), "First description");
    EXPECT_FALSE(manager->actualObjectivesTimerHUD->activeSelf()) << "no time limit, no timer";

    // Sent straight to the objective, so no zone or player is needed to complete it.
    first.gameObject().sendMessage(kObjComplete, true);
    EXPECT_FALSE(first.gameObject().activeSelf());
    EXPECT_FALSE(manager->actualObjectivesHUD->activeSelf());
    // One banner object serves both completions, so this reference stays good until the end of the
    // test.
    engine::GameObject& banner = *manager->actualObjectiveCompleteHUD;
    EXPECT_TRUE(banner.activeSelf());
    EXPECT_EQ(banner.getComponentInChildren<engine::Text>()->text, "MISSION COMPLETE");
    float shown = 0;
    // The cap of 5 seconds keeps a banner that never hides from looping forever.
    while (banner.activeSelf() && shown < 5) {
        world.tick(kDt);
        shown += kDt;
    }
    EXPECT_NEAR(shown, 2.0f, 0.05f);
    // The banner's time is part of the wait, not added to it: about 2 seconds shown plus 1 more
    // make 3.
    EXPECT_NEAR(secondsUntilOpen(second, 5) + shown, 3.0f, 0.05f);
    second.gameObject().sendMessage(kObjComplete, true);
    EXPECT_EQ(banner.getComponentInChildren<engine::Text>()->text, "AREA SECURED");
    EXPECT_EQ(world.log().count("All Objectives Compeleted"), 1);
}

// An empty kill list and an empty collect list have nothing to wait for, so both are done as they
// open. The three openings fall at about 3, 6 and 9 seconds, and the HUD must be off after the
// first two and on for the last.
TEST_F(Objectives, AFirstObjectiveDoneAsItOpensLeavesNoHUDAndTheChainGoesOn) {
    objective("Empty", PrObjective::objectives::Kill);
    PrObjective& collect = objective("NoItems", PrObjective::objectives::Collect);
    PrObjective& last = objective("Last", PrObjective::objectives::Reach);
    withHUD();
    begin();
    run(3.1f);
    EXPECT_EQ(world.log().count("No Enemies assigned to Kill"), 1);
    EXPECT_EQ(world.log().count("Objective Complete Empty"), 1);
    EXPECT_FALSE(manager->actualObjectivesHUD->activeSelf());
    run(3);
    EXPECT_EQ(world.log().count("No Targets Assigned"), 1);
    EXPECT_FALSE(collect.objectiveActive);
    EXPECT_FALSE(manager->actualObjectivesHUD->activeSelf());
    run(3);
    EXPECT_TRUE(last.objectiveActive);
    EXPECT_TRUE(manager->actualObjectivesHUD->activeSelf());
}

TEST_F(Objectives, DestroyAndCollectCountTheirTargetsAndNullEntriesCompleteAtOnce) {
    PrObjective& destroy = objective("Destroy", PrObjective::objectives::Destroy);
    std::vector<PrDestroyableActor*> barrels;
    for (int i = 0; i < 2; ++i) {
        auto* a = world.createObject("Barrel" + std::to_string(i)).addComponent<PrDestroyableActor>();
        // Starts as false, so that finding it true later shows that the objective switched it on.
        a->Destroyable = false;
        a->setEnabled(false);
        barrels.push_back(a);
        destroy.detroyableTargets.emplace_back(a);
    }
    PrObjective& nulls = objective("Nulls", PrObjective::objectives::Destroy);
    // The list has an entry, but the entry is empty. This is logged differently from a list with
    // no entries, and it completes at once all the same.
    nulls.detroyableTargets.emplace_back(nullptr);
    begin();
    run(3.1f);
    ASSERT_TRUE(destroy.objectiveActive);
    EXPECT_EQ(destroy.actorsToDestroy, 2);
    EXPECT_TRUE(barrels[0]->Destroyable) << "made destroyable for the objective";
    // The component is added to the barrel itself, so the message starts there and climbs to the
    // objective. One of two leaves it open; the second closes it.
    barrels[0]->gameObject().addComponent<Casualty>()->breakApart();
    EXPECT_TRUE(destroy.objectiveActive);
    barrels[1]->gameObject().addComponent<Casualty>()->breakApart();
    EXPECT_FALSE(destroy.objectiveActive);
    EXPECT_EQ(world.log().count("Actor Detroyed"), 2);
    run(3.1f);
    EXPECT_EQ(world.log().count("All targets are null"), 1);
    EXPECT_TRUE(manager->allObjectivesClear);
}

TEST_F(Objectives, ReachZoneCompletionToAnInactiveObjectiveChangesNothing) {
    PrObjective& reach = objective("Reach", PrObjective::objectives::Reach);
    PrObjective& other = objective("Other", PrObjective::objectives::Reach);
    begin();
    // begin() has run a single frame, so no objective is open and the index is still -1. Switching
    // the object on by hand lets the message meet an active object whose objective isn't.
    reach.gameObject().setActive(true);
    reach.gameObject().sendMessage(kObjComplete, true);
    EXPECT_TRUE(setup->heard.empty());
    EXPECT_EQ(manager->actualObjective, -1);
    (void)other;
}

// A hold zone of two players: bodies that stir triggers, moved in and out.
class HoldZone : public Objectives {
protected:
    engine::GameObject& player(const std::string& name, engine::Vector3 at) {
        engine::GameObject& g = world.createObject(name);
        g.setTag("Player");
        g.transform().setPosition(at);
        g.addComponent<engine::BoxCollider>();
        // A kinematic body isn't moved by gravity or contacts, so it stays where the test puts it
        // and still sets off triggers.
        g.addComponent<engine::Rigidbody>()->setIsKinematic(true);
        return g;
    }
};

// The zone counts down from 2 seconds while both players are in. One alone leaves it at 2.0, a
// second together brings it to 1.0, and when one leaves it stays there instead of starting over.
// The last 1.2 seconds cover what is left.
TEST_F(HoldZone, CountsOnlyWhileBothPlayersAreInside) {
    PrObjective& hold = objective("Hold", PrObjective::objectives::Wait);
    hold.timeLimit = 2;
    engine::GameObject& zoneObject = world.createObject("Zone");
    zoneObject.setLayer(2);
    auto* box = zoneObject.addComponent<engine::BoxCollider>();
    box->setIsTrigger(true);
    // Centred on the origin, the box reaches 2 units each way. The players at 20 and -20 are well
    // outside it, and those at 0 and 0.5 are inside.
    box->setSize({4, 4, 4});
    auto* zone = zoneObject.addComponent<PrReachTarget>();
    hold.resistZone = &zoneObject;
    engine::GameObject& one = player("One", {20, 0, 0});
    engine::GameObject& two = player("Two", {-20, 0, 0});
    begin();
    run(3.1f);
    ASSERT_TRUE(hold.objectiveActive);
    ASSERT_TRUE(zone->isResistZone);
    // Set by hand, since this world has a witness in place of a game setup that knows the number
    // of players.
    zone->totalPlayers = 2;
    one.transform().setPosition({0, 0, 0});
    run(1);
    EXPECT_FLOAT_EQ(zone->actualTimer, 2.0f) << "one player alone does not count";
    two.transform().setPosition({0.5f, 0, 0});
    run(1);
    EXPECT_NEAR(zone->actualTimer, 1.0f, 0.05f);
    two.transform().setPosition({-20, 0, 0});
    run(1);
    EXPECT_NEAR(zone->actualTimer, 1.0f, 0.05f) << "leaving pauses the count";
    EXPECT_TRUE(hold.objectiveActive);
    two.transform().setPosition({0.5f, 0, 0});
    run(1.2f);
    EXPECT_TRUE(zone->timeReached);
    EXPECT_FALSE(hold.objectiveActive);
    EXPECT_EQ(world.log().count("Objective Complete Hold"), 1);
}

}  // namespace
