// The match rules and survival steps that the game setup's own flow calls. Lives are kept here in
// full because every match start depends on them; the frag labels, level changes and survival
// waves belong to the rules' own code and do nothing in this build.
#include "game/levels/game_setup.h"

namespace {
constexpr int kUnlimitedLives = 99999;
}

void PrGameSetup::ResetLives() {
    for (int slot = 0; slot < kSlots; ++slot) playersDeathPos.at(slot) = playersSpawnPos.at(slot)->position();
    useLives = playerSettings->useLives;
    const int lives = playerSettings->livesPerPlayer < 0 ? kUnlimitedLives : playerSettings->livesPerPlayer;
    livesPerPlayer.assign(kSlots, lives);
}

void PrGameSetup::RestartLvlFromLastObjective(int) {}

void PrGameSetup::ResetFragHUD() {}

void PrGameSetup::UpdateFragHUD() {}

void PrGameSetup::OrganizeFragHUD() {}

void PrGameSetup::LevelDone() {}

void PrGameSetup::StartSurvivalMode() {}

void PrGameSetup::UpdateSurvivalGame() {}
