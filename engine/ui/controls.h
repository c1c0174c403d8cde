#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/events.h"
#include "engine/ui/graphics.h"

namespace engine {

template <class T> struct TypeBuilder;

// A clickable control. A click is a press and a release by the same pointer, both over this
// button, while it is interactable and enabled on an active object. It works while the time scale
// is 0. A button that is not interactable still takes the pointer (nothing below it is pressed).
class Button : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by the desktop with the colours below
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    UIEvent onClick;

    static void reflect(TypeBuilder<Button>& t);

    void onPointerDown(PointerEventData& data) override;
    void onPointerUp(PointerEventData& data) override;
    void onPointerClick(PointerEventData& data) override;
    void onDisable() override;

    // Held down by a pointer right now.
    bool isPressed() const { return pressedBy_.n != 0; }
    Color currentColor() const;

private:
    // Pointers holding it; a copy (a clone of the button) starts unpressed.
    struct PressCount {
        int n = 0;
        PressCount() = default;
        PressCount(const PressCount&) {}
        PressCount& operator=(const PressCount&) { return *this; }
    };
    PressCount pressedBy_;
};

// Operations bound in content to the pointer events of this object's rect; each is called with the
// PointerEventData (unless the call has a fixed argument). Drag calls go to the object that took
// the press, for every move of that pointer while it is held. It takes all four events of its object
// (none bubbles past it to an ancestor), whether or not calls are bound for them.
class PointerEvents : public Component {
public:
    UIEvent down;
    UIEvent drag;
    UIEvent up;
    UIEvent click;

    static void reflect(TypeBuilder<PointerEvents>& t);

    void onPointerDown(PointerEventData& data) override;
    void onPointerDrag(PointerEventData& data) override;
    void onPointerUp(PointerEventData& data) override;
    void onPointerClick(PointerEventData& data) override;
};

}  // namespace engine
