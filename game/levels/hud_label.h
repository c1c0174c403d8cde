#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/graphics.h"

// The text of a HUD label object (the first text on it or below it, active or not); none when the
// label or its text is missing.
inline engine::Text* labelText(engine::GameObject* label) {
    return label ? label->getComponentInChildren<engine::Text>(true) : nullptr;
}

inline void setLabel(engine::GameObject* label, const std::string& text) {
    if (engine::Text* t = labelText(label)) t->text = text;
}
