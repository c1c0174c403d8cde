#pragma once

#include "engine/math/rect.h"

// The part of the screen (x, y, width, height in screen fractions, origin lower left) that player
// slot `slot` plays in when `playerCount` players share the screen split: halves for two, a centred
// upper half and two lower quarters for three, quarters for four. False for one player or a slot
// beyond the count.
inline bool splitScreenPart(int playerCount, int slot, engine::Rect& part) {
    static const engine::Rect kTwo[] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}};
    static const engine::Rect kThree[] = {{0.25f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    static const engine::Rect kFour[] = {
        {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    if (slot < 0 || slot >= playerCount) return false;
    switch (playerCount) {
        case 2: part = kTwo[slot]; return true;
        case 3: part = kThree[slot]; return true;
        case 4: part = kFour[slot]; return true;
        default: return false;
    }
}
