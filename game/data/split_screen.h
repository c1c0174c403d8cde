#pragma once

#include "engine/core/transform.h"
#include "engine/math/rect.h"
#include "engine/ui/layout.h"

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

// Moves an element of a full-screen canvas into `part`: its anchors to the same places of the part,
// its offset from them and its size scaled by `scale`.
inline void fitIntoPart(engine::RectTransform& rect, const engine::Rect& part, float scale) {
    const auto into = [&part](engine::Vector2 a) {
        return engine::Vector2{part.x + a.x * part.width, part.y + a.y * part.height};
    };
    rect.anchorMin = into(rect.anchorMin);
    rect.anchorMax = into(rect.anchorMax);
    engine::Transform& t = rect.transform();
    t.setLocalPosition(t.localPosition() * scale);
    t.setLocalScale(t.localScale() * scale);
}
