/*
 * Carries an item from being touched to being collected. Trigger events remember the player and
 * switch the highlight, with activeColor recording whether it is on. Collection enters through the
 * virtual PickupObjectNow: a kind's override finds the taker with collector(), applies its effect
 * and then calls the base version, which comes last because it destroys the object. SetName is the
 * other point where the kinds differ; Initialize uses it to fill the label, so quantity, KeyType
 * or weaponNames must be set before Initialize runs.
 */
#include "game/devices/pickup_object.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/data/messages.h"
#include "game/devices/keys.h"

// Finds the label but does not fill it: the item's name, text colour and showText are set up in
// Initialize.
void PrPickupObject::start() {
    gameObject().setTag("Pickup");
    setUpSelector();
    UseText = getComponentInChildren<engine::Text>(true);
}

void PrPickupObject::onTriggerStay(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    // Stay events repeat while the player is inside; testing activeColor limits the selector and
    // material work to the first one of a visit.
    if (MeshSelector && !activeColor) {
        showSelector(true);
        activeColor = true;
        ChangeColor();
    }
    Player = &other.gameObject();
}

void PrPickupObject::onTriggerExit(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    if (MeshSelector) {
        showSelector(false);
        activeColor = false;
        ChangeColor();
    }
    // With two players inside, one leaving clears the reference for both, and the next stay event
    // of the other sets it again.
    Player = nullptr;
}

void PrPickupObject::SetName() {}

void PrPickupObject::Initialize() {
    SetName();
    setUpSelector();
    // Without settings the item still gets its name and selector, but its label is left untouched.
    if (!ColorSetup) return;
    UseText = getComponentInChildren<engine::Text>(true);
    if (!UseText) {
        log().info("No Text Found");
        return;
    }
    SetName();
    showText = ColorSetup->showPickupText;
    UseText->text = itemName;
    UseText->color = ColorSetup->PickupTextColor;
    UseText->lineSpacing = 1;
    UseText->setEnabled(false);
}

void PrPickupObject::ChangeColor() {
    if (!ColorSetup) return;
    if (MeshSelector) {
        MeshSelector->material().setColor(
            "_TintColor", activeColor ? ColorSetup->ActivePickupColor : ColorSetup->InactivePickupColor);
    }
    // showText stays false until Initialize copies it from the settings, so before that no label
    // is switched on here.
    if (showText && UseText) UseText->setEnabled(activeColor);
}

void PrPickupObject::PickupObjectNow(int) {
    // Both messages travel up from this object, so they are sent before it is destroyed. The base
    // version has no use for the weapon slot.
    sendMessageUpwards(kTargetPickedUp);
    sendMessageUpwards(kCollectablePickup);
    destroy(&gameObject());
}

PrTopDownCharInventory* PrPickupObject::collector() const {
    // With several players in range the remembered one is whoever stood in it last; the one whose use
    // sent the collection is the player that has just started picking this item up.
    if (Player) {
        for (PrTopDownCharInventory* inventory : world().findObjectsOfType<PrTopDownCharInventory>()) {
            // Example: A and B both stand in the trigger and B's stay event came last, so Player
            // is B. If A pressed use, A's inventory has this item as PickupObj with UsingObject
            // set, and A is returned. Without such a match the remembered player's inventory is
            // the fallback.
            if (inventory->PickupObj.get() == &gameObject() && inventory->UsingObject) return inventory;
        }
    }
    return Player ? Player->getComponentInParent<PrTopDownCharInventory>() : nullptr;
}

void PrPickupObject::setUpSelector() {
    if (!MeshSelector) return;
    if (ColorSetup) {
        // The setting replaces the component's own flag before it is read below; without settings
        // the flag keeps the value it was given.
        ShowSelectorAlways = ColorSetup->AlwaysShowPickups;
        ChangeColor();
    }
    showSelector(ShowSelectorAlways);
}

// Does not test MeshSelector, so callers must have checked it first.
void PrPickupObject::showSelector(bool shown) { MeshSelector->setEnabled(shown); }

void PrPickupObject::reflect(engine::TypeBuilder<PrPickupObject>& t) {
    t.field("Player", &PrPickupObject::Player);
    t.field("MeshSelector", &PrPickupObject::MeshSelector);
    t.field("ShowSelectorAlways", &PrPickupObject::ShowSelectorAlways);
    t.field("ColorSetup", &PrPickupObject::ColorSetup);
    t.field("activeColor", &PrPickupObject::activeColor);
    t.field("showText", &PrPickupObject::showText);
    t.field("UseText", &PrPickupObject::UseText);
    t.field("itemName", &PrPickupObject::itemName);
    t.field("weaponNames", &PrPickupObject::weaponNames);
    t.operation("SetName", &PrPickupObject::SetName);
    t.operation("Initialize", &PrPickupObject::Initialize);
    t.operation("ChangeColor", &PrPickupObject::ChangeColor);
    t.operation("PickupObjectNow", &PrPickupObject::PickupObjectNow);
}

// ---- ammunition -----------------------------------------------------------------------------

void PrPickupAmmo::SetName() {
    // There is no default case: a value outside the three leaves itemName as it was.
    switch (LoadType) {
        case Ammo::Small: itemName = "Small Ammo"; break;
        case Ammo::Medium: itemName = "Medium Ammo"; break;
        case Ammo::Full: itemName = "Full Ammo"; break;
    }
}

void PrPickupAmmo::PickupObjectNow(int ActiveWeapon) {
    if (PrTopDownCharInventory* inventory = collector()) {
        // The enum's numbers (4, 2 and 1) are handed to LoadAmmo as they are, so changing them
        // changes what is loaded. An empty slot loads nothing, yet the pickup is still used up.
        if (PrWeapon* weapon = inventory->weaponIn(ActiveWeapon)) weapon->LoadAmmo(static_cast<int>(LoadType));
    }
    PrPickupObject::PickupObjectNow(ActiveWeapon);
}

void PrPickupAmmo::reflect(engine::TypeBuilder<PrPickupAmmo>& t) {
    t.base<PrPickupObject>();
    t.field("LoadType", &PrPickupAmmo::LoadType);
}

// ---- grenades -------------------------------------------------------------------------------

void PrPickupGrenades::SetName() { itemName = "Grenades x" + std::to_string(quantity); }

void PrPickupGrenades::PickupObjectNow(int ActiveWeapon) {
    if (PrTopDownCharInventory* inventory = collector()) inventory->LoadGrenades(quantity);
    PrPickupObject::PickupObjectNow(ActiveWeapon);
}

void PrPickupGrenades::reflect(engine::TypeBuilder<PrPickupGrenades>& t) {
    t.base<PrPickupObject>();
    t.field("quantity", &PrPickupGrenades::quantity);
}

// ---- health ---------------------------------------------------------------------------------

void PrPickupHealth::SetName() { itemName = "Health Pack"; }

void PrPickupHealth::PickupObjectNow(int ActiveWeapon) {
    if (PrTopDownCharInventory* inventory = collector()) inventory->SetHealth(inventory->Health);
    PrPickupObject::PickupObjectNow(ActiveWeapon);
}

void PrPickupHealth::reflect(engine::TypeBuilder<PrPickupHealth>& t) { t.base<PrPickupObject>(); }

// ---- keys -----------------------------------------------------------------------------------

void PrPickupKey::SetName() { itemName = devices::keyName(static_cast<int>(KeyType)); }

void PrPickupKey::PickupObjectNow(int ActiveWeapon) {
    // Key uses the pickup numbering, Blue 0 to Full 3, so a plain cast is enough here and in
    // SetName.
    if (PrTopDownCharInventory* inventory = collector()) inventory->PickupKey(static_cast<int>(KeyType));
    PrPickupObject::PickupObjectNow(ActiveWeapon);
}

void PrPickupKey::reflect(engine::TypeBuilder<PrPickupKey>& t) {
    t.base<PrPickupObject>();
    t.field("KeyType", &PrPickupKey::KeyType);
}

// ---- weapons --------------------------------------------------------------------------------

void PrPickupWeapon::SetName() {
    // The names come from the weapon list, which may be shorter than the kinds.
    const auto index = static_cast<std::size_t>(WeaponType);
    // Beyond the list the earlier name stays, "item" by default: with three names, Melee (index 4)
    // remains "item".
    if (index < weaponNames.size()) itemName = weaponNames[index];
}

void PrPickupWeapon::PickupObjectNow(int ActiveWeapon) {
    if (PrTopDownCharInventory* inventory = collector()) inventory->PickupWeapon(static_cast<int>(WeaponType));
    PrPickupObject::PickupObjectNow(ActiveWeapon);
}

void PrPickupWeapon::reflect(engine::TypeBuilder<PrPickupWeapon>& t) {
    t.base<PrPickupObject>();
    t.field("WeaponType", &PrPickupWeapon::WeaponType);
}
