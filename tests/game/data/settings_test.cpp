/*
 * Covers the settings records and two pieces of logic that work on them. The fixture tests check
 * default values, sharing of loaded records and reading fields from text. The plain tests need no
 * world: they check which list of input names a player receives and which wave follows the last
 * one played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/data/register.h"
#include "game/data/settings.h"
#include "game/data/utils.h"

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { registerDataTypes(); }
    engine::World world;
    engine::Content& content = engine::installContent(world);
};

TEST_F(Settings, FreshPlayerSettingsListTheSeventeenInputsInTheirFixedOrder) {
    const PrPlayerSettings s;
    // Order matters because the names are also read by index: the tests below expect LookY at 3
    // and Mouse ScrollWheel at 16.
    const std::vector<std::string> expected{
        "Horizontal", "Vertical", "LookX", "LookY", "FireTrigger", "Reload", "EquipWeapon", "Sprint", "Aim",
        "ChangeWTrigger", "Roll", "Use", "Crouch", "ChangeWeapon", "Throw", "Fire", "Mouse ScrollWheel"};
    EXPECT_EQ(s.playerCtrlMap, expected);
    EXPECT_EQ(s.playerName, (std::vector<std::string>{"Player 1", "Player 2", "Player 3", "Player 4"}));
    EXPECT_EQ(s.livesPerPlayer, 3);
    EXPECT_EQ(s.TypeSelected, PrPlayerSettings::GameMode::SinglePlayer);
    EXPECT_FLOAT_EQ(s.InactivePickupColor.a, 0.4f);
}

TEST_F(Settings, ShippedRecordsLoadAndAreSharedSoEditsReachLaterReaders) {
    // Keep the reference in the declaration: a copy would take the edits below without changing
    // the shared record, and the address check would fail.
    auto& players = content.asset<PrPlayerSettings>("settings/players");
    auto& levels = content.asset<PrLevelSettings>("settings/levels");
    ASSERT_EQ(players.playersInGame.size(), 4u);

    players.TypeSelected = PrPlayerSettings::GameMode::TowerDefense;
    levels.actualLevel = 2;
    EXPECT_EQ(&content.asset<PrPlayerSettings>("settings/players"), &players);
    EXPECT_EQ(content.asset<PrPlayerSettings>("settings/players").TypeSelected,
              PrPlayerSettings::GameMode::TowerDefense);
    EXPECT_EQ(content.asset<PrLevelSettings>("settings/levels").actualLevel, 2);
}

TEST_F(Settings, ModeNamesAndFlagListsReadFromText) {
    PrPlayerSettings s;
    // The mode is given by its enumerator name, and -1 lives is stored as written rather than
    // raised to zero.
    content.readFieldsFromText(*engine::typeOf<PrPlayerSettings>(), &s, "players",
                               R"({ "TypeSelected": "Survival", "playersInGame": [true, false, true, true],
                                    "livesPerPlayer": -1 })");
    EXPECT_EQ(s.TypeSelected, PrPlayerSettings::GameMode::Survival);
    EXPECT_EQ(s.playersInGame, (BoolList{true, false, true, true}));
    EXPECT_EQ(s.livesPerPlayer, -1);
}

TEST(MultiplayerInputs, PlayerOneGetsTheSettingsOwnList) {
    // Players 0 and 1 both get the settings' list itself, without a number suffix. Writing through
    // the result therefore changes the settings, while the target stays as it was.
    for (int player : {0, 1}) {
        PrPlayerSettings s;
        std::vector<std::string> target(17);
        std::vector<std::string>& names = PrUtils::SetMultiplayerInputs(player, s, target);
        EXPECT_EQ(&names, &s.playerCtrlMap) << player;
        names[0] = "Changed";
        EXPECT_EQ(s.playerCtrlMap[0], "Changed");
        EXPECT_EQ(target[0], "") << "target untouched for player " << player;
    }
}

TEST(MultiplayerInputs, LaterPlayersGetNumberedCopiesInTheTarget) {
    struct Case {
        int player;
        std::size_t targetSize;
    };
    // The targets are exactly large enough, too large and empty. For player 4 the empty one has to
    // grow to at least 17 entries, while for player 3 the entry after the 17 names keeps its old
    // text.
    for (const Case c : {Case{2, 17}, Case{3, 20}, Case{4, 0}}) {
        SCOPED_TRACE(c.player);
        PrPlayerSettings s;
        std::vector<std::string> target(c.targetSize, "old");
        std::vector<std::string>& names = PrUtils::SetMultiplayerInputs(c.player, s, target);
        EXPECT_EQ(&names, &target);
        // Stops the test here if the target did not grow, since index 16 is read below.
        ASSERT_GE(target.size(), 17u);
        const std::string n = std::to_string(c.player);
        EXPECT_EQ(target[0], "Horizontal" + n);
        EXPECT_EQ(target[3], "LookY" + n);
        EXPECT_EQ(target[16], "Mouse ScrollWheel" + n);
        // The numbers go only into the target; the settings keep the plain names.
        EXPECT_EQ(s.playerCtrlMap[0], "Horizontal");
        if (c.targetSize > 17) {
            EXPECT_EQ(target[17], "old");
        }
    }
}

TEST(SurvivalWaves, PlayOnceThenCycleTheLastWaves) {
    struct Case {
        int waves;
        int repeatLastWaves;
        std::vector<int> order;  // wave indices from the first wave on
    };
    // With 5 waves and a repeat of 2, wave 4 is followed by 5 - 2 = 3, then 4, then 3 again. A
    // repeat of 1 stays on wave 4, and a repeat equal to the wave count starts over at 0.
    const Case cases[] = {
        {5, 2, {0, 1, 2, 3, 4, 3, 4, 3, 4, 3}},
        {5, 1, {0, 1, 2, 3, 4, 4, 4, 4}},
        {5, 5, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}},
        {1, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waves << " waves, repeat " << c.repeatLastWaves);
        PrSurvivalWavesSetup setup;
        setup.waves.resize(static_cast<std::size_t>(c.waves));
        setup.repeatLastWaves = c.repeatLastWaves;
        std::vector<int> played;
        // Stands for no wave played yet, so the first call has to give 0.
        int wave = -1;
        // Each result is passed back in as the last wave played, so the sequence depends on
        // nothing but the previous index.
        for (std::size_t i = 0; i < c.order.size(); ++i) played.push_back(wave = setup.nextWaveIndex(wave));
        EXPECT_EQ(played, c.order);
    }
}

}  // namespace
