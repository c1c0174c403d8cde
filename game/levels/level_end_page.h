#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

// The game-over, level-complete and match-won pages. The continue button does what player 1's start
// button does (restart, next level, new match); the menu button and "Pause" (Escape, a pad's Back)
// leave for the scene the level's pause page leads back to. A finished level cannot be paused, so the
// page takes the pause page's place while it shows (a new match brings the pause page back).
struct PrLevelEndPage : engine::Component {
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void OnBtnContinue();
    void OnBtnMenu();

    static void reflect(engine::TypeBuilder<PrLevelEndPage>& t);

private:
    engine::Ref<engine::GameObject> hiddenPause_;
};
