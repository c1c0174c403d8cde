// The weapon holder: weapons made from the list by name, one drawn as an AI weapon, "Use" draws again.
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "game/combat/change_weapon.h"
#include "game/combat/weapon.h"
#include "game/menus/register.h"

namespace {

// Each test gets its own world and builds one holder in it from scene text, varying only the
// initial weapons.
class ChangeWeaponTest : public ::testing::Test {
protected:
    static bool registerTypes() {
        registerMenusTypes();
        return true;
    }

    // Takes the JSON entries of InitialWeapons, separated by commas. The input map is loaded
    // before the scene so that "Use" is known, and the one tick lets the holder start and make its
    // weapons before the test looks at them.
    MyChangeWeapon& holder(const std::string& initial) {
        input.loadMap(content.root() / "input.json");
        const std::string text = R"({ "name": "Holder", "objects": [
            { "name": "Character", "components": [ { "type": "MyChangeWeapon", "fields": {
                "playerWeaponLimit": 9, "WeaponType": "Rifle",
                "InitialWeapons": [ )" + initial + R"( ],
                "WeaponListObject": { "asset": "settings/weapons" },
                "WeaponR": { "ref": "hand" } } } ],
              "children": [ { "id": "hand", "name": "WeaponR" } ] } ] })";
        world.addScene(content.buildSceneFromText("holder.json", text));
        world.tick(kDt);
        return *world.findObjectOfType<MyChangeWeapon>();
    }
    // Null for an empty slot, so a test must check the result before using it.
    PrWeapon* at(MyChangeWeapon& h, int slot) const {
        return h.Weapon[static_cast<std::size_t>(slot)] ? h.Weapon[static_cast<std::size_t>(slot)]->getComponent<PrWeapon>()
                                                        : nullptr;
    }

    static constexpr float kDt = 0.02f;
    // Members are initialised in the order declared: the types are registered first, then the
    // world is built, the content installed in it and its input service looked up.
    const bool registered_ = registerTypes();
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
};

TEST_F(ChangeWeaponTest, TheFirstWeaponStaysUnsetUpAndTheSelectedOneIsDrawnAsAnAIWeapon) {
    MyChangeWeapon& h = holder(R"({ "template": "weapons/pistol" }, { "template": "weapons/rifle" })");
    PrWeapon* pistol = at(h, 0);
    PrWeapon* rifle = at(h, 1);
    ASSERT_TRUE(pistol && rifle);
    EXPECT_EQ(pistol->gameObject().name(), "Player_Pistol");
    EXPECT_EQ(rifle->gameObject().name(), "Player_Rifle");
    EXPECT_EQ(rifle->transform().parent(), h.WeaponR.get());
    EXPECT_EQ(h.ActiveWeapon, 1);
    EXPECT_TRUE(rifle->gameObject().activeSelf());
    EXPECT_FALSE(pistol->gameObject().activeSelf());
    EXPECT_TRUE(rifle->AIWeapon);
    EXPECT_EQ(rifle->Player.get(), &h.gameObject());
    EXPECT_FALSE(pistol->AIWeapon);  // created while nothing was drawn: never set up
    // "Use" draws the selected weapon again.
    h.ChangeToWeapon(0);
    // Drawing is what sets a weapon up: the pistol becomes active and only now turns into an AI
    // weapon.
    EXPECT_TRUE(pistol->gameObject().activeSelf());
    EXPECT_TRUE(pistol->AIWeapon);
    input.tap("Use");
    // The tap is read during this frame. The draw moves from slot 0 back to slot 1 and puts the
    // pistol away, so one weapon stays active.
    world.tick(kDt);
    EXPECT_EQ(h.ActiveWeapon, 1);
    EXPECT_TRUE(rifle->gameObject().activeSelf());
    EXPECT_FALSE(pistol->gameObject().activeSelf());
}

TEST_F(ChangeWeaponTest, ATemplateWhoseNameIsNotInTheListMakesNothing) {
    MyChangeWeapon& h = holder(R"({ "template": "weapons/minigun" })");
    // The refused template must leave neither a filled slot nor a stray object under the hand.
    for (const auto& w : h.Weapon) EXPECT_FALSE(w);
    EXPECT_EQ(h.WeaponR->childCount(), 0);
}

}  // namespace
