#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/object.h"

namespace engine {

// Thrown when code uses a reference whose target no longer exists (or never did). The frame loop
// catches it, logs it with the component and object it happened in, and goes on.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// Untyped part of Ref<T>: a counted hold on an object's liveness cell.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* target) { reset(target); }
    RefBase(const RefBase& other) : anchor_(other.anchor_) { retainAnchor(anchor_); }
    RefBase(RefBase&& other) noexcept : anchor_(other.anchor_) { other.anchor_ = nullptr; }
    RefBase& operator=(const RefBase& other) {
        if (this != &other) {
            retainAnchor(other.anchor_);
            releaseAnchorRef(anchor_);
            anchor_ = other.anchor_;
        }
        return *this;
    }
    RefBase& operator=(RefBase&& other) noexcept {
        if (this != &other) {
            releaseAnchorRef(anchor_);
            anchor_ = other.anchor_;
            other.anchor_ = nullptr;
        }
        return *this;
    }
    ~RefBase() { releaseAnchorRef(anchor_); }

    Object* object() const { return anchor_ ? anchor_->target : nullptr; }
    void reset(Object* target = nullptr) {
        Anchor* a = target ? target->anchor() : nullptr;
        retainAnchor(a);
        releaseAnchorRef(anchor_);
        anchor_ = a;
    }
    // True when the reference was set to something, even if that thing is gone now.
    bool wasAssigned() const { return anchor_ != nullptr; }

private:
    Anchor* anchor_ = nullptr;
};

[[noreturn]] void throwMissingReference(const std::type_info& type);

// The only way one object holds another. Reads as empty once its target is destroyed; using it
// then throws MissingReference.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(static_cast<T*>(other.get())) {}

    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }

    T* get() const { return static_cast<T*>(object()); }
    explicit operator bool() const { return object() != nullptr; }
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    T& deref() const {
        T* t = get();
        if (!t) throwMissingReference(typeid(T));
        return *t;
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
};

}  // namespace engine
