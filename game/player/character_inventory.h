#pragma once

// What the character controller reads and drives of the character's inventory. The inventory
// (health, weapons, stamina) belongs to combat, which sits above this folder and implements it.

#include "engine/core/component.h"

struct PrPlayerInfo;

class CharacterInventory : public engine::Component {
public:
    // Aiming decides how the character turns and how fast it walks.
    virtual bool aiming() const = 0;
    virtual void setAiming(bool aiming) = 0;
    virtual bool aimsAlways() const = 0;
    // A use or pick-up animation is running: the character stays put.
    virtual bool usingObject() const = 0;
    // Stamina pays for rolls; sprinting spends it.
    virtual float stamina() const = 0;
    virtual void setStamina(float stamina) = 0;
    virtual void setUsingStamina(bool using_) = 0;
    // The match is over for this character.
    virtual void markDead() = 0;
    virtual bool dead() const = 0;
    // A roll: the weapon in hand hides its laser sight and stops reloading.
    virtual void interruptWeapon() = 0;
    // The saved player state: health, grenades, and per slot the weapon-list index, magazine and
    // clips (empty slots as weapon 0 with no ammunition).
    virtual void writePlayerInfo(PrPlayerInfo& info) const = 0;
    // Health, and the grenades when the saved state holds weapons.
    virtual void readPlayerInfo(const PrPlayerInfo& info) = 0;
};
