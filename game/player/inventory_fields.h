#pragma once

// The part of the player inventory that the character controller and the game setup read and
// write. The class belongs to the combat subsystem, which grows it into the full inventory; field
// names and initial values are already its own.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/renderer.h"
#include "game/data/settings.h"

// A player character's health, weapons, stamina and aiming state.
struct PrTopDownCharInventory : engine::Component {
    // Health and death.
    int Health = 100;
    int ActualHealth = 100;
    bool isDead = false;
    int team = 0;
    std::vector<engine::Ref<engine::Renderer>> MeshRenderers;
    engine::Ref<engine::GameObject> HUDDamageFullScreen;
    // Weapons and aiming.
    bool alwaysAim = false;
    int playerWeaponLimit = 2;
    std::vector<engine::Ref<engine::GameObject>> Weapon;
    std::vector<int> actualWeaponTypes;
    int ActiveWeapon = 0;
    int grenadesCount = 5;
    bool Aiming = false;
    engine::Ref<engine::GameObject> HUDWeaponPicture;
    // Stamina, devices and HUD layout.
    bool changeColorsInMultiplayer = true;
    float Stamina = 1.0f;
    float ActualStamina = 1.0f;
    bool UsingStamina = false;
    bool UsingObject = false;
    bool splitScreen = false;
    int totalPlayers = 1;

    // Removes the player's HUD: the roots above the damage overlay and the weapon picture.
    void DestroyHUD();
    void SetSplitScreen(bool active, int tPlayers);
    // Tints every mesh by colour mode: 0 single player, 1 player, 2 co-op player, 3 team.
    void SetPlayerColors(int mode, int team, PrPlayerSettings* playerSettings);

    static void reflect(engine::TypeBuilder<PrTopDownCharInventory>& t);
};
