// The kept shadow map holds the casters that stand still, and is drawn again when one of them moves or
// goes, when the sun's view moves, or when enough casters have come to rest outside it.
#include "desktop/src/shadow_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace desktop {
namespace {

using Role = ShadowKeeper::Role;
using engine::Matrix4x4;
using engine::Vector3;

int a, b, c;  // their addresses stand for renderers
const ShadowKeeper::Key kA{&a, nullptr}, kB{&b, nullptr}, kC{&c, nullptr};

Matrix4x4 at(float x) { return Matrix4x4::translate(Vector3{x, 0, 0}); }

struct Frame {
    std::vector<Role> roles;
    bool redrawn = false;
};

// One frame seen by the sun through `view`, with the casters at their places.
Frame frame(ShadowKeeper& keeper, const std::vector<std::pair<ShadowKeeper::Key, Matrix4x4>>& casters,
            const Matrix4x4& view = Matrix4x4::identity()) {
    Frame f;
    keeper.begin(view);
    for (const auto& [key, placed] : casters) f.roles.push_back(keeper.note(key, placed));
    f.redrawn = keeper.finish();
    return f;
}

// Two casters stood still long enough to be in the kept map.
ShadowKeeper settled() {
    ShadowKeeper keeper;
    for (long i = 0; i <= ShadowKeeper::kStillFrames; ++i) frame(keeper, {{kA, at(0)}, {kB, at(1)}});
    return keeper;
}

TEST(ShadowKeeper, CastersThatStandStillGoIntoTheKeptMapAndCostNothingAfter) {
    ShadowKeeper keeper;
    const Frame first = frame(keeper, {{kA, at(0)}, {kB, at(1)}});
    EXPECT_TRUE(first.redrawn) << "a new keeper has no map yet";
    EXPECT_EQ(first.roles, (std::vector<Role>{Role::Moving, Role::Moving}));
    Frame f;
    for (long i = 1; i < ShadowKeeper::kStillFrames; ++i) {
        f = frame(keeper, {{kA, at(0)}, {kB, at(1)}});
        EXPECT_FALSE(f.redrawn) << "frame " << i;
    }
    EXPECT_EQ(f.roles, (std::vector<Role>{Role::Moving, Role::Moving})) << "not still for long enough yet";
    f = frame(keeper, {{kA, at(0)}, {kB, at(1)}});
    EXPECT_EQ(f.roles, (std::vector<Role>{Role::Settling, Role::Settling}));
    EXPECT_TRUE(f.redrawn) << "none of the still casters is in the map";
    for (int i = 0; i < 3 * ShadowKeeper::kRedrawGap; ++i) {
        f = frame(keeper, {{kA, at(0)}, {kB, at(1)}});
        ASSERT_FALSE(f.redrawn) << "frame " << i << " after the casters were kept";
        ASSERT_EQ(f.roles, (std::vector<Role>{Role::Kept, Role::Kept}));
    }
}

TEST(ShadowKeeper, TheMapIsDrawnAgainWhenWhatItHoldsChanges) {
    struct Case {
        const char* change;
        std::vector<std::pair<ShadowKeeper::Key, Matrix4x4>> casters;
        Matrix4x4 view;
        std::vector<Role> roles;
    };
    const Matrix4x4 still = Matrix4x4::identity();
    const std::vector<Case> cases = {
        {"a kept caster moves", {{kA, at(0.01f)}, {kB, at(1)}}, still, {Role::Moving, Role::Kept}},
        {"a kept caster is gone", {{kB, at(1)}}, still, {Role::Kept}},
        {"the sun's view moves", {{kA, at(0)}, {kB, at(1)}}, at(2), {Role::Kept, Role::Kept}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        ShadowKeeper keeper = settled();
        const Frame f = frame(keeper, k.casters, k.view);
        EXPECT_EQ(f.roles, k.roles);
        EXPECT_TRUE(f.redrawn);
        // Drawn again, the map holds what stayed still; the moved caster is drawn each frame until it rests.
        const Frame next = frame(keeper, k.casters, k.view);
        EXPECT_FALSE(next.redrawn);
        EXPECT_EQ(next.roles.back(), Role::Kept);
    }
    ShadowKeeper keeper = settled();
    const Frame f = frame(keeper, {{kA, at(0)}, {kB, at(1)}, {kC, at(2)}});
    EXPECT_FALSE(f.redrawn) << "a caster that comes along leaves the kept ones where they are";
    EXPECT_EQ(f.roles, (std::vector<Role>{Role::Kept, Role::Kept, Role::Moving}));
}

TEST(ShadowKeeper, ACasterComingToRestAmongManyKeptOnesWaitsForTheNextDrawing) {
    ShadowKeeper keeper = settled();
    long sinceDrawn = 0;
    Frame f;
    // The third caster settles while two are kept: drawn each frame until the gap since the last drawing has passed.
    do {
        f = frame(keeper, {{kA, at(0)}, {kB, at(1)}, {kC, at(2)}});
        ++sinceDrawn;
        if (!f.redrawn) {
            EXPECT_NE(f.roles.back(), Role::Kept);
        }
    } while (!f.redrawn && sinceDrawn < 10 * ShadowKeeper::kRedrawGap);
    EXPECT_TRUE(f.redrawn);
    EXPECT_EQ(f.roles.back(), Role::Settling);
    EXPECT_GE(sinceDrawn, ShadowKeeper::kRedrawGap - 1);
    EXPECT_EQ(frame(keeper, {{kA, at(0)}, {kB, at(1)}, {kC, at(2)}}).roles, (std::vector<Role>{Role::Kept, Role::Kept, Role::Kept}));
}

}  // namespace
}  // namespace desktop
