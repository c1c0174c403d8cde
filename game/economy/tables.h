#pragma once

#include <array>
#include <cstddef>

// The base-defence level tables: ten rows, row r describing level r + 1.
namespace economy {

template <std::size_t Columns>
using LevelTable = std::array<std::array<int, Columns>, 10>;

// Enemy levels: hit points, enemy time in seconds, melee damage. Row r governs the step from level r
// to r + 1; row 0 is never read. Rows 3 and 8 keep their odd hit points and damage on purpose.
inline constexpr LevelTable<3> enemylist{{{3000, 60, 10},
                                          {6000, 120, 20},
                                          {12000, 180, 40},
                                          {240, 240, 80},
                                          {48000, 300, 160},
                                          {96000, 360, 320},
                                          {192000, 420, 640},
                                          {384000, 480, 1280},
                                          {768000, 540, 3560},
                                          {1536000, 600, 5120}}};

// Turrets: unread 1, attack, gold price, oil price, range code.
inline constexpr LevelTable<5> bullit1{{{1, 6, 10, 0, 2},
                                        {1, 10, 20, 0, 2},
                                        {1, 20, 40, 0, 3},
                                        {1, 40, 90, 0, 3},
                                        {1, 90, 190, 10, 4},
                                        {1, 190, 380, 20, 4},
                                        {1, 380, 760, 40, 4},
                                        {1, 720, 1520, 80, 4},
                                        {1, 1440, 3040, 160, 4},
                                        {1, 2880, 6080, 320, 4}}};

// Gold and oil producers: unread 1, gold price, oil price, output per second.
inline constexpr LevelTable<4> bullit2{{{1, 20, 0, 2},
                                        {1, 40, 0, 4},
                                        {1, 60, 0, 6},
                                        {1, 120, 0, 10},
                                        {1, 240, 0, 20},
                                        {1, 480, 10, 40},
                                        {1, 960, 20, 80},
                                        {1, 1920, 40, 160},
                                        {1, 3840, 80, 320},
                                        {1, 7680, 160, 640}}};

// Doors: gold price, oil price, hit points.
inline constexpr LevelTable<3> doorlist{{{10, 0, 50},
                                         {20, 0, 100},
                                         {40, 0, 200},
                                         {90, 0, 300},
                                         {190, 10, 370},
                                         {380, 20, 610},
                                         {760, 40, 960},
                                         {1520, 80, 1200},
                                         {3040, 160, 1510},
                                         {6080, 320, 1800}}};

inline constexpr int kMaxLevel = 10;

// The row of `level` (1 to 10), or nullptr for a level outside the table.
template <std::size_t Columns>
constexpr const std::array<int, Columns>* levelRow(const LevelTable<Columns>& table, int level) {
    if (level < 1 || level > kMaxLevel) return nullptr;
    return &table[static_cast<std::size_t>(level - 1)];
}

}  // namespace economy
