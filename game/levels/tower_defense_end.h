#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_spawner.h"

// How a tower-defence level without a base economy ends, beside the level's game setup: lost (game
// over) when the marchers have broken the base, won (level complete) once its spawners have created
// their last marchers and none of them is left. The HUD shows the base's hit points and the marchers
// still to come.
struct PrTowerDefenseEnd : engine::Component {
    engine::Ref<PrDestroyableActor> base;
    std::vector<engine::Ref<PrEnemySpawner>> spawners;
    engine::Ref<engine::GameObject> HUDBaseHealth;
    engine::Ref<engine::GameObject> HUDMarchersLeft;

    void start() override;
    void update() override;
    // Marchers not yet created plus those alive now.
    int MarchersLeft() const;

    static void reflect(engine::TypeBuilder<PrTowerDefenseEnd>& t);

private:
    bool ended_ = false;
    int fullHealth_ = 0;  // kept for the label once the broken base is gone
};
