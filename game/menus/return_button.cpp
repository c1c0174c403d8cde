/*
 * Holds the click handlers of the menu buttons that change scene, open or close the quit page, or
 * leave the game; reflect exposes each one as an operation under its own name.
 */
#include "game/menus/return_button.h"

#include "engine/core/world.h"

void MyReturn::reflect(engine::TypeBuilder<MyReturn>& t) { t.operation("OnBtnReturnClick", &MyReturn::OnBtnReturnClick); }

void MyReturn::OnBtnReturnClick() {
    world().setTimeScale(1);
    world().loadScene("my001");
}

void MyMultiplayer::reflect(engine::TypeBuilder<MyMultiplayer>& t) {
    t.operation("OnBtnMultiplayerClick", &MyMultiplayer::OnBtnMultiplayerClick);
}

void MyMultiplayer::OnBtnMultiplayerClick() { world().loadScene("Title"); }

void MyQuitGame::reflect(engine::TypeBuilder<MyQuitGame>& t) {
    t.field("QuitPage", &MyQuitGame::QuitPage);
    t.operation("OnBtnAskClick", &MyQuitGame::OnBtnAskClick);
    t.operation("OnBtnCancelClick", &MyQuitGame::OnBtnCancelClick);
    t.operation("OnBtnQuitClick", &MyQuitGame::OnBtnQuitClick);
}

void MyQuitGame::OnBtnAskClick() {
    // The page is optional: when unset, asking and cancelling do nothing, while the quit handler
    // still works because it never touches the page.
    if (QuitPage) QuitPage->setActive(true);
}

void MyQuitGame::OnBtnCancelClick() {
    if (QuitPage) QuitPage->setActive(false);
}

void MyQuitGame::OnBtnQuitClick() {
    log().info("Quit the game");
    world().quit();
}
