/*
 * Walks the player through collecting each kind of pickup and checks the effect, the messages sent
 * to parent objects and the pickup's removal. A pickup is noticed when the player's body is in its
 * zone, then taken with OnBtnClickUse followed by EndPickup, and its object is gone a frame later.
 * Other tests send the collecting message directly, set two players on one key, or look only at
 * names, ring, label and tag. Names come from Initialize, so a test fills in a pickup's fields
 * before calling it.
 */
#include <functional>

#include "devices_fixture.h"
#include "game/data/messages.h"

namespace devices_test {
namespace {

// Starts each test with a spawned player already holding a pistol, so that an ammunition pickup
// has a weapon to fill.
class Pickups : public DevicesWorld {
protected:
    void SetUp() override {
        spawn();
        // Single-player play starts empty-handed; the ammunition goes to a pistol.
        inventory->PickupWeapon(inventory_test::kPistol);
        frames(1);
        ASSERT_NE(inventory->currentWeapon(), nullptr);
    }
    // Stands the character in the pickup's zone and presses use, as a player collects.
    void collect(PrPickupObject& item) {
        // The zone has to report the player before use is pressed, or PickupObj would still be
        // empty. A failed assertion here leaves only this helper, and the test body carries on.
        frames(2);
        ASSERT_EQ(inventory->PickupObj.get(), &item.gameObject());
        inventory->OnBtnClickUse();
        // Pressing use only begins the pickup; this call completes it, and the frame after it lets
        // the object be removed.
        inventory->EndPickup();
        frames(1);
    }
};

// One table row: make builds the pickup under a given parent, before sets the inventory to a known
// state, and after checks the result.
struct Row {
    const char* kind;
    std::function<PrPickupObject&(engine::GameObject*)> make;
    std::function<void(PrTopDownCharInventory&)> before;
    std::function<void(const PrTopDownCharInventory&)> after;
};

// The rows run in order on one inventory, so a row has to set whatever earlier rows may have
// changed.
TEST_F(Pickups, EachKindGivesItsEffectThenTellsTheObjectivesAndGoes) {
    const std::vector<Row> rows{
        {"medium ammunition sets the clips to a half, not adds",
         [this](engine::GameObject* p) -> PrPickupObject& {
             // The pickup is built inside the lambda, when its row runs. Built with the table,
             // they would all lie in the same place together.
             auto& a = pickup<PrPickupAmmo>({0, 0, 0.5f}, p);
             a.LoadType = PrPickupAmmo::Ammo::Medium;
             return a;
         },
         [](PrTopDownCharInventory& inv) {
             inv.currentWeapon()->Clips = 3;
             inv.currentWeapon()->ActualClips = 3;
             inv.currentWeapon()->ActualBullets = 0;
         },
         [](const PrTopDownCharInventory& inv) {
             // Half of 3 clips is 1.5, cut to 1. Adding to the 3 held would have given 4 or more.
             // The magazine also goes from 0 to full.
             EXPECT_EQ(inv.currentWeapon()->ActualClips, 1);
             EXPECT_EQ(inv.currentWeapon()->ActualBullets, inv.currentWeapon()->Bullets);
         }},
        {"grenades add their quantity",
         [this](engine::GameObject* p) -> PrPickupObject& {
             auto& g = pickup<PrPickupGrenades>({0, 0, 0.5f}, p);
             g.quantity = 3;
             return g;
         },
         [](PrTopDownCharInventory& inv) { inv.grenadesCount = 1; },
         [](const PrTopDownCharInventory& inv) { EXPECT_EQ(inv.grenadesCount, 4); }},
        {"health fills up",
         [this](engine::GameObject* p) -> PrPickupObject& { return pickup<PrPickupHealth>({0, 0, 0.5f}, p); },
         [](PrTopDownCharInventory& inv) { inv.ActualHealth = 10; },
         [](const PrTopDownCharInventory& inv) { EXPECT_EQ(inv.ActualHealth, inv.Health); }},
        {"a red key",
         [this](engine::GameObject* p) -> PrPickupObject& {
             auto& k = pickup<PrPickupKey>({0, 0, 0.5f}, p);
             k.KeyType = PrPickupKey::Key::Red;
             return k;
         },
         [](PrTopDownCharInventory&) {},
         [](const PrTopDownCharInventory& inv) {
             EXPECT_EQ(inv.RedKeys, 1);
             // A coloured key must not count as a master key as well.
             EXPECT_EQ(inv.FullKeys, 0);
         }},
        {"the full key is the master key",
         [this](engine::GameObject* p) -> PrPickupObject& {
             auto& k = pickup<PrPickupKey>({0, 0, 0.5f}, p);
             k.KeyType = PrPickupKey::Key::Full;
             return k;
         },
         [](PrTopDownCharInventory& inv) { inv.FullKeys = 0; },
         [](const PrTopDownCharInventory& inv) { EXPECT_EQ(inv.FullKeys, 1); }},
        {"a weapon lands in a slot",
         [this](engine::GameObject* p) -> PrPickupObject& {
             auto& w = pickup<PrPickupWeapon>({0, 0, 0.5f}, p);
             w.WeaponType = PrPickupWeapon::Weapons::Rifle;
             return w;
         },
         [](PrTopDownCharInventory&) {},
         [](const PrTopDownCharInventory& inv) {
             // Only presence is checked, since the slot it lands in depends on what is already
             // carried.
             EXPECT_NE(std::find(inv.actualWeaponTypes.begin(), inv.actualWeaponTypes.end(), inventory_test::kRifle),
                       inv.actualWeaponTypes.end());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // A new listener for each row, so that heard holds the messages of that row alone.
        Listener& objective = listener("Objective");
        PrPickupObject& item = row.make(&objective.gameObject());
        // A tracked reference, because item refers to a destroyed component once collect returns.
        // This one reads as empty instead.
        const engine::Ref<engine::GameObject> itemObject = &item.gameObject();
        row.before(*inventory);
        collect(item);
        row.after(*inventory);
        EXPECT_FALSE(itemObject) << "a collected pickup is removed";
        // The order matters too: the vectors compare equal only if TargetPickedUp arrives first
        // and nothing else is heard.
        EXPECT_EQ(objective.heard, (std::vector<std::string>{"TargetPickedUp", "CollectablePickup"}));
        world.destroy(objective.gameObject());
    }
}

TEST_F(Pickups, CollectingWithNobodyRememberedGivesNothingButStillNotifiesAndGoes) {
    Listener& objective = listener("Objective");
    // Out of the player's reach, so its Player stays unset when the message arrives.
    auto& key = pickup<PrPickupKey>({20, 0, 20}, &objective.gameObject());
    frames(1);
    const engine::Ref<engine::GameObject> itemObject = &key.gameObject();
    // Sent straight to the pickup, without the use button, as no player has it in range.
    key.gameObject().sendMessage(kPickupObjectNow, 0);
    frames(1);
    EXPECT_EQ(inventory->BlueKeys, 0);
    EXPECT_FALSE(itemObject);
    EXPECT_EQ(objective.heard, (std::vector<std::string>{"TargetPickedUp", "CollectablePickup"}));
}

TEST_F(Pickups, WithTwoPlayersInRangeTheOneWhoPressedUseGetsIt) {
    // The next spawn() points inventory at the new character, so the first one is saved here.
    PrTopDownCharInventory* first = inventory;
    spawn();
    PrTopDownCharInventory* second = inventory;
    ASSERT_NE(first, second);
    first->transform().setPosition({10, 0, 10});
    // Half a metre apart, so that both stand in the zone of the one key.
    second->transform().setPosition({10.5f, 0, 10});
    auto& key = pickup<PrPickupKey>({10, 0, 10});
    key.KeyType = PrPickupKey::Key::Red;
    frames(2);
    ASSERT_EQ(first->PickupObj.get(), &key.gameObject());
    ASSERT_EQ(second->PickupObj.get(), &key.gameObject());
    // The pickup remembers the other player; the one who pressed use collects.
    key.Player = &second->gameObject();
    first->OnBtnClickUse();
    first->EndPickup();
    frames(1);
    EXPECT_EQ(first->RedKeys, 1);
    EXPECT_EQ(second->RedKeys, 0);
}

TEST_F(Pickups, NamesByKind) {
    // No frame runs in this test. Names are built by Initialize alone, from fields set before the
    // call.
    auto& ammo = pickup<PrPickupAmmo>({20, 0, 0});
    auto& grenades = pickup<PrPickupGrenades>({20, 0, 0});
    grenades.quantity = 3;
    auto& health = pickup<PrPickupHealth>({20, 0, 0});
    auto& key = pickup<PrPickupKey>({20, 0, 0});
    key.KeyType = PrPickupKey::Key::Yellow;
    auto& placed = pickup<PrPickupWeapon>({20, 0, 0});
    placed.WeaponType = PrPickupWeapon::Weapons::Shotgun;
    auto& named = pickup<PrPickupWeapon>({20, 0, 0});
    named.WeaponType = PrPickupWeapon::Weapons::Shotgun;
    // The weapon kind serves as an index into this list, so Shotgun picks the third name.
    named.weaponNames = {"Pistol", "Rifle", "Shotgun"};
    auto& beyond = pickup<PrPickupWeapon>({20, 0, 0});
    beyond.WeaponType = PrPickupWeapon::Weapons::IceThrower;
    // Two names are too few for this kind's index, which leaves the default name in place.
    beyond.weaponNames = {"Pistol", "Rifle"};
    for (PrPickupObject* p : std::vector<PrPickupObject*>{&ammo, &grenades, &health, &key, &placed, &named, &beyond})
        p->Initialize();
    EXPECT_EQ(ammo.itemName, "Full Ammo");
    EXPECT_EQ(grenades.itemName, "Grenades x3");
    EXPECT_EQ(health.itemName, "Health Pack");
    EXPECT_EQ(key.itemName, "Yellow");
    EXPECT_EQ(placed.itemName, "item") << "a weapon placed without the spawner's names keeps its name";
    EXPECT_EQ(named.itemName, "Shotgun");
    EXPECT_EQ(beyond.itemName, "item") << "a kind past the weapon list's end keeps its name";
}

TEST_F(Pickups, RingAndLabelFollowThePlayerWithTheSettingsColours) {
    auto& players = content->asset<PrPlayerSettings>("settings/players");
    // Changes the loaded settings in place, through a reference; the pickup below is handed the
    // same object.
    players.AlwaysShowPickups = true;
    players.showPickupText = true;
    auto& item = pickup<PrPickupHealth>({20, 0, 20});
    engine::GameObject& ring = child("Ring", item.gameObject());
    item.MeshSelector = ring.addComponent<engine::MeshRenderer>();
    // The label is found among the children when the pickup starts, so it has to exist before the
    // first frame.
    child("Label", item.gameObject()).addComponent<engine::Text>();
    item.ColorSetup = &players;
    item.Initialize();
    frames(1);
    ASSERT_TRUE(item.UseText);
    EXPECT_EQ(item.UseText->text, "Health Pack");
    EXPECT_EQ(item.UseText->color, players.PickupTextColor);
    EXPECT_TRUE(item.MeshSelector->enabled()) << "shown always";
    // AlwaysShowPickups covers the ring only; the label waits for a player.
    EXPECT_FALSE(item.UseText->enabled());
    EXPECT_EQ(item.MeshSelector->material().getColor("_TintColor"), players.InactivePickupColor);

    body().setPosition({20, 0, 20});
    // The move has to be seen by the trigger before the pickup can react to it.
    frames(2);
    EXPECT_TRUE(item.activeColor);
    EXPECT_EQ(item.Player.get(), &inventory->gameObject());
    EXPECT_EQ(item.MeshSelector->material().getColor("_TintColor"), players.ActivePickupColor);
    EXPECT_TRUE(item.UseText->enabled());

    body().setPosition({0, 0, 0});
    frames(2);
    EXPECT_FALSE(item.Player);
    EXPECT_FALSE(item.MeshSelector->enabled()) << "leaving hides the ring even when it is shown always";
    EXPECT_FALSE(item.UseText->enabled());
    EXPECT_EQ(item.MeshSelector->material().getColor("_TintColor"), players.InactivePickupColor);
}

TEST_F(Pickups, StartTagsTheObjectAndALabelMissingIsReported) {
    auto& item = pickup<PrPickupGrenades>({20, 0, 20});
    // The helper has already tagged the zone, so the tag is taken off to show that the pickup puts
    // it back itself.
    item.gameObject().setTag("Untagged");
    item.ColorSetup = &content->asset<PrPlayerSettings>("settings/players");
    item.Initialize();
    frames(1);
    EXPECT_TRUE(item.gameObject().compareTag("Pickup"));
    // The zone has no text child, so the search for a label fails once and is logged, without
    // stopping the start-up.
    EXPECT_EQ(world.log().count("No Text Found"), 1);
}

}  // namespace
}  // namespace devices_test
