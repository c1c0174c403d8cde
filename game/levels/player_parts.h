#pragma once

// What the game setup uses of the objectives:
// the fields it sets or reads and the operations it calls, under their own names. Each class holds
// only that much here; its full behaviour lives with its own subsystem. Characters, cameras and
// weapons are their subsystems' own classes.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/vector2.h"
#include "game/combat/weapon.h"
#include "game/data/settings.h"
#include "game/devices/items_spawner.h"
#include "game/devices/pickup_object.h"
#include "game/player/char_controller.h"
#include "game/combat/char_inventory.h"
#include "game/player/top_down_camera.h"

// The objectives of a single-player level, on the game setup object.
struct PrObjectivesManager : engine::Component {
    int startingObjective = 0;
    int actualObjective = -1;
    bool allObjectivesClear = false;

    void InitializeManager();

    static void reflect(engine::TypeBuilder<PrObjectivesManager>& t);
};

