#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "game/data/settings.h"

struct PrTopDownCharInventory;

// An item lying in the level that a player collects from inside its trigger with the use control: it
// tags itself "Pickup", lights its selector ring and name label while a player stands in it, and on
// collection gives its kind's effect to that player, tells the objectives and removes itself.
struct PrPickupObject : engine::Component {
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::Renderer> MeshSelector;
    bool ShowSelectorAlways = false;
    engine::Ref<PrPlayerSettings> ColorSetup;
    bool activeColor = false;
    bool showText = false;
    engine::Ref<engine::Text> UseText;
    std::string itemName = "item";
    std::vector<std::string> weaponNames;

    void start() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    virtual void SetName();
    void Initialize();
    void ChangeColor();
    // Gives the item to the remembered player, if any, then notifies and removes the pickup.
    virtual void PickupObjectNow(int ActiveWeapon);

    static void reflect(engine::TypeBuilder<PrPickupObject>& t);

protected:
    // The remembered player's inventory, or null.
    PrTopDownCharInventory* collector() const;

private:
    void setUpSelector();
    void showSelector(bool shown);
};

struct PrPickupAmmo : PrPickupObject {
    enum class Ammo { Small = 4, Medium = 2, Full = 1 };
    Ammo LoadType = Ammo::Full;

    void SetName() override;
    void PickupObjectNow(int ActiveWeapon) override;
    static void reflect(engine::TypeBuilder<PrPickupAmmo>& t);
};

struct PrPickupGrenades : PrPickupObject {
    int quantity = 1;

    void SetName() override;
    void PickupObjectNow(int ActiveWeapon) override;
    static void reflect(engine::TypeBuilder<PrPickupGrenades>& t);
};

struct PrPickupHealth : PrPickupObject {
    void SetName() override;
    void PickupObjectNow(int ActiveWeapon) override;
    static void reflect(engine::TypeBuilder<PrPickupHealth>& t);
};

struct PrPickupKey : PrPickupObject {
    enum class Key { Blue = 0, Yellow = 1, Red = 2, Full = 3 };
    Key KeyType = Key::Blue;

    void SetName() override;
    void PickupObjectNow(int ActiveWeapon) override;
    static void reflect(engine::TypeBuilder<PrPickupKey>& t);
};

struct PrPickupWeapon : PrPickupObject {
    enum class Weapons { Pistol, Rifle, Shotgun, RocketLauncher, Melee, Laser, FireThrower, IceThrower };
    Weapons WeaponType = Weapons::Pistol;

    void SetName() override;
    void PickupObjectNow(int ActiveWeapon) override;
    static void reflect(engine::TypeBuilder<PrPickupWeapon>& t);
};
