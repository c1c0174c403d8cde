/*
 * Tracks where each shadow caster stood and for how long, to decide when the kept shadow map is
 * out of date. A changed sun view, or a kept caster that moves or goes unseen, clears valid_.
 * finish() then asks for a redraw and marks the still casters as kept.
 */
#include "desktop/src/shadow_keeper.h"

#include <algorithm>
#include <iterator>

namespace desktop {

namespace {
std::array<float, 16> entries(const engine::Matrix4x4& m) {
    std::array<float, 16> out{};
    std::copy(std::begin(m.m), std::end(m.m), out.begin());
    return out;
}
}  // namespace

void ShadowKeeper::begin(const engine::Matrix4x4& sunView) {
    ++frame_;
    kept_ = settling_ = 0;
    const std::array<float, 16> view = entries(sunView);
    if (view != sunView_) valid_ = false;
    sunView_ = view;
}

ShadowKeeper::Role ShadowKeeper::note(const Key& caster, const engine::Matrix4x4& placed) {
    const std::array<float, 16> at = entries(placed);
    auto [it, fresh] = casters_.try_emplace(caster);
    Caster& c = it->second;
    if (fresh || c.placed != at) {
        c.placed = at;
        c.stillSince = frame_;
        if (c.kept) valid_ = false;  // its old shadow is in the map
        c.kept = false;
    }
    c.seen = frame_;
    // Placed anew at frame 100, a caster is Moving through 109 and still from 110.
    if (frame_ - c.stillSince < kStillFrames) return Role::Moving;
    if (c.kept) {
        ++kept_;
        return Role::Kept;
    }
    ++settling_;
    return Role::Settling;
}

bool ShadowKeeper::finish() {
    for (auto it = casters_.begin(); it != casters_.end();) {
        if (it->second.seen == frame_) {
            ++it;
            continue;
        }
        if (it->second.kept) valid_ = false;  // gone, or no longer casting: its shadow is in the map
        it = casters_.erase(it);
    }
    // An invalid map is redrawn at once. Otherwise 3 settling casters against 50 kept wait out the
    // gap, while 3 against 2 do not.
    const bool redraw = !valid_ || (settling_ > 0 && (frame_ - drawnAt_ >= kRedrawGap || settling_ >= kept_));
    if (!redraw) return false;
    for (auto& [key, c] : casters_) c.kept = frame_ - c.stillSince >= kStillFrames;
    valid_ = true;
    drawnAt_ = frame_;
    return true;
}

}  // namespace desktop
