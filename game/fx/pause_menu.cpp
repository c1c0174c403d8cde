/*
 * Handles the back key and the pause page of a level. A back press goes to the first usable
 * button, or else to a scene load. Pausing saves the current time scale and sets it to 0;
 * continuing or destroying the menu puts the saved value back, while restarting or leaving sets it
 * to 1.
 */
#include "game/fx/pause_menu.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"

void leaveLevelFor(engine::World& world, const std::string& scene) {
    world.setTimeScale(1);
    world.log().info("Back to " + scene);
    world.loadScene(scene);
}

void MyBackKey::reflect(engine::TypeBuilder<MyBackKey>& t) {
    t.field("inputButton", &MyBackKey::inputButton);
    t.field("buttons", &MyBackKey::buttons);
    t.field("backScene", &MyBackKey::backScene);
    t.operation("GoBack", &MyBackKey::GoBack);
}

void MyBackKey::update() {
    if (world().service<engine::InputSystem>().getButtonDown(inputButton)) GoBack();
}

bool MyBackKey::GoBack() {
    for (const auto& button : buttons) {
        if (button && button->isActiveAndEnabled() && button->interactable) {
            // Returning right after the click limits one key press to one button.
            button->onClick.invoke(*button);
            return true;
        }
    }
    if (backScene.empty()) return false;
    world().loadScene(backScene);
    return true;
}

void MyPauseMenu::reflect(engine::TypeBuilder<MyPauseMenu>& t) {
    t.field("PausePage", &MyPauseMenu::PausePage);
    t.field("returnScene", &MyPauseMenu::returnScene);
    t.operation("OnBtnPauseClick", &MyPauseMenu::OnBtnPauseClick);
    t.operation("OnBtnContinueClick", &MyPauseMenu::OnBtnContinueClick);
    t.operation("OnBtnRestartClick", &MyPauseMenu::OnBtnRestartClick);
    t.operation("OnBtnMenuClick", &MyPauseMenu::OnBtnMenuClick);
}

void MyPauseMenu::onDestroy() {
    if (paused_) world().setTimeScale(timeScaleBefore_);
}

void MyPauseMenu::OnBtnPauseClick() {
    // A second pause would save the scale of 0, and continuing would then leave the game frozen.
    if (paused_) return;
    paused_ = true;
    timeScaleBefore_ = world().time().timeScale;
    world().setTimeScale(0);
    if (PausePage) PausePage->setActive(true);
    log().info("Game paused");
}

void MyPauseMenu::OnBtnContinueClick() {
    if (!paused_) return;
    paused_ = false;
    if (PausePage) PausePage->setActive(false);
    // The saved value is restored rather than 1, so a level running at 0.5 goes on at 0.5.
    world().setTimeScale(timeScaleBefore_);
    log().info("Game resumed");
}

// Leaving restores normal time: the next scene would otherwise start frozen.
void MyPauseMenu::OnBtnRestartClick() {
    // With the flag cleared first, onDestroy does not put the old scale back over the 1 set here.
    paused_ = false;
    world().setTimeScale(1);
    const engine::Scene& scene = world().activeScene();
    log().info("Restart level " + scene.name());
    world().loadScene(scene.buildIndex());
}

void MyPauseMenu::OnBtnMenuClick() {
    paused_ = false;
    leaveLevelFor(world(), returnScene);
}
