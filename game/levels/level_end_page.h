#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

// The game-over, level-complete and match-won pages. The continue button does what player 1's start
// button does (restart, next level, new match); the menu button and "Menu" (Escape, a pad's Back)
// go back to the main menu.
struct PrLevelEndPage : engine::Component {
    void update() override;
    void OnBtnContinue();
    void OnBtnMenu();

    static void reflect(engine::TypeBuilder<PrLevelEndPage>& t);
};
