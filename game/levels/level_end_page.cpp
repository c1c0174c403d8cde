/*
 * Keeps the pause page out of the way while an end page is enabled, remembering the page it hid so
 * that disabling brings back that same one. Button presses are passed on to the level's
 * PrGameSetup.
 */
#include "game/levels/level_end_page.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "game/fx/pause_menu.h"
#include "game/levels/game_setup.h"

void PrLevelEndPage::onEnable() {
    MyPauseMenu* pause = world().findObjectOfType<MyPauseMenu>();
    if (!pause) return;
    // Continue is pressed before hiding, while the pause page is still active.
    pause->OnBtnContinueClick();
    hiddenPause_ = &pause->gameObject();
    hiddenPause_->setActive(false);
}

void PrLevelEndPage::onDisable() {
    if (hiddenPause_) hiddenPause_->setActive(true);
    hiddenPause_ = nullptr;
}

void PrLevelEndPage::update() {
    if (world().service<engine::InputSystem>().getButtonDown("Pause")) OnBtnMenu();
}

void PrLevelEndPage::OnBtnContinue() {
    if (PrGameSetup* setup = world().findObjectOfType<PrGameSetup>()) setup->StartButtonPressed(0);
}

void PrLevelEndPage::OnBtnMenu() {
    const PrGameSetup* setup = world().findObjectOfType<PrGameSetup>();
    leaveLevelFor(world(), setup ? setup->menuScene() : "my001");
}

void PrLevelEndPage::reflect(engine::TypeBuilder<PrLevelEndPage>& t) {
    t.operation("OnBtnContinue", &PrLevelEndPage::OnBtnContinue);
    t.operation("OnBtnMenu", &PrLevelEndPage::OnBtnMenu);
}
