#pragma once

namespace engine {

// Run-time state that a copy of its owner must not inherit (components are cloned by copy): a copy
// starts from a default value, so the owner's own copy constructor can stay the implicit one.
template <class T>
struct NotCopied {
    T value{};

    NotCopied() = default;
    NotCopied(const NotCopied&) {}
    NotCopied& operator=(const NotCopied&) {
        value = T{};
        return *this;
    }
};

}  // namespace engine
