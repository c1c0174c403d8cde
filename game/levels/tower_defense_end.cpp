/*
 * Ends a level by watching one base and a set of spawners. While the setup on the same object
 * reports the inGame stage, update() writes both labels from the current counts and then looks for
 * a result. The first result is passed to that setup, and ended_ stops further checks.
 */
#include "game/levels/tower_defense_end.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "game/levels/game_setup.h"
#include "game/levels/hud_label.h"

void PrTowerDefenseEnd::start() {
    if (!base) log().error("PrTowerDefenseEnd: no base to defend");
    if (spawners.empty()) log().error("PrTowerDefenseEnd: no spawners, so the level can never be won");
}

void PrTowerDefenseEnd::update() {
    PrGameSetup* setup = getComponent<PrGameSetup>();
    if (ended_ || !setup || setup->stage != PrGameSetup::GameStage::inGame) return;
    const bool baseStands = base && !base->Destroyed;
    if (base) fullHealth_ = base->Health;
    const int health = baseStands ? std::max(base->ActualHealth, 0) : 0;
    setLabel(HUDBaseHealth.get(), "BASE " + std::to_string(health) + " / " + std::to_string(fullHealth_));
    const int left = MarchersLeft();
    setLabel(HUDMarchersLeft.get(), "MARCHERS LEFT " + std::to_string(left));
    // Tested before the win, so a base that falls in the same frame as the last marcher loses the
    // level.
    if (!baseStands) {
        ended_ = true;
        log().info("The base has fallen");
        setup->GameOver();
    } else if (left == 0 && !spawners.empty()) {
        ended_ = true;
        log().info("Every marcher is down");
        setup->SetLevelComplete();
    }
}

int PrTowerDefenseEnd::MarchersLeft() const {
    int left = 0;
    for (const auto& spawner : spawners) {
        if (!spawner) continue;
        // Each part is floored at zero so that one spawner's surplus can't cancel another's
        // marchers: MaxCount 10, TotalSpawned 7 and actualWaveCount 2 add 3 + 2 = 5.
        left += std::max(spawner->MaxCount - spawner->TotalSpawned, 0) + std::max(spawner->actualWaveCount, 0);
    }
    return left;
}

void PrTowerDefenseEnd::reflect(engine::TypeBuilder<PrTowerDefenseEnd>& t) {
    t.field("base", &PrTowerDefenseEnd::base);
    t.field("spawners", &PrTowerDefenseEnd::spawners);
    t.field("HUDBaseHealth", &PrTowerDefenseEnd::HUDBaseHealth);
    t.field("HUDMarchersLeft", &PrTowerDefenseEnd::HUDMarchersLeft);
}
