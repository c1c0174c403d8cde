// The main menu: pages, cycling and unlock buttons, purchases, modes, the preview and its faults.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "game/app/saved_data.h"
#include "game/combat/char_inventory.h"
#include "game/menus/main_menu.h"
#include "game/menus/register.h"
#include "game/player/char_controller.h"
#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;

// Returns a value only so that a member initialiser can call it.
bool registered() {
    registerMenusTypes();
    return true;
}

// The app started past consent with the framework kept, then the menu scene with its first frame run.
struct Menu {
    // The order matters: saved values go into the store before the app starts, and beforeMenu runs
    // when the world exists but the menu scene does not, so it can change assets that the menu
    // reads in its first frame.
    Menu(const std::string& server, int channel, const std::map<std::string, int>& saved = {},
         const std::function<void(engine::World&)>& beforeMenu = {})
        : app(server, channel) {
        app.store->setInt("IsAgree", 1);
        for (const auto& [key, value] : saved) app.store->setInt(key, value);
        app.startApp();
        app.world.dontDestroyOnLoad(*app.ui().mysdk);
        if (beforeMenu) beforeMenu(app.world);
        EXPECT_TRUE(app.world.loadSceneNow("my001"));
        app.tick();
        // Drops what the start and the first menu frame sent, so that a test sees only the
        // messages it causes.
        app.clearSent();
    }
    MyPrMainMenu& menu() const { return *app.world.findObjectOfType<MyPrMainMenu>(); }
    bool shown(const std::string& name) const { return app.active(name); }
    const std::string& text(const std::string& name) const { return app.object(name).getComponent<engine::Text>()->text; }
    // All the clicks come before the single tick, so several presses are handled within one frame.
    void press(const std::string& name, int times = 1) {
        for (int i = 0; i < times; ++i) EXPECT_TRUE(app.click(name)) << name;
        app.tick();
    }
    // The weapon previews shown in the preview's hand.
    std::vector<std::string> drawnWeapons() const {
        std::vector<std::string> names;
        // Slots may be empty, and names come in slot order. Comparing with a list of one name
        // therefore also proves that no second weapon is visible.
        for (const auto& w : menu().Weapon) {
            if (w && w->activeInHierarchy()) names.push_back(w->name());
        }
        return names;
    }
    // Declared before app, so the types are registered before the world that needs them is built,
    // although the constructor's initialiser list names only app.
    const bool registered_ = registered();
    AppWorld app;
};

TEST(MainMenuStart, FirstStartWritesNoGoldAndShowsTheFrontPageAndThePlatformTexts) {
    struct Case {
        std::string server;
        int channel;
        bool contact, more;
    };
    // The contact line shows on channels 1 and 2 but not 3, the "more" button on channel 1 alone.
    // The dev server row shows that these depend on the channel and not on the server.
    for (const Case& c : {Case{"public_server", 1, true, true}, Case{"public_server", 2, true, false},
                          Case{"public_server", 3, false, false}, Case{"dev_server", 1, true, true}}) {
        SCOPED_TRACE(c.server + " " + std::to_string(c.channel));
        Menu m(c.server, c.channel);
        EXPECT_EQ(m.app.store->getInt("LocalData_Gold"), 0);
        EXPECT_EQ(m.text("goldtext"), "0");
        EXPECT_EQ(m.text("title"), "Outpost Games");
        EXPECT_EQ(m.shown("emil"), c.contact);
        if (c.contact) {
            EXPECT_EQ(m.text("emil"), "联系QQ：800800");
        }
        EXPECT_EQ(m.shown("btn_more"), c.more);
        EXPECT_TRUE(m.shown("Page0"));
        EXPECT_FALSE(m.shown("Page1"));
        EXPECT_EQ(m.drawnWeapons(), std::vector<std::string>{"Player_Pistol"});
        // There are nine slots, one for each weapon, even though one weapon is visible.
        EXPECT_EQ(m.menu().Weapon.size(), 9u);
        for (const char* b : {"rBtnAD", "rBtnGold", "wBtnAD", "wBtnGold"}) EXPECT_FALSE(m.shown(b)) << b;
        // The live buttons have handlers only on public builds.
        EXPECT_EQ(m.app.object("btn_yszc").getComponent<engine::Button>()->onClick.listenerCount(),
                  c.server == "public_server" ? 1 : 0);
    }
}

TEST(MainMenuSelection, CharacterCyclingShowsTheUnlockButtonOfItsKind) {
    // Character 1 bought, 2 and 3 locked: presses from character 0 and what each shows.
    struct Step {
        int shown;
        bool gold, video, usable;
        const char* name;
    };
    // Four characters, so the fourth press wraps from 3 to 0 and the fifth shows 1 again.
    // Character 0 needs no unlocking, 1 is sold for gold, and 2 and 3 are unlocked by a video.
    const Step steps[] = {{1, false, false, true, "芳芳"}, {2, false, true, false, "小萌兔"},
                          {3, false, true, false, "阿紫"}, {0, false, false, true, "小眼镜"},
                          {1, false, false, true, "芳芳"}};
    // The stored value is 0 on purpose: a character counts as bought when its key exists, whatever
    // number it holds.
    Menu m("dev_server", 1, {{"LocalData_Role1", 0}});
    m.press("BtnStartGame");
    const PrPlayerSettings& colours = *m.menu().playersSettings;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown);
        m.press("BtnRole");
        EXPECT_EQ(m.menu().actualPlayerSelected, s.shown);
        EXPECT_EQ(m.shown("rBtnGold"), s.gold);
        EXPECT_EQ(m.shown("rBtnAD"), s.video);
        EXPECT_EQ(m.menu().isrole, s.usable);
        EXPECT_EQ(m.text("desText0"), std::string("名称:") + s.name + "\n属性:???");
        EXPECT_EQ(m.text("desText2"), s.usable ? "人物武器可使用" : "人物或武器不可使用");
        // Text and colour judge character and weapon together. The pistol stays selected and is
        // usable, so here the character alone decides.
        const engine::Color want = s.usable ? colours.SelectedTextColor : colours.UnselectedTextColor;
        EXPECT_EQ(m.app.object("desText3").getComponent<engine::Text>()->color, want);
        // One preview, holding the weapon shown.
        EXPECT_EQ(m.menu().actualPlayerPrefabs->transform().parent(), m.menu().playerSelectPos.get());
        // Each press replaces the preview; an old one left on the podium would make this 2.
        EXPECT_EQ(m.menu().playerSelectPos->childCount(), 1);
        EXPECT_EQ(m.drawnWeapons(), std::vector<std::string>{"Player_Pistol"});
    }
}

TEST(MainMenuSelection, WeaponCyclingRunsThroughNineAndSavesEveryChoice) {
    // Weapons 2 and 5 unlocked.
    struct Step {
        int shown;
        bool gold, video;
        const char* drawn;
    };
    // Nine weapons, so the ninth press wraps from 8 to 0. Weapons 1 and 3 ask for gold and 4, 6, 7
    // and 8 for a video; 2 and 5 show no button because their keys are in the store.
    const Step steps[] = {{1, true, false, "Player_Rifle"},     {2, false, false, "Player_Shotgun"},
                          {3, true, false, "Player_MissileGun"}, {4, false, true, "Player_Knife"},
                          {5, false, false, "Player_LaserGun"},  {6, false, true, "Player_FlameGun"},
                          {7, false, true, "Player_FreezeGun"},  {8, false, true, "Player_PoisonGun"},
                          {0, false, false, "Player_Pistol"}};
    Menu m("dev_server", 1, {{"LocalData_Weapon2", 0}, {"LocalData_Weapon5", 0}});
    m.press("BtnStartGame");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown);
        m.press("BtnWeape");
        EXPECT_EQ(m.menu().ActiveWeapon, s.shown);
        // The choice is stored even while the weapon is locked, as with weapon 1 here.
        EXPECT_EQ(m.app.store->getInt("LocalData_WeaponID"), s.shown);
        EXPECT_EQ(m.shown("wBtnGold"), s.gold);
        EXPECT_EQ(m.shown("wBtnAD"), s.video);
        EXPECT_EQ(m.menu().isweapon, !s.gold && !s.video);
        // The expected name comes from the menu's own table, so this checks the index and the
        // layout of the text, not the wording of the name.
        EXPECT_EQ(m.text("desText1"), "名称:" + m.menu().weaponstr[static_cast<std::size_t>(s.shown)] + "\n属性:???");
        EXPECT_EQ(m.drawnWeapons(), std::vector<std::string>{s.drawn});
    }
    // A new character keeps the weapon shown.
    m.press("BtnWeape", 4);
    // The loop ended on weapon 0, so four presses lead to weapon 4. The new character comes with a
    // new preview, in which the weapon has to be drawn again although it is still locked.
    m.press("BtnRole");
    EXPECT_EQ(m.drawnWeapons(), std::vector<std::string>{"Player_Knife"});
    EXPECT_EQ(m.app.store->getInt("LocalData_WeaponID"), 4);
}

TEST(MainMenuSelection, ThePreviewIsTheCharacterAloneOnThePodiumAndTurnsWhenDragged) {
    Menu m("dev_server", 1);
    MyPrMainMenu& menu = m.menu();
    engine::GameObject& preview = *menu.actualPlayerPrefabs;
    // The preview is built from the playable character, so its control and inventory are switched
    // off and it only stands there.
    EXPECT_FALSE(preview.getComponent<PrTopDownCharController>()->enabled());
    EXPECT_FALSE(preview.getComponent<PrTopDownCharInventory>()->enabled());
    EXPECT_FALSE(preview.transform().find("PlayerSelection")->gameObject().activeSelf());
    EXPECT_EQ(m.app.world.findObjectsOfType<engine::Camera>().size(), 1u);  // the template's own camera is gone
    const float before = preview.transform().eulerAngles().y;
    engine::InputSystem& input = m.app.world.service<engine::InputSystem>();
    // The axis is named in the input map, so the map has to be loaded before the axis can be set.
    ASSERT_TRUE(input.loadMap(m.app.world.service<engine::Content>().root() / "input.json"));
    ASSERT_TRUE(input.setAxis("Mouse X", 1.5f));
    m.app.tick();
    // Called directly in place of a drag event, after the tick in which the axis value takes
    // effect.
    menu.RoleDrag();
    // An axis of 1.5 turns the preview by -15 degrees. Adding 360 before the remainder keeps the
    // result positive: from 180 to 165 gives -15 + 360 = 345.
    EXPECT_NEAR(std::fmod(preview.transform().eulerAngles().y - before + 360.0f, 360.0f), 345.0f, 1e-3f);
}

TEST(MainMenuUnlock, GoldBuysOnceAndTooLittleGoldDoesNothing) {
    Menu m("dev_server", 1, {{"LocalData_Gold", 150}});
    EXPECT_EQ(m.text("goldtext"), "150");
    m.press("BtnStartGame");
    m.press("BtnRole");
    m.press("rBtnGold");
    // Character 1 costs 100, so 150 leaves 50, and the label, the store and the menu's own count
    // have to agree.
    EXPECT_EQ(m.text("goldtext"), "50");
    EXPECT_EQ(m.app.store->getInt("LocalData_Gold"), 50);
    EXPECT_TRUE(m.app.store->hasKey("LocalData_Role1"));
    EXPECT_FALSE(m.shown("rBtnGold"));
    EXPECT_TRUE(m.menu().isrole);
    m.press("BtnWeape");
    // The handler is called with 50 gold, less than weapon 1 costs. The gold, the store and the
    // button must all stay as they were.
    m.menu().OnBtnClickGoldw();
    EXPECT_EQ(m.menu().goldnum, 50);
    EXPECT_FALSE(m.app.store->hasKey("LocalData_Weapon1"));
    EXPECT_TRUE(m.shown("wBtnGold"));
    EXPECT_FALSE(m.menu().isweapon);
}

TEST(MainMenuModes, ModesStartOnlyWithAUsableSelection) {
    // mode button, server, weapon locked?, interstitials sent, level loaded, stored mode
    struct Case {
        const char* button;
        const char* server;
        bool locked;
        std::vector<int> sent;
        bool loads;
        int storedMode;  // -1: none
    };
    // On the public server mode0 sends its message and starts without waiting for an answer, while
    // mode1 sends nothing if the selection is locked. The dev server sends nothing and starts at
    // once.
    const Case cases[] = {
        {"mode0", "public_server", false, {104}, true, 0},
        {"mode0", "public_server", true, {104}, false, -1},  // the interstitial goes out all the same
        {"mode1", "public_server", true, {}, false, -1},
        {"mode1", "dev_server", false, {}, true, 1},
        {"mode2", "dev_server", false, {}, true, 2},
        {"mode2", "dev_server", true, {}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.server + (c.locked ? " locked" : ""));
        Menu m(c.server, 1);
        m.press("BtnStartGame");
        // One press selects weapon 1, which is locked in a fresh store, so the selection is
        // unusable although character 0 is free.
        if (c.locked) m.press("BtnWeape");
        m.app.clearSent();
        m.press(c.button);
        EXPECT_EQ(m.app.sent(), c.sent);
        // Gives a requested load time to happen, and gives the refused cases the same time to show
        // that nothing loads.
        m.app.tick(3);
        // The three modes load the same level for character 0; what tells them apart is the stored
        // mode.
        EXPECT_EQ(m.app.world.activeScene().name(), c.loads ? "BaseDefense01" : "my001");
        // A missing key becomes -1, since 0 is itself a valid mode.
        EXPECT_EQ(m.app.store->hasKey("LocalData_Mode") ? m.app.store->getInt("LocalData_Mode") : -1, c.storedMode);
    }
}

TEST(MainMenuModes, AVideoGrantsOnlyOnResultOneOnceAndOnlyWhileTheMenuLives) {
    Menu m("public_server", 1);
    m.press("BtnStartGame");
    m.app.clearSent();
    m.press("mode1");
    EXPECT_EQ(m.app.sent(), std::vector<int>{105});
    // Result 0 is a refusal: it starts nothing and uses the request up.
    m.app.answer(105, 0);
    m.app.tick(2);
    EXPECT_EQ(m.app.world.activeScene().name(), "my001");
    EXPECT_FALSE(m.app.store->hasKey("LocalData_Mode"));
    // The refused request is answered; a late 1 to it grants nothing.
    m.app.answer(105, 1);
    m.app.tick(2);
    EXPECT_EQ(m.app.world.activeScene().name(), "my001");

    // A video unlock whose answer comes after the menu is gone changes nothing.
    m.press("BtnWeape", 4);
    m.press("wBtnAD");
    // The request is still open when the menu goes. The framework object outlives it, so the
    // answer does arrive, but the menu it would unlock weapon 4 for no longer exists.
    m.app.world.destroyImmediate(m.menu().gameObject());
    m.app.answer(105, 1);
    EXPECT_FALSE(m.app.store->hasKey("LocalData_Weapon4"));
    EXPECT_EQ(m.app.world.log().count(engine::LogLevel::Error), 0);  // nothing reached the gone menu
}

TEST(MainMenuModes, AVideoUnlockReadsTheIndexShownWhenItIsGranted) {
    Menu m("public_server", 1);
    m.press("BtnStartGame");
    m.press("BtnWeape", 4);
    m.press("wBtnAD");
    m.press("BtnWeape");
    // The video was asked for while weapon 4 was shown, and one more press moved on to 5. The
    // grant takes the index of this moment, so 5 is unlocked and 4 stays locked.
    m.app.answer(105, 1);
    EXPECT_TRUE(m.app.store->hasKey("LocalData_Weapon5"));
    EXPECT_FALSE(m.app.store->hasKey("LocalData_Weapon4"));
}

TEST(MainMenuFaults, ACharacterWithoutALevelLoadsNothingAndSaysSo) {
    // Character 1 is owned here, so the start is refused for the missing level and not for a
    // locked selection.
    Menu m("dev_server", 1, {{"LocalData_Role1", 0}});
    // Levels are looked up by character index, so a list of one serves character 0 only.
    m.menu().levelSettings->availableTowerDefenseLevels.resize(1);
    m.press("BtnStartGame");
    m.press("BtnRole");
    m.press("mode0");
    m.app.tick(3);
    EXPECT_EQ(m.app.world.activeScene().name(), "my001");
    EXPECT_EQ(m.app.world.log().count("MyPrMainMenu: no base-defence level for character 1 (the level list has 1)"), 1);
}

TEST(MainMenuFaults, MissingCharactersNamesAndWeaponsAreEmptyAndLogged) {
    PrPlayerSettings* players = nullptr;
    PrWeaponList* weapons = nullptr;
    {
        // The lists are cut before the menu scene loads, because the menu builds its preview from
        // them in its first frame.
        Menu m("dev_server", 1, {}, [&](engine::World& world) {
            auto& content = world.service<engine::Content>();
            players = &content.asset<PrPlayerSettings>("settings/menu_players");
            weapons = &content.asset<PrWeaponList>("settings/weapons");
            players->availableCharacters.clear();
            weapons->weapons.resize(2);
        });
        EXPECT_EQ(m.app.world.log().count("MyPrMainMenu: the player settings list no available characters"), 1);
        EXPECT_FALSE(m.menu().actualPlayerPrefabs);
        EXPECT_EQ(m.app.world.log().count("Exception"), 0);
        m.press("BtnStartGame");
        m.press("BtnRole");
        // With no characters to cycle through, the press leaves the index at 0.
        EXPECT_EQ(m.menu().actualPlayerSelected, 0);
        m.press("BtnWeape", 2);
        // The list keeps weapons 0 and 1, so the second press reaches the first missing one. The
        // selection still moves there, and the gap is logged once.
        EXPECT_EQ(m.menu().ActiveWeapon, 2);
        EXPECT_EQ(m.app.world.log().count("MyPrMainMenu: weapon 2 is not in the weapon list"), 1);
    }
    // A fifth character has no name.
    Menu m("dev_server", 1, {}, [](engine::World& world) {
        auto& characters = world.service<engine::Content>().asset<PrPlayerSettings>("settings/menu_players").availableCharacters;
        // A copy of the first character is complete apart from its name, so the missing name is
        // the only fault the menu can meet.
        characters.push_back(characters[0]);
    });
    m.press("BtnStartGame");
    // Four presses from 0 pass the named characters and stop on index 4, the added one.
    m.press("BtnRole", 4);
    EXPECT_EQ(m.menu().actualPlayerSelected, 4);
    EXPECT_EQ(m.text("desText0"), "名称:\n属性:???");
    EXPECT_EQ(m.app.world.log().count("MyPrMainMenu: character 4 has no name"), 1);
}

}  // namespace

namespace {

TEST(MainMenuMultiplayer, TheButtonLeadsToTheTitleMenuAndTheLobbysReturnComesBackRunning) {
    Menu m("public_server", 1);
    m.press("BtnMultiplayer");
    m.app.tick();
    // An ASSERT, because the rest of the test makes sense only if the button did lead here.
    ASSERT_EQ(m.app.world.activeScene().name(), "Title");
    ASSERT_TRUE(m.app.world.loadSceneNow("Lobby"));
    m.app.tick();
    // As a paused page leaves it.
    m.app.world.setTimeScale(0);
    EXPECT_TRUE(m.app.click("BtnReturn"));
    // Checked before the next tick: the click itself sets time running again, and the scene is
    // looked at only after a further frame.
    EXPECT_EQ(m.app.world.time().timeScale, 1);
    m.app.tick();
    EXPECT_EQ(m.app.world.activeScene().name(), "my001");
}

}  // namespace
