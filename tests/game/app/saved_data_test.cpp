// The saved player data keys and their helpers.
#include <set>

#include <gtest/gtest.h>

#include "engine/platform/platform_services.h"
#include "game/app/saved_data.h"

namespace {

namespace SavedData = Zorvin::SavedData;

// Pins the keys that saved progress is stored under and the helpers that read and write them.
// Tests that need saved values build their own in-memory store, so nothing carries over from one
// to the next. Literal key names and raw integers are used beside the helper calls, so a renamed
// key or a changed stored value fails here even if the helpers still agree with each other.
TEST(SavedData, KeysAreTheStoredNames) {
    EXPECT_STREQ(SavedData::LocalData_Gold, "LocalData_Gold");
    EXPECT_STREQ(SavedData::LocalData_Mode, "LocalData_Mode");
    EXPECT_STREQ(SavedData::LocalData_WeaponID, "LocalData_WeaponID");
    EXPECT_STREQ(SavedData::IsAgree, "IsAgree");
    EXPECT_EQ(SavedData::roleKey(2), "LocalData_Role2");
    EXPECT_EQ(SavedData::roleKey(10), "LocalData_Role10");
    EXPECT_EQ(SavedData::weaponKey(8), "LocalData_Weapon8");
}

TEST(SavedData, UnlocksArePresenceWhateverTheValue) {
    engine::MemoryStore store;
    // Index 0 counts as unlocked on an empty store, without a key; the last check of this test
    // shows that unlocking others does not write one for it either.
    EXPECT_TRUE(SavedData::isRoleUnlocked(store, 0));
    EXPECT_TRUE(SavedData::isWeaponUnlocked(store, 0));
    EXPECT_FALSE(SavedData::isRoleUnlocked(store, 2));
    store.setInt("LocalData_Role2", 77);
    EXPECT_TRUE(SavedData::isRoleUnlocked(store, 2));
    // Role 2 and weapon 2 have separate keys, so unlocking one must leave the other locked.
    EXPECT_FALSE(SavedData::isWeaponUnlocked(store, 2));
    SavedData::unlockWeapon(store, 3);
    EXPECT_TRUE(store.hasKey("LocalData_Weapon3"));
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store.getInt("LocalData_Weapon3", -1), 0);
    SavedData::unlockRole(store, 1);
    EXPECT_EQ(store.getInt("LocalData_Role1", -1), 0);
    EXPECT_FALSE(store.hasKey("LocalData_Role0"));
}

TEST(SavedData, GoldIsReadAddedAndWritten) {
    engine::MemoryStore store;
    engine::Log log;
    // Adding 0 to an empty store still writes the key.
    EXPECT_EQ(SavedData::addGold(store, 0, log), 0);
    EXPECT_TRUE(store.hasKey("LocalData_Gold"));
    store.setInt("LocalData_Gold", 37);
    EXPECT_EQ(SavedData::addGold(store, 45, log), 82);
    EXPECT_EQ(SavedData::addGold(store, 45, log), 127);
    EXPECT_EQ(store.getInt("LocalData_Gold"), 127);
    store.setInt("LocalData_Gold", 2147483600);
    // The plain sum would be 2147483695, 48 above the largest 32-bit int, so the balance stops at
    // the maximum instead of wrapping negative. Reaching the cap logs nothing.
    EXPECT_EQ(SavedData::addGold(store, 95, log), 2147483647);
    EXPECT_TRUE(log.entries().empty());
}

TEST(SavedData, OutOfRangeModeAndGoldAreLoggedAndReadAsSafeDefaults) {
    struct Case {
        int mode, gold;
        SavedData::PlayMode playMode;
        int goldRead;
        const char* logged;  // nullptr: nothing is logged
    };
    const Case cases[] = {
        {0, 0, SavedData::Normal, 0, nullptr},
        {1, 150, SavedData::UnlimitedGold, 150, nullptr},
        {2, 2147483647, SavedData::UnlimitedAmmo, 2147483647, nullptr},
        {7, 10, SavedData::Normal, 10, "LocalData_Mode holds 7, not a play mode (0, 1 or 2): the normal mode is played"},
        {-1, 10, SavedData::Normal, 10, "LocalData_Mode holds -1, not a play mode (0, 1 or 2): the normal mode is played"},
        {0, -5, SavedData::Normal, 0, "LocalData_Gold holds -5, below 0: read as 0"},
    };
    for (const Case& c : cases) {
        // A fresh store and log for each row keep the count of logged entries to that row's own
        // warnings.
        engine::MemoryStore store;
        engine::Log log;
        store.setInt("LocalData_Mode", c.mode);
        store.setInt("LocalData_Gold", c.gold);
        EXPECT_EQ(SavedData::playMode(store, log), c.playMode) << c.mode;
        EXPECT_EQ(SavedData::gold(store, log), c.goldRead) << c.gold;
        // This must stop the test on a mismatch, because entry 0 is read right after it.
        ASSERT_EQ(log.entries().size(), c.logged ? 1u : 0u) << c.mode << " " << c.gold;
        if (c.logged) {
            EXPECT_EQ(log.entries()[0].text, c.logged);
            EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
        }
    }
    engine::MemoryStore store;
    engine::Log log;
    store.setInt("LocalData_Gold", -5);
    // Adding to the stored value would give -5 + 45 = 40; the negative balance is first read as 0,
    // so the result is 45.
    EXPECT_EQ(SavedData::addGold(store, 45, log), 45) << "a reward on a negative balance starts from 0";
    EXPECT_EQ(store.getInt("LocalData_Gold"), 45);
}

TEST(SavedData, LevelRewardsAreFiveTimesFourToNineteen) {
    engine::Random random(7);
    std::set<int> seen;
    // The 16 possible rewards run from 20 to 95. With 2000 draws, missing one of them by chance is
    // practically impossible, so set equality checks both the range and the step of 5.
    for (int i = 0; i < 2000; ++i) seen.insert(SavedData::levelReward(random));
    std::set<int> all;
    for (int n = 4; n <= 19; ++n) all.insert(5 * n);
    EXPECT_EQ(seen, all);
}

TEST(SavedData, StartingWeaponAndConsentReadPresence) {
    engine::MemoryStore store;
    EXPECT_EQ(SavedData::startingWeapon(store), 0);
    store.setInt("LocalData_WeaponID", 5);
    // Weapon 5 is returned although no unlock key for it was stored: the helper does not check the
    // unlock.
    EXPECT_EQ(SavedData::startingWeapon(store), 5);
    EXPECT_FALSE(SavedData::hasAgreed(store));
    store.setInt("IsAgree", 0);
    // A stored 0 still counts as consent.
    EXPECT_TRUE(SavedData::hasAgreed(store));
    SavedData::saveAgreement(store);
    EXPECT_EQ(store.getInt("IsAgree"), 1);
}

TEST(SavedData, TheWorldsStoreIsThePlatformsStore) {
    engine::World world;
    auto owned = std::make_unique<engine::MemoryStore>();
    // The raw pointer is taken before the move, which leaves the unique pointer empty; it serves
    // to compare identity afterwards.
    engine::MemoryStore* store = owned.get();
    engine::platformServices(world).setStore(std::move(owned));
    EXPECT_EQ(&SavedData::store(world), store);
    // These numbers are what LocalData_Mode holds, so renumbering them would change the meaning of
    // existing saves.
    EXPECT_EQ(SavedData::Normal, 0);
    EXPECT_EQ(SavedData::UnlimitedGold, 1);
    EXPECT_EQ(SavedData::UnlimitedAmmo, 2);
}

}  // namespace
