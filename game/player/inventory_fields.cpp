/*
 * Tears down the player's HUD, records the split-screen layout, tints the character's meshes and
 * publishes the inventory's data to reflection. The HUD objects are reached from two images by
 * walking up the transform hierarchy, and the weapon in hand through reflection, so its type need
 * not be known here. Every reference is tested before use, so a character with empty slots or no
 * HUD passes through without effect.
 */
#include "game/player/inventory_fields.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/player/weapon_link.h"

void PrTopDownCharInventory::DestroyHUD() {
    if (ActiveWeapon >= 0 && ActiveWeapon < static_cast<int>(Weapon.size())) {
        const engine::Ref<engine::GameObject>& slot = Weapon[static_cast<std::size_t>(ActiveWeapon)];
        if (slot) {
            if (engine::Component* weapon = engine::componentByTypeName(*slot, player_links::kWeaponType)) {
                // The weapon's flag is found by name at run time, and a weapon without such a bool
                // field is left alone.
                if (bool* updateHUD = engine::reflectedField<bool>(*weapon, "updateHUD")) *updateHUD = false;
            }
        }
    }
    if (HUDDamageFullScreen) {
        // The overlay sits one level below its HUD root, so its parent is destroyed; an overlay
        // without a parent stays.
        if (engine::Transform* parent = HUDDamageFullScreen->transform().parent()) destroy(&parent->gameObject());
    }
    if (HUDWeaponPicture) {
        // The weapon picture sits two levels deep, so the grandparent is the root to remove.
        engine::Transform* parent = HUDWeaponPicture->transform().parent();
        if (engine::Transform* grandparent = parent ? parent->parent() : nullptr) destroy(&grandparent->gameObject());
    }
}

void PrTopDownCharInventory::SetSplitScreen(bool active, int tPlayers) {
    splitScreen = active;
    totalPlayers = tPlayers;
}

void PrTopDownCharInventory::SetPlayerColors(int mode, int team, PrPlayerSettings* playerSettings) {
    if (!changeColorsInMultiplayer || !playerSettings) return;
    const PrPlayerSettings& s = *playerSettings;
    // Looks up the team's colour and reports whether there is one. With four colours, team 4 or -1
    // returns false and leaves `out` untouched, so the meshes keep their present colour.
    auto entry = [team](const std::vector<engine::Color>& colours, engine::Color& out) {
        if (team < 0 || team >= static_cast<int>(colours.size())) return false;
        out = colours[static_cast<std::size_t>(team)];
        return true;
    };
    engine::Color colour;
    bool apply = false;
    switch (mode) {
        case 0:
            // A single player has one colour, so `team` plays no part in this mode.
            apply = s.useSinglePlayerColor;
            colour = s.singlePlayerColor;
            break;
        case 1: apply = entry(s.playerColor, colour); break;
        case 2: apply = s.useCoopPlayerColor && entry(s.coopPlayerColor, colour); break;
        case 3:
            log().info(std::to_string(team));
            apply = entry(s.teamColor, colour);
            break;
        default: break;
    }
    if (!apply) return;
    for (const engine::Ref<engine::Renderer>& renderer : MeshRenderers) {
        if (renderer) renderer->material().setColor("_MaskedColorA", colour);
    }
}

void PrTopDownCharInventory::reflect(engine::TypeBuilder<PrTopDownCharInventory>& t) {
    t.field("Health", &PrTopDownCharInventory::Health);
    t.field("ActualHealth", &PrTopDownCharInventory::ActualHealth);
    t.field("isDead", &PrTopDownCharInventory::isDead);
    t.field("team", &PrTopDownCharInventory::team);
    t.field("MeshRenderers", &PrTopDownCharInventory::MeshRenderers);
    t.field("HUDDamageFullScreen", &PrTopDownCharInventory::HUDDamageFullScreen);
    t.field("alwaysAim", &PrTopDownCharInventory::alwaysAim);
    t.field("playerWeaponLimit", &PrTopDownCharInventory::playerWeaponLimit);
    t.field("Weapon", &PrTopDownCharInventory::Weapon);
    t.field("actualWeaponTypes", &PrTopDownCharInventory::actualWeaponTypes);
    t.field("ActiveWeapon", &PrTopDownCharInventory::ActiveWeapon);
    t.field("grenadesCount", &PrTopDownCharInventory::grenadesCount);
    t.field("Aiming", &PrTopDownCharInventory::Aiming);
    t.field("HUDWeaponPicture", &PrTopDownCharInventory::HUDWeaponPicture);
    t.field("changeColorsInMultiplayer", &PrTopDownCharInventory::changeColorsInMultiplayer);
    t.field("Stamina", &PrTopDownCharInventory::Stamina);
    t.field("ActualStamina", &PrTopDownCharInventory::ActualStamina);
    t.field("UsingStamina", &PrTopDownCharInventory::UsingStamina);
    t.field("UsingObject", &PrTopDownCharInventory::UsingObject);
    t.field("splitScreen", &PrTopDownCharInventory::splitScreen);
    t.field("totalPlayers", &PrTopDownCharInventory::totalPlayers);
    // DestroyHUD is the one method published by name; the other entries are data.
    t.operation("DestroyHUD", &PrTopDownCharInventory::DestroyHUD);
}
