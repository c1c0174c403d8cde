// The autoplay bot plays real levels headless on a fixed seed, only through the inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "game/autoplay/autoplay.h"
#include "game/app/saved_data.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"
#include "game/economy/bullite_point.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/levels/game_setup.h"
#include "game/player/char_controller.h"

namespace {

// Runs real scenes without a window, lets the bot play them and judges each run by what the world
// holds: stage, log, saved gold, positions and magazines. A test builds a Game, loads a scene,
// creates the bot on it and hands the bot to Game::play, which ticks the world and then lets the
// bot press inputs for the next tick. The condition given to play is asked before each tick, so
// several tests also gather their figures in it. World and bot use the same fixed seed; the last
// test swaps in hands that press nothing and compares two whole worlds.
constexpr float kDt = 1.0f / 60;
constexpr std::uint64_t kSeed = 1;

// Hands that press nothing, only count what they were asked to press.
class IdleHands final : public autoplay::Hands {
public:
    int presses = 0;
    void setAxis(const std::string&, float) override { ++presses; }
    void setButton(const std::string&, bool) override { ++presses; }
    void tap(const std::string&) override { ++presses; }
    void tapKey(const std::string&) override { ++presses; }
    void pointerDown(int, engine::Vector2) override { ++presses; }
    void pointerMove(int, engine::Vector2) override { ++presses; }
    void pointerUp(int, engine::Vector2) override { ++presses; }
};

// A game as the desktop runs it: content, saves in memory, a platform stand-in, the input map.
struct Game {
    // The name none is passed on as a bare path; another name is looked up in the content's
    // platform folder. The player statics outlive a world, so they are reset here and again in the
    // destructor.
    explicit Game(const char* platform = "none") {
        desktop::registerAllTypes();
        PrPlayerInfo::resetStatics();
        world.random().seed(kSeed);
        const std::filesystem::path config =
            std::string(platform) == "none" ? std::filesystem::path("none") : content.root() / "platform" / platform;
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, config));
        input.loadMap(content.root() / "input.json");
        world.setScreenSize(1280, 720);
    }
    ~Game() { PrPlayerInfo::resetStatics(); }
    // Frames with the bot's presses after each, until `done` or `seconds` of game time.
    template <class F>
    bool play(autoplay::Autoplay* bot, float seconds, F done) {
        // The cast cuts off the fraction, so the division may land just under a whole number and
        // give one tick less; a caller that needs an exact count adds half a frame. 20 seconds are
        // about 1200 ticks.
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            world.tick(kDt);
            // After the tick, so the bot decides on the frame just played and its presses take
            // effect in the next one.
            if (bot) bot->update();
        }
        // Asked once more, since the last tick may be the one that met the condition.
        return done();
    }
    // Sorts the inventories into four slots by player number, so player 2 is at index 1 whatever
    // order the world returns them in. A slot without a player stays null; an inventory without a
    // controller, or with a number outside 1 to 4, is left out.
    std::vector<PrTopDownCharInventory*> players() const {
        std::vector<PrTopDownCharInventory*> out(4, nullptr);
        for (PrTopDownCharInventory* p : world.findObjectsOfType<PrTopDownCharInventory>()) {
            const int n = p->charController ? p->charController->playerNmb : 0;
            if (n >= 1 && n <= 4) out[static_cast<std::size_t>(n - 1)] = p;
        }
        return out;
    }
    bool logged(const std::string& text) { return world.log().contains(text); }

    // Has to stay the first member: content, input and hands refer to this world, so it must be
    // built before them and destroyed after them.
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
    autoplay::InputHands hands{input};
};

// The mission alone, and in co-op with the second player the lobby leaves joined.
class Mission : public ::testing::TestWithParam<const char*> {};

TEST_P(Mission, TheBotCompletesIt) {
    Game game;
    const bool coop = std::string(GetParam()) == "Mission01Coop";
    // Written before the scene loads, so that the level finds it; index 1 is player 2, the same
    // slot that is checked at the end.
    game.content.asset<PrPlayerSettings>("settings/players").playersInGame[1] = coop;
    ASSERT_TRUE(game.world.loadSceneNow(GetParam()));
    autoplay::Autoplay bot(game.world, game.hands, kSeed);
    const PrGameSetup* setup = game.world.findObjectOfType<PrGameSetup>();
    ASSERT_NE(setup, nullptr);
    // Ends on the first frame with the level complete, or after about 14400 ticks. The result is
    // kept rather than asserted at once, so the time is printed for a failed run too.
    const bool complete = game.play(&bot, 240, [&] { return setup->stage == PrGameSetup::GameStage::levelComplete; });
    std::printf("%s complete after %.1f s of game time\n", GetParam(), game.world.time().time);
    ASSERT_TRUE(complete);
    for (const char* objective : {"ReachTheYard", "KillThePatrol", "DestroyTheStack", "CollectSupplies", "HoldTheZone"}) {
        EXPECT_TRUE(game.logged(std::string("Objective Complete ") + objective)) << objective;
    }
    EXPECT_TRUE(game.logged("All Objectives Compeleted"));
    EXPECT_EQ(game.world.log().count("Objective failed"), 0);
    EXPECT_EQ(game.world.log().count(engine::LogLevel::Error), 0);
    const std::vector<PrTopDownCharInventory*> players = game.players();
    // Filled in co-op and empty alone, so the setting made at the start is checked both ways.
    EXPECT_EQ(players[1] != nullptr, coop);
}

INSTANTIATE_TEST_SUITE_P(AloneAndCoop, Mission, ::testing::Values("Mission01", "Mission01Coop"));

// From the main menu into the first base-defence level, as a player would: the bot presses on,
// builds and upgrades, holds the room and wins; the reward is saved and the result page leads back.
TEST(Autoplay, WinsTheFirstBaseDefenceLevel) {
    Game game("oppo_dev.json");
    ASSERT_TRUE(game.world.loadSceneNow("my001"));
    engine::KeyValueStore& store = Zorvin::SavedData::store(game.world);
    // Read before the bot plays, because the reward is checked as a difference: the store must end
    // at this amount plus getgold.
    const int goldBefore = store.getInt(Zorvin::SavedData::LocalData_Gold);
    autoplay::Autoplay bot(game.world, game.hands, kSeed);
    ASSERT_TRUE(game.play(&bot, 20, [&] { return game.world.activeScene().name() == "BaseDefense01"; }));
    // The condition is never true, so this plays one second more and gives the level time to start
    // before its manager is looked up.
    game.play(&bot, 1, [] { return false; });
    const MyDataMgr* economy = game.world.findObjectOfType<MyDataMgr>();
    ASSERT_NE(economy, nullptr);
    int mostBuildings = 0, highestLevel = 0;
    // The condition doubles as a recorder: it keeps the highest building count and level seen on
    // any frame, and stops the play once the economy reports an end, won or lost.
    game.play(&bot, 200, [&] {
        int buildings = 0;
        for (const MyBullitePoint* p : game.world.findObjectsOfType<MyBullitePoint>()) {
            ++buildings;
            highestLevel = std::max(highestLevel, p->curLevel);
        }
        mostBuildings = std::max(mostBuildings, buildings);
        return economy->ended();
    });
    const engine::GameObject* banner = game.world.find("VictoryBanner");
    // A defeat makes ended() true as well; only the active banner tells a victory.
    const bool won = banner && banner->activeInHierarchy();
    const PrTopDownCharInventory* player = game.players()[0];
    const MyDoorManager* door = game.world.findObjectOfType<MyDoorManager>();
    std::printf("base defence: %s after %.1f s, enemy level %d, %d buildings, highest level %d, door level %d at %.0f hp, "
                "gold %d, player %s\n",
                economy->ended() ? (won ? "won" : "lost") : "still running", game.world.time().time, economy->enemylevel,
                mostBuildings, highestLevel, door ? door->curlevel : 0, door ? door->curHp : 0.0f, economy->_coin,
                player && !player->isDead ? "alive" : "dead");
    ASSERT_TRUE(economy->ended());
    EXPECT_TRUE(won) << "the victory page shows";
    EXPECT_EQ(economy->enemylevel, 1) << "the chief fell before the enemies grew";
    EXPECT_GE(mostBuildings, 4) << "turrets and producers on every point";
    EXPECT_GE(highestLevel, 3) << "and upgraded";
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->IsDie);
    EXPECT_GT(door->curHp, 0) << "the door stands";
    EXPECT_GT(economy->getgold, 0);
    EXPECT_EQ(store.getInt(Zorvin::SavedData::LocalData_Gold), goldBefore + economy->getgold) << "the reward is saved";
    // Leaves the level, so it comes after the last use of economy and door, which belong to the
    // level's scene.
    EXPECT_TRUE(game.play(&bot, 10, [&] { return game.world.activeScene().name() == "my001"; }))
        << "the result page leads back to the main menu";
    EXPECT_EQ(game.world.log().count(engine::LogLevel::Error), 0);
}

// Four players on pads through the title menu and the lobby into a level; the bot then plays every slot.
struct FourPlayerCase {
    // Steps down from the top of the title menu: 3 leads to Survival01 and 2 to DeathMatch01.
    int titleEntry;
    const char* level;
    int weaponsToFind;  // the level's weapon pickups: only whoever holds one can shoot
};

class FourPlayers : public ::testing::TestWithParam<FourPlayerCase> {};

TEST_P(FourPlayers, TheBotMovesEverySlotAndEveryArmedSlotShoots) {
    const FourPlayerCase& c = GetParam();
    Game game;
    ASSERT_TRUE(game.world.loadSceneNow("Title"));
    // With half a frame added, the cast in play gives exactly n: for 3 frames the quotient is
    // about 3.5 and is cut to 3. No bot is passed, so only the test moves the pads.
    auto frames = [&](int n) { game.play(nullptr, static_cast<float>(n) * kDt + kDt / 2, [] { return false; }); };
    auto press = [&](int pad, engine::PadButton b) {
        game.input.setPadButton(pad, b, true);
        frames(1);
        game.input.setPadButton(pad, b, false);
        frames(1);
    };
    frames(2);
    for (int i = 0; i < c.titleEntry; ++i) {
        // The stick returns to the centre after each push, so the loop makes separate steps
        // instead of one long hold.
        game.input.setPadAxis(1, engine::PadAxis::LeftY, -1);
        frames(3);
        game.input.setPadAxis(1, engine::PadAxis::LeftY, 0);
        frames(1);
    }
    press(1, engine::PadButton::A);
    frames(2);
    // The others join before anyone confirms, since pad 1 confirming alone would start the level
    // with one player. Pad 1 is already in from the title menu.
    for (int pad = 2; pad <= 4; ++pad) press(pad, engine::PadButton::Start);
    for (int pad = 1; pad <= 4; ++pad) press(pad, engine::PadButton::A);
    frames(2);
    ASSERT_EQ(game.world.activeScene().name(), c.level);

    std::vector<engine::Vector3> start;
    // All four slots must be filled, so start[i] and the figures below share one index per player.
    for (const PrTopDownCharInventory* p : game.players()) {
        ASSERT_NE(p, nullptr);
        start.push_back(p->transform().position());
    }
    autoplay::Autoplay bot(game.world, game.hands, kSeed);
    std::vector<float> farthest(4, 0);
    std::vector<int> fullest(4, 0), shots(4, 0);
    std::vector<bool> armed(4, false);
    game.play(&bot, 40, [&] {
        const std::vector<PrTopDownCharInventory*> now = game.players();
        for (std::size_t i = 0; i < 4; ++i) {
            // A missing or fallen player adds nothing on this frame; the figures gathered so far
            // stay.
            if (!now[i] || now[i]->isDead) continue;
            farthest[i] = std::max(farthest[i], (now[i]->transform().position() - start[i]).magnitude());
            // A shot shows as a round gone from the magazine.
            if (const PrWeapon* w = now[i]->currentWeapon()) {
                // Compared with the count of the frame before: 12 then 11 is a shot, a reload from
                // 0 to 12 is not. Several rounds gone within one frame count as one shot.
                if (armed[i] && w->ActualBullets < fullest[i]) ++shots[i];
                // Holds the latest count, not the largest, so the next drop is measured from here.
                fullest[i] = w->ActualBullets;
                armed[i] = true;
            }
        }
        return false;
    });
    int armedSlots = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("player " + std::to_string(i + 1));
        std::printf("%s, player %zu: %.1f m from the start at most, %d shots, %s\n", c.level, i + 1, farthest[i], shots[i],
                    armed[i] ? "armed" : "never armed");
        EXPECT_GT(farthest[i], 3.0f) << "moves";
        // A player who found no weapon only has to move; the check after the loop makes sure that
        // enough slots were armed.
        if (!armed[i]) continue;
        ++armedSlots;
        EXPECT_GT(shots[i], 3) << "shoots";
    }
    EXPECT_GE(armedSlots, c.weaponsToFind) << "the weapons of the level were picked up";
    EXPECT_EQ(game.world.log().count(engine::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(SurvivalAndDeathMatch, FourPlayers,
                         ::testing::Values(FourPlayerCase{3, "Survival01", 4}, FourPlayerCase{2, "DeathMatch01", 4}),
                         [](const ::testing::TestParamInfo<FourPlayerCase>& p) { return std::string(p.param.level); });

// Survival alone, as the soak plays it: the bot keeps the enemies at the edge of its range, so a life
// lasts through several waves; when it falls a new match begins and it plays on.
TEST(Autoplay, LastsInSurvival) {
    Game game;
    ASSERT_TRUE(game.world.loadSceneNow("Survival01"));
    autoplay::Autoplay bot(game.world, game.hands, kSeed);
    int furthestWave = 0, matches = 1;
    double bornAt = 0, longestLife = 0;
    bool down = false;
    game.play(&bot, 300, [&] {
        // Looked up on each frame, because a new match may bring new objects.
        const PrGameSetup* setup = game.world.findObjectOfType<PrGameSetup>();
        const PrTopDownCharInventory* player = game.players()[0];
        const double now = game.world.time().time;
        const bool dead = !player || player->isDead;
        // Only the frame of the fall closes a life and only the frame of the return opens one,
        // which is why down is updated after both checks. Born at 0, fallen at 60 and back at 65
        // gives a life of 60 s and a second match.
        if (dead && !down) longestLife = std::max(longestLife, now - bornAt);
        if (!dead && down) {
            bornAt = now;
            ++matches;
        }
        down = dead;
        if (setup) furthestWave = std::max(furthestWave, setup->actualWaveHUD);
        return false;
    });
    // A life still running at the end was not closed by a fall: back at 65 and alive at 300, it
    // counts 235 s.
    if (!down) longestLife = std::max(longestLife, game.world.time().time - bornAt);
    std::printf("survival: %d matches in %.0f s, longest life %.1f s, furthest wave %d\n", matches, game.world.time().time,
                longestLife, furthestWave);
    EXPECT_GE(furthestWave, 3);
    EXPECT_GT(longestLife, 50);
    EXPECT_EQ(game.world.log().count(engine::LogLevel::Error), 0);
}

// Where the start button brings no one back (survival; a mission without lives), the bot starts a
// new match with the desktop's key once everyone is down.
class AllDown : public ::testing::TestWithParam<const char*> {};

TEST_P(AllDown, TheBotStartsANewMatch) {
    Game game;
    ASSERT_TRUE(game.world.loadSceneNow(GetParam()));
    autoplay::Autoplay bot(game.world, game.hands, kSeed);
    game.play(&bot, 2, [] { return false; });
    // A Ref instead of a plain pointer, since the condition below asks whether this object still
    // exists.
    const engine::Ref<PrTopDownCharInventory> fallen(game.players()[0]);
    ASSERT_TRUE(fallen);
    while (!fallen->isDead) fallen->ApplyDamage(1000);
    // The old object must be gone and its slot filled by a living one, so the fallen player merely
    // standing up again would not count.
    const bool back = game.play(&bot, 10, [&] {
        const PrTopDownCharInventory* now = game.players()[0];
        return !fallen && now && !now->isDead;
    });
    EXPECT_TRUE(back) << "a new match brought player 1 back";
    EXPECT_EQ(game.world.log().count(engine::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(SurvivalAndMission, AllDown, ::testing::Values("Survival01", "Mission01"));

// Everything the world holds, in a text: objects with their places, the log, the next random number.
std::string snapshot(engine::World& world) {
    std::ostringstream out;
    world.forEachObject(
        [&](engine::GameObject& g) {
            const engine::Vector3 p = g.transform().position();
            out << g.name() << ' ' << g.activeSelf() << ' ' << p.x << ' ' << p.y << ' ' << p.z << '\n';
        },
        true);
    for (const engine::LogEntry& e : world.log().entries()) {
        // A bake's line carries its wall time; when it happened is what counts.
        const bool bake = e.text.rfind("Navigation mesh baked", 0) == 0;
        out << e.frame << ' ' << (bake ? "Navigation mesh baked" : e.text) << '\n';
    }
    // Drawn last, because drawing advances the generator. It shows a difference in the number of
    // draws even where no object moved.
    out << world.random().value() << '\n';
    return out.str();
}

TEST(Autoplay, OnlyPressesInputs) {
    std::string alone;
    {
        // In a block of its own, so this world is gone and the statics are reset before the second
        // game is built.
        Game game;
        ASSERT_TRUE(game.world.loadSceneNow("Survival01"));
        game.play(nullptr, 20, [] { return false; });
        alone = snapshot(game.world);
    }
    Game game;
    ASSERT_TRUE(game.world.loadSceneNow("Survival01"));
    IdleHands idle;
    autoplay::Autoplay bot(game.world, idle, kSeed);
    game.play(&bot, 20, [] { return false; });
    // Without this, a bot that did nothing would pass the comparison below; the size check does
    // the same for an empty snapshot.
    EXPECT_GT(idle.presses, 100) << "the bot meant to play";
    const std::string withBot = snapshot(game.world);
    EXPECT_GT(withBot.size(), 1000u);
    // Compared as a bool, so a failure does not print both long texts. A bot that drew from the
    // world's generator instead of its own seed would change the last line.
    EXPECT_TRUE(withBot == alone) << "a bot whose presses go nowhere changes nothing";
}

}  // namespace
