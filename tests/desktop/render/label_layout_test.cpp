// World labels in a crowd: the nearest are drawn, a label much hidden under nearer ones or under the
// screen HUD is left out, labels that stand apart all show. Boxes here lie on whole grid cells so shares
// are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "desktop/src/label_layout.h"

namespace {

using desktop::LabelBox;
using desktop::LabelLayout;
using engine::Rect;

constexpr Rect kScreen{0, 0, 1280, 720};

std::vector<std::size_t> arranged(const Rect& screen, const std::vector<LabelBox>& labels,
                                  const std::vector<Rect>& taken = {}) {
    LabelLayout layout;
    return layout.arrange(screen, labels, taken);
}

TEST(LabelLayout, LabelsOnOnePlaceKeepTheNearest) {
    const Rect here{100, 100, 64, 16};
    const std::vector<LabelBox> labels{{here, 5}, {here, 2}, {here, 9}};
    EXPECT_EQ(arranged(kScreen, labels), std::vector<std::size_t>{1});
}

TEST(LabelLayout, LabelsThatStandApartAllShowTheFarthestDrawnFirst) {
    // Three dummies' health along the top of the view, and a pickup's name just beside the middle one.
    const std::vector<LabelBox> labels{
        {Rect{460, 680, 64, 16}, 9}, {Rect{620, 680, 64, 16}, 8}, {Rect{780, 680, 64, 16}, 9.5f},
        {Rect{684, 680, 96, 16}, 7},
    };
    EXPECT_EQ(arranged(kScreen, labels), (std::vector<std::size_t>{2, 0, 1, 3}));
}

TEST(LabelLayout, AFartherLabelShowsUnlessMoreThanAFifthOfItIsUnderTheNearerOne) {
    struct Case {
        const char* what;
        Rect screen;
        Rect far;
        bool shown;
        float depth = 20;
    };
    // The nearer label lies at (100, 100), 64 x 16 pixels.
    const Case cases[] = {
        {"on the same place", kScreen, {100, 100, 64, 16}, false},
        {"a quarter to the right: three quarters under", kScreen, {116, 100, 64, 16}, false},
        {"three quarters to the right: a quarter under", kScreen, {148, 100, 64, 16}, false},
        {"seven eighths to the right: an eighth under", kScreen, {156, 100, 64, 16}, true},
        {"taller, a fifth of it under", kScreen, {100, 84, 64, 20}, true},
        {"a quarter of a line lower: a quarter under", kScreen, {100, 88, 64, 16}, false},
        {"longer, just over a fifth of it under", kScreen, {148, 100, 76, 16}, false},
        {"longer still, just under a fifth of it under", kScreen, {148, 100, 84, 16}, true},
        {"touching it at the side", kScreen, {164, 100, 64, 16}, true},
        {"wholly off the left of the screen", kScreen, {-80, 300, 64, 16}, false},
        {"wholly below the screen", kScreen, {600, -40, 64, 16}, false},
        {"reaching into the screen from the right", kScreen, {1260, 300, 64, 16}, true},
        {"without a size", kScreen, {600, 300, 0, 16}, false},
        {"at no depth", kScreen, {600, 300, 64, 16}, false, std::numeric_limits<float>::quiet_NaN()},
        {"farther than any depth", kScreen, {600, 300, 64, 16}, false, std::numeric_limits<float>::infinity()},
        {"in the other player's half of a split screen", Rect{640, 0, 640, 720}, {300, 300, 64, 16}, false},
        {"in this player's half of a split screen", Rect{640, 0, 640, 720}, {700, 300, 64, 16}, true},
    };
    for (const Case& c : cases) {
        const std::vector<LabelBox> labels{{c.far, c.depth}, {Rect{100, 100, 64, 16}, 10}};
        const std::vector<std::size_t> drawn = arranged(c.screen, labels);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0u) == 1, c.shown) << c.what;
    }
}

TEST(LabelLayout, WhatNearerLabelsHideAddsUp) {
    // Each nearer label alone hides less than a fifth of the far one (12 of its 64 columns); both together more.
    const std::vector<LabelBox> labels{
        {Rect{152, 100, 64, 16}, 20}, {Rect{100, 100, 64, 16}, 10}, {Rect{204, 100, 64, 16}, 11}};
    EXPECT_EQ(arranged(kScreen, labels), (std::vector<std::size_t>{2, 1}));
}

TEST(LabelLayout, ALabelMoreThanAFifthUnderTheScreenHudIsLeftOutOneBesideItShows) {
    struct Case {
        const char* what;
        Rect screen;
        Rect label;
        bool shown;
    };
    // A HUD panel in the top left corner, 300 x 208 pixels from (20, 492), and the joystick pad's knob,
    // 92 x 92 from (144, 144).
    const std::vector<Rect> hud{{20, 492, 300, 208}, {144, 144, 92, 92}};
    const Case cases[] = {
        {"on the panel", kScreen, {100, 600, 64, 16}, false},
        {"on the knob", kScreen, {160, 180, 64, 16}, false},
        {"beside the panel", kScreen, {320, 600, 64, 16}, true},
        {"below the panel", kScreen, {100, 476, 64, 16}, true},
        {"an eighth over the panel's edge", kScreen, {312, 600, 64, 16}, true},
        {"a quarter over the panel's edge", kScreen, {304, 600, 64, 16}, false},
        {"in the open", kScreen, {600, 300, 64, 16}, true},
        {"on the panel's place in the other half of a split screen", Rect{640, 0, 640, 720}, {740, 600, 64, 16}, true},
    };
    for (const Case& c : cases) {
        const std::vector<LabelBox> labels{{c.label, 0.5f}};
        EXPECT_EQ(arranged(c.screen, labels, hud).size(), c.shown ? 1u : 0u) << c.what;
    }
}

TEST(LabelLayout, WhatTheHudAndNearerLabelsHideAddsUp) {
    // The far label has 12 of its 64 columns under the HUD and 12 under a nearer label: each alone less
    // than a fifth, both together more. The nearer label stands clear of the HUD and shows.
    const std::vector<LabelBox> labels{{Rect{152, 100, 64, 16}, 20}, {Rect{204, 100, 64, 16}, 10}};
    const std::vector<Rect> hud{{40, 80, 124, 40}};
    EXPECT_EQ(arranged(kScreen, labels, hud), std::vector<std::size_t>{1});
    EXPECT_EQ(arranged(kScreen, labels), (std::vector<std::size_t>{0, 1}));
}

// The share of `box` that the placed boxes cover, counted pixel by pixel.
double coveredShare(const std::vector<std::uint8_t>& pixels, const Rect& box) {
    int covered = 0, all = 0;
    for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(720, static_cast<int>(box.yMax())); ++y) {
        for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(1280, static_cast<int>(box.xMax())); ++x, ++all)
            covered += pixels[static_cast<std::size_t>(y * 1280 + x)];
    }
    return all ? static_cast<double>(covered) / all : 1.0;
}

TEST(LabelLayout, ACrowdKeepsEveryLabelThatNearerOnesLeaveMostlyClear) {
    // Two thousand health labels over one screen, each checked pixel by pixel against the nearer ones drawn.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(-10, 330), row(-4, 182), depth(0, 100000);
    std::vector<LabelBox> labels;
    for (int i = 0; i < 2000; ++i) {
        labels.push_back({Rect{static_cast<float>(column(random) * 4), static_cast<float>(row(random) * 4), 64, 16},
                          static_cast<float>(depth(random)) / 1000});
    }
    LabelLayout layout;
    const std::vector<std::size_t> drawn = layout.arrange(kScreen, labels);
    EXPECT_EQ(layout.arrange(kScreen, labels), drawn) << "a second frame of the same crowd differs";
    EXPECT_GT(drawn.size(), 100u);
    EXPECT_LT(drawn.size(), 1000u);

    std::vector<bool> shown(labels.size(), false);
    for (std::size_t i : drawn) shown[i] = true;
    for (std::size_t k = 1; k < drawn.size(); ++k)
        EXPECT_GE(labels[drawn[k - 1]].depth, labels[drawn[k]].depth) << "a nearer label drawn under a farther one";

    std::vector<std::size_t> nearestFirst(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) nearestFirst[i] = i;
    std::stable_sort(nearestFirst.begin(), nearestFirst.end(),
                     [&labels](std::size_t a, std::size_t b) { return labels[a].depth < labels[b].depth; });
    std::vector<std::uint8_t> pixels(1280 * 720, 0);
    for (std::size_t i : nearestFirst) {
        const Rect& box = labels[i].box;
        const bool onScreen = box.overlaps(kScreen);
        EXPECT_EQ(shown[i], onScreen && coveredShare(pixels, box) <= LabelLayout::kMaxCoveredShare) << "label " << i;
        if (!shown[i]) continue;
        for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(720, static_cast<int>(box.yMax())); ++y)
            std::fill_n(&pixels[static_cast<std::size_t>(y * 1280 + std::max(0, static_cast<int>(box.x)))],
                        std::min(1280, static_cast<int>(box.xMax())) - std::max(0, static_cast<int>(box.x)), 1);
    }
}

}  // namespace
