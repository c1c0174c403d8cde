#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <unordered_map>

#include "engine/math/matrix4x4.h"

namespace desktop {

// Which shadow casters have stood still long enough to be drawn once into a kept shadow map, and when
// that map must be drawn again. Walls, props and a standing crowd then cost the sun's pass nothing
// from frame to frame; what moves, and what came to rest after the map was drawn, is drawn each frame
// over a copy of it.
//
// Each frame: begin() with the sun's view, note() every caster piece the pass finds, then finish(),
// which says whether the kept map is to be drawn again now from this frame's still casters.
class ShadowKeeper {
public:
    enum class Role {
        Kept,      // in the kept map: not drawn again
        Settling,  // still, but not yet in the kept map: drawn each frame until the map is drawn again
        Moving,    // drawn each frame
    };
    // A caster piece: the renderer and the piece of its mesh.
    struct Key {
        const void* owner = nullptr;
        const void* piece = nullptr;
        bool operator==(const Key&) const = default;
    };

    // Frames a caster must keep its place to count as still.
    static constexpr long kStillFrames = 10;
    // Frames at least between two drawings of the map for casters that came to rest; sooner when most
    // of the still casters are not in it yet.
    static constexpr long kRedrawGap = 30;

    void begin(const engine::Matrix4x4& sunView);
    Role note(const Key& caster, const engine::Matrix4x4& placed);
    // True when the kept map is to be drawn again now, from this frame's Kept and Settling casters.
    bool finish();

private:
    struct Caster {
        std::array<float, 16> placed{};
        long seen = 0;
        long stillSince = 0;
        bool kept = false;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.owner) * 31 + std::hash<const void*>()(k.piece);
        }
    };

    std::unordered_map<Key, Caster, KeyHash> casters_;
    std::array<float, 16> sunView_{};
    long frame_ = 0;
    long drawnAt_ = 0;
    bool valid_ = false;  // the kept map holds exactly the casters marked kept, where they stand
    int kept_ = 0, settling_ = 0;  // this frame's
};

}  // namespace desktop
