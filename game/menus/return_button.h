#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

// A button's handler that goes back to the main menu.
class MyReturn : public engine::Component {
public:
    static void reflect(engine::TypeBuilder<MyReturn>& t);

    // A return from a paused page would otherwise freeze the menu.
    void OnBtnReturnClick();
};

// The main menu's button into the title menu of the local multi-player modes.
class MyMultiplayer : public engine::Component {
public:
    static void reflect(engine::TypeBuilder<MyMultiplayer>& t);

    void OnBtnMultiplayerClick();
};
