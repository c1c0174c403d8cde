#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/rect.h"

namespace desktop {

// A world label as the camera shows it.
struct LabelBox {
    engine::Rect box;  // on the screen, in pixels
    float depth = 0;   // distance from the camera
};

// Which labels of a crowd are drawn so that those drawn can be read: the nearest are placed first,
// and a label whose box would lie more than a little under labels already placed, or under what the
// screen shows over the world (the HUD), is left out. Placed boxes fill a coarse grid of cells over the
// screen, so each label costs a pass over its own cells, not a test against every other label.
class LabelLayout {
public:
    static constexpr float kCellPixels = 4;
    // A label with more than this share of its box under labels already placed is left out: past a
    // fifth, whole characters run under the nearer label and both read as one smudge.
    static constexpr float kMaxCoveredShare = 0.2f;

    // Indices into `labels` of those to draw on `screen` (the camera's pixel rect), the farthest
    // first so that nearer ones are drawn over them. `taken` are screen rects drawn over the labels,
    // which count as placed before any label. Labels wholly off the screen, or without a size or a
    // finite depth, are left out.
    const std::vector<std::size_t>& arrange(const engine::Rect& screen, const std::vector<LabelBox>& labels,
                                            const std::vector<engine::Rect>& taken = {});

private:
    // The cells whose centres a box holds, within the grid: columns [x0, x1), rows [y0, y1).
    struct Cells {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
    };
    Cells cellsOf(const engine::Rect& box) const;
    int takenWithin(const Cells& cells) const;
    void take(const Cells& cells);

    engine::Rect screen_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::uint8_t> taken_;
    std::vector<std::pair<float, std::size_t>> nearestFirst_;  // depth and index
    std::vector<std::size_t> drawn_;
};

}  // namespace desktop
