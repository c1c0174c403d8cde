#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/controls.h"

// Leaves a level for `scene` with normal time: a scene loaded while paused would start frozen.
void leaveLevelFor(engine::World& world, const std::string& scene);

// Escape (or another button of the input map) goes back: it presses the first of `buttons` that is
// shown and can be pressed, or, when none is, loads `backScene`. One per scene, so every scene has a
// way back without a mouse.
class MyBackKey : public engine::Component {
public:
    std::string inputButton = "Cancel";
    std::vector<engine::Ref<engine::Button>> buttons;
    std::string backScene;

    static void reflect(engine::TypeBuilder<MyBackKey>& t);

    void update() override;
    // False when no button could be pressed and there is no scene to go back to.
    bool GoBack();
};

// The pause page of a level whose mode has none of its own: game time stands still while it shows,
// and it offers to go on, to start the level again or to leave for the menu.
class MyPauseMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> PausePage;
    std::string returnScene = "my001";

    static void reflect(engine::TypeBuilder<MyPauseMenu>& t);

    // A level left while paused (the start button still loads the next one) leaves time running.
    void onDestroy() override;

    void OnBtnPauseClick();
    void OnBtnContinueClick();
    void OnBtnRestartClick();
    void OnBtnMenuClick();

private:
    bool paused_ = false;
    float timeScaleBefore_ = 1;
};
