#include "desktop/src/label_layout.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

// The cells [first, last) along one axis of `count` cells whose centres lie in [from, to), given in
// cells from the grid's edge; a box thinner than a cell still takes the one under its middle.
void span(float from, float to, int count, int& first, int& last) {
    const auto cell = [count](float v) { return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(count) + 1)); };
    first = cell(std::ceil(from - 0.5f));
    last = cell(std::ceil(to - 0.5f));
    if (last <= first) {
        first = cell(std::floor((from + to) * 0.5f));
        last = first + 1;
    }
    first = std::max(first, 0);
    last = std::min(last, count);
}

}  // namespace

LabelLayout::Cells LabelLayout::cellsOf(const engine::Rect& box) const {
    Cells cells;
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) || !std::isfinite(box.height) ||
        box.width <= 0 || box.height <= 0)
        return cells;
    span((box.x - screen_.x) / kCellPixels, (box.xMax() - screen_.x) / kCellPixels, columns_, cells.x0, cells.x1);
    span((box.y - screen_.y) / kCellPixels, (box.yMax() - screen_.y) / kCellPixels, rows_, cells.y0, cells.y1);
    return cells;
}

int LabelLayout::takenWithin(const Cells& cells) const {
    int covered = 0;
    for (int y = cells.y0; y < cells.y1; ++y) {
        const std::uint8_t* row = &taken_[static_cast<std::size_t>(y * columns_)];
        for (int x = cells.x0; x < cells.x1; ++x) covered += row[x];
    }
    return covered;
}

void LabelLayout::take(const Cells& cells) {
    for (int y = cells.y0; y < cells.y1; ++y)
        std::fill_n(&taken_[static_cast<std::size_t>(y * columns_ + cells.x0)], cells.x1 - cells.x0, std::uint8_t{1});
}

const std::vector<std::size_t>& LabelLayout::arrange(const engine::Rect& screen, const std::vector<LabelBox>& labels,
                                                     const std::vector<engine::Rect>& taken) {
    screen_ = screen;
    columns_ = std::max(0, static_cast<int>(std::ceil(screen.width / kCellPixels)));
    rows_ = std::max(0, static_cast<int>(std::ceil(screen.height / kCellPixels)));
    taken_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
    for (const engine::Rect& rect : taken) {
        const Cells cells = cellsOf(rect);
        if (!cells.empty()) take(cells);
    }

    // By depth, then by the order they came in, so that labels at one depth keep their places frame after
    // frame. A label at no depth that can be ordered is left out.
    nearestFirst_.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (std::isfinite(labels[i].depth)) nearestFirst_.push_back({labels[i].depth, i});
    }
    std::sort(nearestFirst_.begin(), nearestFirst_.end());

    drawn_.clear();
    for (const auto& entry : nearestFirst_) {
        const Cells cells = cellsOf(labels[entry.second].box);
        if (cells.empty()) continue;
        const int all = (cells.x1 - cells.x0) * (cells.y1 - cells.y0);
        if (static_cast<float>(takenWithin(cells)) > kMaxCoveredShare * static_cast<float>(all)) continue;
        take(cells);
        drawn_.push_back(entry.second);
    }
    std::reverse(drawn_.begin(), drawn_.end());
    return drawn_;
}

}  // namespace desktop
