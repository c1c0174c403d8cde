#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>

#include "engine/core/reflect.h"

// A list of flags that content files can fill. std::vector<bool> packs its entries into bits and
// cannot hand out a bool&, which field reflection needs, so the flags live in a deque instead.
class BoolList {
public:
    BoolList() = default;
    BoolList(std::initializer_list<bool> flags) : flags_(flags) {}
    explicit BoolList(std::size_t count, bool value = false) : flags_(count, value) {}

    std::size_t size() const { return flags_.size(); }
    bool empty() const { return flags_.empty(); }
    void resize(std::size_t count) { flags_.resize(count); }
    void assign(std::size_t count, bool value) { flags_.assign(count, value); }
    void push_back(bool value) { flags_.push_back(value); }
    bool& operator[](std::size_t i) { return flags_[i]; }
    bool operator[](std::size_t i) const { return flags_[i]; }
    bool& at(std::size_t i) { return flags_.at(i); }
    bool at(std::size_t i) const { return flags_.at(i); }
    auto begin() { return flags_.begin(); }
    auto end() { return flags_.end(); }
    auto begin() const { return flags_.begin(); }
    auto end() const { return flags_.end(); }

    friend bool operator==(const BoolList& a, const BoolList& b) { return a.flags_ == b.flags_; }

private:
    std::deque<bool> flags_;
};

// Content reads and writes a BoolList like any other list of booleans.
template <>
struct engine::IsVector<BoolList> : std::true_type {
    using Element = bool;
};
