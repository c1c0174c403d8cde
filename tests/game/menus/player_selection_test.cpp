// The lobby: joining, cycling, confirming and cancelling per player, the start check and the level list.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/graphics.h"
#include "game/combat/char_inventory.h"
#include "game/levels/game_setup.h"
#include "game/menus/player_selection.h"
#include "tests/game/menus/lobby_fixture.h"

namespace {

using engine::PadButton;

// The fixture fills in the level list and the game mode before a scene exists, because the lobby
// works from both. A test then calls start(), which must come before the podium helpers: they read
// through lobby, which is null until then.
class Lobby : public MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        // Far from every level, so a test sees whether the lobby loads one.
        levels.availableMultiplayerLevels = {"Title"};
        players.TypeSelected = PrPlayerSettings::GameMode::DeathMatch;
    }
    // The flag is set between the load and the first tick, so it is already in place when the
    // lobby runs its first frame. Set after the tick, it would come too late for that frame.
    PrPlayerSelection& start(bool autoStartPlayer1) {
        EXPECT_TRUE(world.loadSceneNow("Lobby"));
        lobby = world.findObjectOfType<PrPlayerSelection>();
        lobby->autoStartPlayer1 = autoStartPlayer1;
        world.tick(kDt);
        return *lobby;
    }
    // The index counts from 0 while pads count from 1, so pad 3 stands on podium 2. An empty
    // podium gives an empty string, which lets the case table write "" for nobody.
    std::string characterOnPodium(int player) const {
        const engine::GameObject* preview = lobby->actualPlayerPrefabs.at(static_cast<std::size_t>(player)).get();
        if (!preview) return {};
        return preview->getComponent<PrTopDownCharInventory>()->characterName;
    }
    const engine::Text& podiumText(int player) const {
        return *lobby->playerSelectPos.at(static_cast<std::size_t>(player))->gameObject().getComponentInChildren<engine::Text>(true);
    }
    // Looked up again by every start(), since loading the scene makes a new lobby object. It must
    // not be read once a level has replaced the lobby.
    PrPlayerSelection* lobby = nullptr;
};

// One player's action: a pad number and what it does.
struct Action {
    int pad;
    char what;  // 'j' join, '>' next, '<' previous, 'c' confirm, 'x' cancel
};

TEST_F(Lobby, JoiningCyclingConfirmingAndCancellingPerPlayer) {
    // The vectors are indexed by player, 0 to 3. For a row with loads set only the scene name is
    // compared, so its other columns are not checked.
    struct Case {
        std::string name;
        std::vector<Action> actions;
        std::vector<bool> in;
        std::vector<std::string> characters;  // on each podium, empty when nobody is there
        std::vector<bool> confirmed;
        int count, ready;
        bool loads;
    };
    // From the rows, a player joins as Soldier, one step on is Raider, two steps are Ranger, and
    // one step back from Soldier wraps to Ghost. The level loads once the ready count reaches the
    // player count. In the row with three players, two confirms make 2 ready and the cancel takes
    // that back to 1, so the lobby stays.
    const std::vector<Case> cases = {
        {"one player", {{1, 'j'}, {1, '>'}, {1, 'c'}}, {true, false, false, false}, {"Raider", "", "", ""},
         {true, false, false, false}, 1, 1, true},
        {"player 3 before player 2", {{3, 'j'}}, {false, false, true, false}, {"", "", "Soldier", ""},
         {false, false, false, false}, 1, 0, false},
        {"two, one cycles back past the first", {{1, 'j'}, {2, 'j'}, {2, '<'}, {1, 'c'}},
         {true, true, false, false}, {"Soldier", "Ghost", "", ""}, {true, false, false, false}, 2, 1, false},
        {"three, a cancel undoes a confirm", {{1, 'j'}, {2, 'j'}, {3, 'j'}, {1, 'c'}, {2, 'c'}, {3, '>'}, {3, '>'}, {2, 'x'}},
         {true, true, true, false}, {"Soldier", "Soldier", "Ranger", ""}, {true, false, false, false}, 3, 1, false},
        {"four, all confirm", {{1, 'j'}, {2, 'j'}, {3, 'j'}, {4, 'j'}, {4, '<'}, {2, '>'}, {1, 'c'}, {2, 'c'}, {3, 'c'}, {4, 'c'}},
         {true, true, true, true}, {"Soldier", "Raider", "Soldier", "Ghost"}, {true, true, true, true}, 4, 4, true},
        {"a cancel before any confirm counts nothing", {{1, 'j'}, {2, 'j'}, {1, 'x'}, {1, 'c'}},
         {true, true, false, false}, {"Soldier", "Soldier", "", ""}, {true, false, false, false}, 2, 1, false},
        {"a confirmed player cannot cycle", {{1, 'j'}, {2, 'j'}, {1, 'c'}, {1, '>'}},
         {true, true, false, false}, {"Soldier", "Soldier", "", ""}, {true, false, false, false}, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh lobby for each row. The settings object outlives the reload, yet its
        // playersInGame is compared with this row alone, so starting the lobby also has to clear
        // what the row before left there.
        start(false);
        for (const Action& a : c.actions) {
            switch (a.what) {
                case 'j': pressPad(a.pad, PadButton::Start); break;
                case '>': pushStick(a.pad, 1); break;
                case '<': pushStick(a.pad, -1); break;
                case 'c': pressPad(a.pad, PadButton::A); break;
                case 'x': pressPad(a.pad, PadButton::Y); break;
            }
        }
        if (c.loads) {
            EXPECT_EQ(sceneName(), "Title");
            // The lobby went away with its scene, so nothing below may read through the pointer.
            continue;
        }
        EXPECT_EQ(sceneName(), "Lobby");
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(p + 1);
            const auto i = static_cast<std::size_t>(p);
            EXPECT_EQ(lobby->playersInGame[i], c.in[i]);
            // The lobby and the settings each hold this list, and the two must agree because the
            // settings are what outlasts the scene.
            EXPECT_EQ(players.playersInGame[i], c.in[i]);
            EXPECT_EQ(characterOnPodium(p), c.characters[i]);
            EXPECT_EQ(lobby->characterSelected[i], c.confirmed[i]);
            // A character is stored in the settings on confirming, not on joining, and a cancel
            // takes it out again.
            EXPECT_EQ(players.selectedCharacters[i] != nullptr, c.confirmed[i]);
            if (c.in[i]) {
                // For p = 2 with Soldier the text is "Player 3", a line break, then "Soldier".
                // Podiums without a player are skipped, so their text is left open.
                EXPECT_EQ(podiumText(p).text, "Player " + std::to_string(p + 1) + "\n" + c.characters[i]);
                EXPECT_EQ(podiumText(p).color, c.confirmed[i] ? players.SelectedTextColor : players.UnselectedTextColor);
            }
        }
        EXPECT_EQ(lobby->playerCount, c.count);
        EXPECT_EQ(players.finalPlayerCount, c.count);
        EXPECT_EQ(lobby->playerReadyCount, c.ready);
    }
}

TEST_F(Lobby, AutoStartLetsPlayerOneInAtOnce) {
    start(true);
    EXPECT_TRUE(lobby->playersInGame[0]);
    EXPECT_EQ(lobby->playerCount, 1);
    EXPECT_EQ(characterOnPodium(0), "Soldier");
    // Player 1 is already in through the automatic start, so this press must not raise the count
    // to 2.
    pressPad(1, PadButton::Start);
    EXPECT_EQ(lobby->playerCount, 1) << "joining twice counts once";
}

TEST_F(Lobby, OnePlayerConfirmingTwiceDoesNotStartForTheOther) {
    start(false);
    pressPad(1, PadButton::Start);
    pressPad(2, PadButton::Start);
    pressPad(1, PadButton::A);
    // Two players are in. If the second press counted again, ready would be 2 of 2 and the level
    // would load without player 2.
    pressPad(1, PadButton::A);
    EXPECT_EQ(lobby->playerReadyCount, 1);
    EXPECT_EQ(sceneName(), "Lobby");
    pressPad(2, PadButton::A);
    EXPECT_EQ(sceneName(), "Title");
}

TEST_F(Lobby, TheStartCheckTestsTheChosenModesList) {
    // With the multiplayer list emptied, a check that looked at that list instead of the survival
    // one would find nothing to load.
    levels.availableMultiplayerLevels.clear();
    levels.availableSurvivalLevels = {"LobbyTeam"};
    players.TypeSelected = PrPlayerSettings::GameMode::Survival;
    start(true);
    pressPad(1, PadButton::A);
    EXPECT_EQ(sceneName(), "LobbyTeam");
}

TEST_F(Lobby, NothingStartsWithAnEmptyListForTheMode) {
    // The multiplayer list still holds "Title" from SetUp, so falling back to it would show as a
    // change of scene.
    levels.availableCoopLevels.clear();
    players.TypeSelected = PrPlayerSettings::GameMode::Cooperative;
    start(true);
    pressPad(1, PadButton::A);
    // One more frame, in case a load was requested and is still waiting to be carried out.
    world.tick(kDt);
    EXPECT_EQ(sceneName(), "Lobby");
}

TEST_F(Lobby, ARandomDrawNeverPicksTheLastLevel) {
    start(false);
    levels.selectRandomLevel = true;
    levels.availableMultiplayerLevels = {"Title", "LobbyTeam", "my001"};
    std::set<int> drawn;
    // No tick runs inside the loop, so the requested loads are not carried out and the lobby stays
    // usable for all 60 draws. That many draws make it practically certain that both 0 and 1 turn
    // up.
    for (int i = 0; i < 60; ++i) {
        lobby->LoadLevel();
        drawn.insert(levels.actualLevel);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
    // With a single entry index 0 is also the last one, and it must still be picked.
    levels.availableMultiplayerLevels = {"Title"};
    lobby->LoadLevel();
    EXPECT_EQ(levels.actualLevel, 0);
    world.tick(kDt);
    EXPECT_EQ(sceneName(), "Title");
}

TEST_F(Lobby, TheDeathMatchStartsWithTheChosenCharacters) {
    levels.availableMultiplayerLevels = {"DeathMatch01"};
    start(false);
    pressPad(2, PadButton::Start);
    pressPad(4, PadButton::Start);
    pushStick(2, 1);
    pushStick(4, -1);
    // Confirming in the opposite order to joining shows that characters go by player and not by
    // the order of the confirms.
    pressPad(4, PadButton::A);
    pressPad(2, PadButton::A);
    ASSERT_EQ(sceneName(), "DeathMatch01");
    world.tick(kDt);
    const PrGameSetup& setup = *world.findObjectOfType<PrGameSetup>();
    EXPECT_EQ(setup.actualPlayerCount, 2);
    // Players 2 and 4 keep slots 1 and 3. The free slots stay null instead of the list closing up,
    // while the count is still 2.
    const std::vector<std::string> expected = {"", "Raider", "", "Ghost"};
    for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const engine::GameObject* character = setup.actualPlayerPrefabs.at(p).get();
        if (expected[p].empty()) {
            EXPECT_EQ(character, nullptr);
            continue;
        }
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->getComponentInChildren<PrTopDownCharInventory>(true)->characterName, expected[p]);
    }
}

}  // namespace
