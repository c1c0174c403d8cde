#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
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

// The main menu's way out: a page that asks, and the answer.
class MyQuitGame : public engine::Component {
public:
    engine::Ref<engine::GameObject> QuitPage;

    static void reflect(engine::TypeBuilder<MyQuitGame>& t);

    void OnBtnAskClick();
    void OnBtnCancelClick();
    void OnBtnQuitClick();
};
