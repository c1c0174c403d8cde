/*
 * Manages the counted liveness cells that let references notice when their object is gone.
 */
#include "engine/core/object.h"

#include "engine/core/ref.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

void retainAnchor(Anchor* a) {
    if (a) ++a->refs;
}

void releaseAnchorRef(Anchor* a) {
    if (a && --a->refs == 0) delete a;
}

Object::~Object() { releaseAnchor(); }

Anchor* Object::anchor() {
    if (destroyed_) return nullptr;
    if (!anchor_) {
        // The count starts at 1 for the object's own hold. With one Ref it is 2; destruction
        // empties target and leaves 1, and the last Ref to go frees the cell.
        anchor_ = new Anchor{this, 1};
    }
    return anchor_;
}

void Object::releaseAnchor() {
    destroyed_ = true;
    if (anchor_) {
        anchor_->target = nullptr;
        releaseAnchorRef(anchor_);
        anchor_ = nullptr;
    }
}

[[noreturn]] void throwMissingReference(const std::type_info& type) {
    int status = 0;
    // The demangled text is allocated with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    throw MissingReference(std::string("The ") + (status == 0 ? name.get() : type.name()) +
                           " reference is empty: the object does not exist or was destroyed");
}

}  // namespace engine
