// Which player a plugged-in game pad plays.
#include <gtest/gtest.h>

#include "desktop/src/pad_slots.h"

namespace {

// Player 1 is handed out last: pad 13 gets it only once 2, 3 and 4 are taken. A 0 means no player.
TEST(PadSlots, PadsTakeTheFreePlayersAfterTheKeyboardsThenShareTheFirst) {
    desktop::PadSlots slots;
    EXPECT_EQ(slots.attach(10), 2);
    EXPECT_EQ(slots.attach(11), 3);
    EXPECT_EQ(slots.attach(12), 4);
    EXPECT_EQ(slots.attach(13), 1);
    EXPECT_EQ(slots.attach(14), 0) << "no player is left";
    EXPECT_EQ(slots.padOf(12), 4);
    EXPECT_EQ(slots.padOf(14), 0);
}

// After pad 10 leaves, pad 20 gets player 2, and pad 21 then gets 4 because pad 11 still holds 3.
TEST(PadSlots, AnUnpluggedPadFreesItsPlayerForTheNextAndAPadIsCountedOnce) {
    desktop::PadSlots slots;
    slots.attach(10);
    slots.attach(11);
    EXPECT_EQ(slots.attach(10), 2) << "announced twice, one player";
    EXPECT_EQ(slots.detach(10), 2);
    EXPECT_EQ(slots.detach(10), 0);
    EXPECT_EQ(slots.padOf(10), 0);
    EXPECT_EQ(slots.attach(20), 2);
    EXPECT_EQ(slots.attach(21), 4);
}

}  // namespace
