#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"
#include "engine/math/vector2.h"

namespace engine {

class Component;
class GameObject;
template <class T> struct TypeBuilder;

// What UI pointer handlers receive. One lives per pointer from its press to its release; bound
// operations take it as `PointerEventData*`. Positions are screen pixels, origin lower left.
struct PointerEventData : Object {
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where it went down
    int button = 0;         // mouse button; 0 for touches
    bool dragging = false;  // it moved while pressed
    Ref<GameObject> pressed;  // the object that took the press
    Ref<GameObject> hovered;  // the topmost raycast target under the pointer at this event
};

// The fixed argument of a call bound in content. With None the call passes on what the event
// carries: nothing for a click, the PointerEventData for pointer events.
enum class CallArgument { None, Int, Float, Bool, String, Object, Component };

// An operation called by name on a component, as a scene file binds it:
//   { "target": {"ref": "player", "component": "PrPlayerController"}, "operation": "ChangeToWeapon",
//     "argument": "Int", "intValue": 2 }
// The target must name its component type.
struct BoundCall {
    Ref<Component> target;
    std::string operation;
    CallArgument argument = CallArgument::None;
    int intValue = 0;
    float floatValue = 0;
    bool boolValue = false;
    std::string stringValue;
    Ref<GameObject> objectValue;
    Ref<Component> componentValue;

    static void reflect(TypeBuilder<BoundCall>& t);
    // Called on behalf of `owner` (the button or trigger); a call whose target is gone logs an
    // error naming the owner and does nothing.
    void invoke(const Component& owner, const Value& eventArgument) const;
};

// The listeners of one UI event: calls bound in content ("persistent": copied with their component,
// references remapped in clones) and callbacks added by code, which a copy never inherits.
class UIEvent {
public:
    using Callback = std::function<void()>;

    UIEvent() = default;
    UIEvent(const UIEvent& other) : calls(other.calls) {}
    UIEvent& operator=(const UIEvent& other) {
        calls = other.calls;
        return *this;
    }

    std::vector<BoundCall> calls;

    // Returns an id for removeListener.
    int addListener(Callback callback);
    bool removeListener(int id);
    // Removes the code callbacks; the bound calls stay.
    void removeAllListeners() { callbacks_.clear(); }
    int listenerCount() const { return static_cast<int>(callbacks_.size()); }

    // Bound calls first, then callbacks in the order added. Listeners added or removed meanwhile
    // take effect from the next invocation. A listener that throws is logged against `owner` and
    // the others still run.
    void invoke(const Component& owner, const Value& eventArgument = {}) const;

    static void reflect(TypeBuilder<UIEvent>& t);

private:
    std::vector<std::pair<int, Callback>> callbacks_;
    int nextId_ = 1;
};

}  // namespace engine
