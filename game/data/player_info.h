#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/vector3.h"

// One player's state carried from a level, or a restart of it, to the next. There is at most one:
// the first instance keeps its object alive across scene changes, later ones remove themselves.
struct PrPlayerInfo : engine::Component {
    static engine::Ref<PrPlayerInfo> player1;

    int playerNumber = 0;
    bool usingJoystick = false;
    engine::Vector3 lastPlayerPosition{0, 0, 0};
    std::string playerName = "none";
    int lives = 0;
    int health = 100;
    int actualHealth = 100;
    int maxWeaponCount = 2;
    std::vector<int> weapons;
    std::vector<int> weaponsAmmo;
    std::vector<int> weaponsClips;
    std::vector<engine::Ref<engine::GameObject>> grenadeType;
    int grenades = 0;
    bool loadPrevSettings = false;
    int lastObjectiveActive = 0;

    void awake() override;

    // Forgets the live instance; tests call it between worlds.
    static void resetStatics();

    static void reflect(engine::TypeBuilder<PrPlayerInfo>& t);
};
