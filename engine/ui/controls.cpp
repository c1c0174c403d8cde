/*
 * Turns pointer events into button state and event calls. Button counts the pointers holding it,
 * and that count together with interactable selects its colour. PointerEvents keeps no press state
 * and hands each event, with its data as argument, to the matching UIEvent.
 */
#include "engine/ui/controls.h"

#include "engine/core/reflect.h"

namespace engine {

void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("normalColor", &Button::normalColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.field("onClick", &Button::onClick);
}

void Button::onPointerDown(PointerEventData&) {
    if (interactable) ++pressedBy_.n;
}

void Button::onPointerUp(PointerEventData&) {
    // A press made while not interactable wasn't counted, so its release must not push the count
    // below zero: isPressed() would read -1 as held.
    if (pressedBy_.n > 0) --pressedBy_.n;
}

void Button::onPointerClick(PointerEventData&) {
    // Tested at the click itself, as the button may have been switched off since the press.
    if (interactable && isActiveAndEnabled()) onClick.invoke(*this);
}

void Button::onDisable() { pressedBy_.n = 0; }

Color Button::currentColor() const {
    if (!interactable) return disabledColor;
    return isPressed() ? pressedColor : normalColor;
}

void PointerEvents::reflect(TypeBuilder<PointerEvents>& t) {
    t.field("down", &PointerEvents::down);
    t.field("drag", &PointerEvents::drag);
    t.field("up", &PointerEvents::up);
    t.field("click", &PointerEvents::click);
}

void PointerEvents::onPointerDown(PointerEventData& data) { down.invoke(*this, Value(static_cast<Object*>(&data))); }
void PointerEvents::onPointerDrag(PointerEventData& data) { drag.invoke(*this, Value(static_cast<Object*>(&data))); }
void PointerEvents::onPointerUp(PointerEventData& data) { up.invoke(*this, Value(static_cast<Object*>(&data))); }
void PointerEvents::onPointerClick(PointerEventData& data) { click.invoke(*this, Value(static_cast<Object*>(&data))); }

}  // namespace engine
