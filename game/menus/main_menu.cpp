/*
 * Drives a title menu with a live character preview. start() resets the player settings, builds
 * the first character and wires the buttons. The selection buttons then move actualPlayerSelected
 * and ActiveWeapon and set isrole and isweapon, which the three mode buttons require before a
 * level is loaded. A new character passes through SpawnPrefab(), DeactivateAllComponents() and
 * InstantiateWeapons(), so its weapon models are rebuilt under its own hand. Gold, unlocks, the
 * weapon and the play mode are written to the SavedData store as they change.
 */
#include "game/menus/main_menu.h"

#include "engine/input/input_system.h"
#include "game/app/advertising.h"
#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/saved_data.h"
#include "game/app/ui_component.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/player/char_controller.h"

using Zorvin::PlatformMessage;
namespace Advertising = Zorvin::Advertising;
namespace SavedData = Zorvin::SavedData;

namespace {

// Old listeners go first, so wiring a button again replaces its handler instead of making one
// press run it twice.
template <class T>
void onClick(engine::Button& button, engine::Ref<T> self, void (T::*handler)()) {
    button.onClick.removeAllListeners();
    button.onClick.addListener([self, handler] { ((*self).*handler)(); });
}

}  // namespace

void MyPrMainMenu::reflect(engine::TypeBuilder<MyPrMainMenu>& t) {
    t.field("playersSettings", &MyPrMainMenu::playersSettings);
    t.field("weaponList", &MyPrMainMenu::weaponList);
    t.field("levelSettings", &MyPrMainMenu::levelSettings);
    t.field("BtnStartGame", &MyPrMainMenu::BtnStartGame);
    t.field("BtnReturn", &MyPrMainMenu::BtnReturn);
    t.field("BtnRole", &MyPrMainMenu::BtnRole);
    t.field("BtnWeape", &MyPrMainMenu::BtnWeape);
    t.field("playerSelectPos", &MyPrMainMenu::playerSelectPos);
    t.field("mode", &MyPrMainMenu::mode);
    t.field("Page", &MyPrMainMenu::Page);
    t.field("allPlayerPrefabs", &MyPrMainMenu::allPlayerPrefabs);
    t.field("actualPlayerPrefabs", &MyPrMainMenu::actualPlayerPrefabs);
    t.field("actualPlayerSelected", &MyPrMainMenu::actualPlayerSelected);
    t.field("playersInGame", &MyPrMainMenu::playersInGame);
    t.field("m_isAxisInUse", &MyPrMainMenu::m_isAxisInUse);
    t.field("weaponNode", &MyPrMainMenu::weaponNode);
    t.field("ActiveWeapon", &MyPrMainMenu::ActiveWeapon);
    t.field("Weapon", &MyPrMainMenu::Weapon);
    t.field("targetArrow", &MyPrMainMenu::targetArrow);
    t.field("goldnum", &MyPrMainMenu::goldnum);
    t.field("goldtext", &MyPrMainMenu::goldtext);
    t.field("rolestr", &MyPrMainMenu::rolestr);
    t.field("weaponstr", &MyPrMainMenu::weaponstr);
    t.field("rBtnAD", &MyPrMainMenu::rBtnAD);
    t.field("rBtnGold", &MyPrMainMenu::rBtnGold);
    t.field("wBtnAD", &MyPrMainMenu::wBtnAD);
    t.field("wBtnGold", &MyPrMainMenu::wBtnGold);
    t.field("desText", &MyPrMainMenu::desText);
    t.field("isrole", &MyPrMainMenu::isrole);
    t.field("isweapon", &MyPrMainMenu::isweapon);
    t.field("title", &MyPrMainMenu::title);
    t.field("emil", &MyPrMainMenu::emil);
    t.field("btn_more", &MyPrMainMenu::btn_more);
    t.field("btn_yszc", &MyPrMainMenu::btn_yszc);
    t.field("backKey", &MyPrMainMenu::backKey);
    t.operation("OnBtnClickStartGame", &MyPrMainMenu::OnBtnClickStartGame);
    t.operation("OnBtnClickReturn", &MyPrMainMenu::OnBtnClickReturn);
    t.operation("OnClickBtnYSZC", &MyPrMainMenu::OnClickBtnYSZC);
    t.operation("OnBtnClickMode0", &MyPrMainMenu::OnBtnClickMode0);
    t.operation("OnBtnClickMode1", &MyPrMainMenu::OnBtnClickMode1);
    t.operation("OnBtnClickMode2", &MyPrMainMenu::OnBtnClickMode2);
    t.operation("OnBtnClickMode", &MyPrMainMenu::OnBtnClickMode);
    t.operation("OnBtnClickChangePlayer", &MyPrMainMenu::OnBtnClickChangePlayer);
    t.operation("OnBtnClickChangeWeapon", &MyPrMainMenu::OnBtnClickChangeWeapon);
    t.operation("OnBtnClickGoldr", &MyPrMainMenu::OnBtnClickGoldr);
    t.operation("OnBtnClickADr", &MyPrMainMenu::OnBtnClickADr);
    t.operation("OnBtnClickGoldw", &MyPrMainMenu::OnBtnClickGoldw);
    t.operation("OnBtnClickADw", &MyPrMainMenu::OnBtnClickADw);
    t.operation("RoleDrag", &MyPrMainMenu::RoleDrag);
}

// ---- the menu -----------------------------------------------------------------------------------

void MyPrMainMenu::start() {
    playersSettings->finalPlayerCount = 0;
    // Set before the first preview is built, because SpawnPrefab() reads it: in a mode other than
    // SinglePlayer the character gets its player colours.
    playersSettings->TypeSelected = PrPlayerSettings::GameMode::TowerDefense;
    allPlayerPrefabs = playersSettings->availableCharacters;
    if (allPlayerPrefabs.empty()) log().error("MyPrMainMenu: the player settings list no available characters");
    // Sized here for four players so that index 0, the one slot this menu fills, exists when it is
    // set below.
    playersSettings->playersInGame.assign(4, false);
    playersSettings->selectedCharacters.assign(4, nullptr);
    // With no characters the spawn is skipped, since SpawnPrefab() would throw on index 0 of an
    // empty list. playersInGame then stays as it was, and while it is false the character button
    // changes nothing.
    if (!playersInGame && !allPlayerPrefabs.empty()) {
        SpawnPrefab(0, 0);
        playersInGame = true;
        playersSettings->playersInGame[0] = true;
    }
    showPage(0);

    const engine::Ref<MyPrMainMenu> self(this);
    onClick(*BtnStartGame, self, &MyPrMainMenu::OnBtnClickStartGame);
    onClick(*BtnReturn, self, &MyPrMainMenu::OnBtnClickReturn);
    onClick(*BtnRole, self, &MyPrMainMenu::OnBtnClickChangePlayer);
    onClick(*BtnWeape, self, &MyPrMainMenu::OnBtnClickChangeWeapon);
    // The list needs at least three buttons; at() throws on a shorter one, which would also cut
    // off the rest of the setup below.
    onClick(*mode.at(0), self, &MyPrMainMenu::OnBtnClickMode0);
    onClick(*mode.at(1), self, &MyPrMainMenu::OnBtnClickMode1);
    onClick(*mode.at(2), self, &MyPrMainMenu::OnBtnClickMode2);

    engine::KeyValueStore& store = SavedData::store(world());
    // Without a saved amount the key is created at zero, so the next menu finds one to read.
    if (store.hasKey(SavedData::LocalData_Gold)) goldnum = SavedData::gold(store, log());
    else store.setInt(SavedData::LocalData_Gold, 0);
    goldtext->text = std::to_string(goldnum);

    if (PlatformMessage::mChannel == PlatformMessage::PLATFORM_HUAWEI) {
        emil->gameObject().setActive(false);
    } else {
        std::string& contact = emil->text;
        const std::string placeholder = "@Pararm1";
        // The search goes on behind the inserted text, so a replacement that contained the
        // placeholder itself could not loop forever. With a match at 10 and five characters
        // inserted, the next search starts at 15.
        for (std::size_t at = contact.find(placeholder); at != std::string::npos;
             at = contact.find(placeholder, at + PlatformMessage::mQQ.size())) {
            contact.replace(at, placeholder.size(), PlatformMessage::mQQ);
        }
    }
    title->text = PlatformMessage::mCompany;

    // The rest applies to the public server. On another one btn_more is neither hidden nor rewired
    // here, btn_yszc gets no handler from this method and the back key gets no extra button.
    if (PlatformMessage::mServertype != PlatformMessage::SERVER_PUBLIC) return;
    if (PlatformMessage::mChannel == PlatformMessage::PLATFORM_OPPO) {
        btn_more->onClick.removeAllListeners();
        btn_more->onClick.addListener(
            [] { Zorvin::GameEntry::OPPOSDK()->OPPOCommon(Zorvin::OPPOSDKComponent::EVENT_MORE); });
    } else {
        btn_more->gameObject().setActive(false);
    }
    onClick(*btn_yszc, self, &MyPrMainMenu::OnClickBtnYSZC);
    // The page lives with the start-up's objects, which a menu opened on its own lacks.
    if (backKey && Zorvin::GameEntry::UI())
        backKey->buttons.insert(backKey->buttons.begin(), Zorvin::GameEntry::UI()->btn_close);
}

// Just switches the page. The chosen character and weapon are not touched, so they are still
// selected when the player goes back and returns.
void MyPrMainMenu::OnBtnClickStartGame() {
    Advertising::requestInterstitial();
    showPage(1);
}

void MyPrMainMenu::OnBtnClickReturn() {
    Advertising::requestInterstitial();
    showPage(0);
}

void MyPrMainMenu::OnClickBtnYSZC() {
    Zorvin::GameEntry::UI()->pag_Protocol->setActive(true);
}

void MyPrMainMenu::OnBtnClickMode0() {
    // Asked for even when the selection cannot be played.
    Advertising::requestInterstitial();
    // The flags decide, without another look in the store, so each selection or unlock handler has
    // to keep them current.
    if (!isrole || !isweapon) return;
    // Stored before the load, because OnBtnClickMode() is not told the mode.
    SavedData::store(world()).setInt(SavedData::LocalData_Mode, SavedData::Normal);
    OnBtnClickMode();
}

void MyPrMainMenu::OnBtnClickMode1() { startMode(SavedData::UnlimitedGold); }

void MyPrMainMenu::OnBtnClickMode2() { startMode(SavedData::UnlimitedAmmo); }

// The character also picks the level: actualPlayerSelected is used as the index into the
// tower-defence list. With four characters and three levels, character 3 logs the error and the
// menu stays open.
void MyPrMainMenu::OnBtnClickMode() {
    const std::vector<std::string>& levels = levelSettings->availableTowerDefenseLevels;
    if (actualPlayerSelected < 0 || actualPlayerSelected >= static_cast<int>(levels.size())) {
        log().error("MyPrMainMenu: no base-defence level for character " + std::to_string(actualPlayerSelected) +
                    " (the level list has " + std::to_string(levels.size()) + ")");
        return;
    }
    PrLevelSettings::loadListedLevel(world(), levels[static_cast<std::size_t>(actualPlayerSelected)]);
}

// Exactly one index is switched on and the other pages are switched off, so an index outside the
// list would hide them all. Empty entries are skipped.
void MyPrMainMenu::showPage(int shown) {
    for (std::size_t i = 0; i < Page.size(); ++i) {
        if (Page[i]) Page[i]->setActive(static_cast<int>(i) == shown);
    }
}

// Storing the mode and loading the level both happen in the callback handed to rewardedVideo(), so
// a request that doesn't run it leaves the saved mode as it was. The selection is checked first,
// which spares the player a video for a choice that can't be played.
void MyPrMainMenu::startMode(int playMode) {
    if (!isrole || !isweapon) return;
    const engine::Ref<MyPrMainMenu> self(this);
    Advertising::rewardedVideo(self, [self, playMode] {
        SavedData::store(self->world()).setInt(SavedData::LocalData_Mode, playMode);
        self->OnBtnClickMode();
    });
}

// ---- character and weapon selection -------------------------------------------------------------

void MyPrMainMenu::OnBtnClickChangePlayer() {
    Advertising::requestInterstitial();
    if (!playersInGame) return;
    m_isAxisInUse = true;
    ChangeActualSelectedPlayer();
    m_isAxisInUse = false;
}

// Steps through weapons 0 to 8 and wraps round to 0, which is usable without asking the store.
// While locked, weapons 1 to 3 offer the gold button and 4 to 8 the video button: going from 3 to
// 4 hides the first and shows the second. A locked weapon is still shown in the preview, but
// isweapon keeps the mode buttons from starting with it.
void MyPrMainMenu::OnBtnClickChangeWeapon() {
    Advertising::requestInterstitial();
    if (ActiveWeapon >= kWeaponCount - 1) {
        ActiveWeapon = 0;
        show(wBtnAD, false);
        show(wBtnGold, false);
        colourTexts(1, 4, true);
        isweapon = true;
    } else {
        const int n = ++ActiveWeapon;
        isweapon = SavedData::isWeaponUnlocked(SavedData::store(world()), n);
        if (n <= 3) {
            show(wBtnAD, false);
            show(wBtnGold, !isweapon);
        } else {
            show(wBtnGold, false);
            show(wBtnAD, !isweapon);
        }
        colourTexts(1, 4, isweapon);
    }
    // Must follow the change of isweapon, which decides the status line.
    statusRefresh();
    desText.at(1)->text = "名称:" + weaponName(ActiveWeapon) + "\n属性:???";
    PickupWeapon(ActiveWeapon);
}

// The price leaves the field, the label and the store together so that the three agree: 250 gold
// becomes 150, while 99 changes nothing. Clearing the lock in isrole lets the mode buttons work at
// once, without selecting the character again.
void MyPrMainMenu::OnBtnClickGoldr() {
    if (goldnum < kUnlockPrice) return;
    goldnum -= kUnlockPrice;
    goldtext->text = std::to_string(goldnum);
    show(rBtnGold, false);
    engine::KeyValueStore& store = SavedData::store(world());
    store.setInt(SavedData::LocalData_Gold, goldnum);
    SavedData::unlockRole(store, actualPlayerSelected);
    isrole = true;
    colourTexts(0, 3, true);
    statusRefresh();
}

// The callback unlocks whichever character is selected when it runs, because unlockRoleShown()
// reads actualPlayerSelected at that time and not when the video is requested.
void MyPrMainMenu::OnBtnClickADr() {
    const engine::Ref<MyPrMainMenu> self(this);
    Advertising::rewardedVideo(self, [self] { self->unlockRoleShown(); });
}

void MyPrMainMenu::OnBtnClickGoldw() {
    if (goldnum < kUnlockPrice) return;
    goldnum -= kUnlockPrice;
    goldtext->text = std::to_string(goldnum);
    // Hiding the button keeps the same weapon from being paid for again, as this handler doesn't
    // test isweapon itself.
    show(wBtnGold, false);
    engine::KeyValueStore& store = SavedData::store(world());
    store.setInt(SavedData::LocalData_Gold, goldnum);
    SavedData::unlockWeapon(store, ActiveWeapon);
    isweapon = true;
    colourTexts(1, 4, true);
    statusRefresh();
}

// As with characters, the weapon unlocked is the one in ActiveWeapon when the callback runs.
void MyPrMainMenu::OnBtnClickADw() {
    const engine::Ref<MyPrMainMenu> self(this);
    Advertising::rewardedVideo(self, [self] { self->unlockWeaponShown(); });
}

void MyPrMainMenu::RoleDrag() {
    if (!actualPlayerPrefabs) return;
    // The negative factor turns the preview against the sign of the mouse movement: an axis value
    // of 0.5 gives a turn of -5. Turning about the world's up axis keeps the character upright.
    const float turn = -10 * world().service<engine::InputSystem>().getAxis("Mouse X");
    actualPlayerPrefabs->transform().rotate(engine::Vector3::up(), turn, engine::Space::World);
}

// Moves to the next character and wraps to 0, which is usable without asking the store. While
// locked, character 1 offers the gold button and later ones the video button. With four
// characters, 3 is followed by 0.
void MyPrMainMenu::ChangeActualSelectedPlayer() {
    const int count = static_cast<int>(allPlayerPrefabs.size());
    if (actualPlayerSelected < count - 1) {
        const int n = ++actualPlayerSelected;
        isrole = SavedData::isRoleUnlocked(SavedData::store(world()), n);
        if (n == 1) {
            show(rBtnAD, false);
            show(rBtnGold, !isrole);
        } else {
            show(rBtnGold, false);
            show(rBtnAD, !isrole);
        }
        colourTexts(0, 3, isrole);
    } else {
        actualPlayerSelected = 0;
        show(rBtnAD, false);
        show(rBtnGold, false);
        colourTexts(0, 3, true);
        isrole = true;
    }
    desText.at(0)->text = "名称:" + roleName(actualPlayerSelected) + "\n属性:???";
    statusRefresh();
    // Removed at once, before the next character is built at the same spot, so the two don't stand
    // inside each other. The weapon models hang under its hand and go with it.
    if (actualPlayerPrefabs) world().destroyImmediate(*actualPlayerPrefabs);
    // An empty list leaves the selection at 0, and 0 < 0 fails, so nothing is spawned.
    if (actualPlayerSelected < count) SpawnPrefab(0, actualPlayerSelected);
}

// x is the player number used for the colours, and playerPrefabInt the index of the character. An
// index outside the list makes at() throw, so callers check it against the list first.
void MyPrMainMenu::SpawnPrefab(int x, int playerPrefabInt) {
    const engine::Ref<engine::GameObject>& prefab = allPlayerPrefabs.at(static_cast<std::size_t>(playerPrefabInt));
    engine::GameObject& instance =
        world().instantiate(*prefab, playerSelectPos->position(), playerSelectPos->rotation(), &transform());
    auto* controller = instance.getComponentInChildren<PrTopDownCharController>(true);
    if (!controller) {
        log().error("MyPrMainMenu: the character " + prefab->name() + " has no PrTopDownCharController");
        // Without a controller there is no object to use as the preview, so the copy is removed
        // rather than left standing on the podium.
        world().destroyImmediate(instance);
        return;
    }
    // This is the controller's object, which may sit below the root of the instance. It must be
    // set before DeactivateAllComponents(), which reaches the preview through this field.
    actualPlayerPrefabs = &controller->gameObject();
    if (playersSettings->TypeSelected != PrPlayerSettings::GameMode::SinglePlayer) {
        if (auto* inventory = controller->getComponent<PrTopDownCharInventory>())
            inventory->SetPlayerColors(1, x, playersSettings.get());
    }
    DeactivateAllComponents(instance, *playerSelectPos);
}

// Turns a playable character into a display model: it moves to the podium, loses its HUD parts and
// stops being controlled. The order counts, since the preview has to leave the template's root
// before that root is destroyed.
void MyPrMainMenu::DeactivateAllComponents(engine::GameObject& playerPrefab, engine::Transform& spawnPos) {
    engine::GameObject& c = *actualPlayerPrefabs;
    c.transform().setParent(&spawnPos, true);
    // The character templates keep their HUD beside the controller's object; what is not there is skipped.
    // The compass only means something in a level.
    for (const char* part : {"HUD", "PlayerSelection", "Compass"}) {
        if (engine::Transform* child = c.transform().find(part)) child->gameObject().setActive(false);
    }
    if (auto* controller = c.getComponent<PrTopDownCharController>()) controller->setEnabled(false);
    auto* inventory = c.getComponent<PrTopDownCharInventory>();
    // Taken afresh for each character, before the weapons are built under it. Without an inventory
    // it becomes null, and PickupWeapon() then builds nothing.
    weaponNode = inventory ? inventory->WeaponR : engine::Ref<engine::Transform>();
    InstantiateWeapons();
    if (inventory) inventory->setEnabled(false);
    // The preview was moved out of the root, so it outlives it; at once, so the template's camera never
    // meets the menu's.
    if (&playerPrefab != &c) world().destroyImmediate(playerPrefab);
}

// Every slot is emptied first, because the previous character took its models with it. With
// ActiveWeapon 2, models 0 and 1 stay visible until model 2 exists; from then on each call hides
// them all and shows 2 again.
void MyPrMainMenu::InstantiateWeapons() {
    Weapon.assign(weaponList->weapons.size(), nullptr);
    for (std::size_t k = 0; k < Weapon.size(); ++k) PickupWeapon(static_cast<int>(k));
}

// The first call for a weapon builds its model in the hand, and later calls just switch to the one
// already there. The weapon list and the Weapon slots share their indices.
void MyPrMainMenu::PickupWeapon(int weaponType) {
    // A weapon the list does not hold, or a character without a hand, shows no weapon.
    if (weaponType < 0 || weaponType >= static_cast<int>(Weapon.size()) ||
        !weaponList->weapons[static_cast<std::size_t>(weaponType)]) {
        log().warning("MyPrMainMenu: weapon " + std::to_string(weaponType) + " is not in the weapon list");
        return;
    }
    if (!weaponNode) return;
    if (Weapon[static_cast<std::size_t>(weaponType)]) {
        ChangeToWeapon(weaponType);
        return;
    }
    engine::Transform& hand = *weaponNode;
    engine::GameObject& made = world().instantiate(*weaponList->weapons[static_cast<std::size_t>(weaponType)],
                                                   hand.position(), hand.rotation(), &hand);
    made.transform().setLocalRotation(engine::Quaternion::euler(90, 0, 0));
    if (auto* weapon = made.getComponent<PrWeapon>()) {
        made.setName("Player_" + weapon->WeaponName);
        // The model is for display, so its weapon component is switched off.
        weapon->setEnabled(false);
    }
    Weapon[static_cast<std::size_t>(weaponType)] = &made;
    // Goes back to the selected weapon, not the one just built, so that filling the slots doesn't
    // change the player's choice.
    ChangeToWeapon(ActiveWeapon);
}

// An index outside the slots, or a slot without a model, changes nothing: the current model stays
// visible and the saved weapon stays as it is. Otherwise all models are hidden before one is
// shown, so two weapons are not seen in the hand together.
void MyPrMainMenu::ChangeToWeapon(int weaponInt) {
    if (weaponInt < 0 || weaponInt >= static_cast<int>(Weapon.size()) || !Weapon[static_cast<std::size_t>(weaponInt)])
        return;
    for (const engine::Ref<engine::GameObject>& w : Weapon) {
        if (!w) continue;
        if (auto* weapon = w->getComponent<PrWeapon>(); weapon && weapon->LaserSight) weapon->LaserSight->setEnabled(false);
        w->setActive(false);
    }
    ActiveWeapon = weaponInt;
    // Written on each switch, so rebuilding the weapons for a new character also saves the
    // ActiveWeapon it kept.
    SavedData::store(world()).setInt(SavedData::LocalData_WeaponID, weaponInt);
    Weapon[static_cast<std::size_t>(weaponInt)]->setActive(true);
}

// The status line doesn't follow the flags by itself, so this has to be called after isrole or
// isweapon changes. One locked item is enough to show the unusable text.
void MyPrMainMenu::statusRefresh() {
    const bool usable = isrole && isweapon;
    engine::Text& status = *desText.at(2);
    status.text = usable ? "人物武器可使用" : "人物或武器不可使用";
    status.color = usable ? playersSettings->SelectedTextColor : playersSettings->UnselectedTextColor;
}

// The pairs are 0 and 3 for the character, 1 and 4 for the weapon; entry 2 is the status line.
// desText therefore needs five entries, or at() throws.
void MyPrMainMenu::colourTexts(int first, int second, bool usable) {
    const engine::Color colour = usable ? playersSettings->SelectedTextColor : playersSettings->UnselectedTextColor;
    desText.at(static_cast<std::size_t>(first))->color = colour;
    desText.at(static_cast<std::size_t>(second))->color = colour;
}

void MyPrMainMenu::show(const engine::Ref<engine::Button>& button, bool shown) {
    button->gameObject().setActive(shown);
}

// An index without a name gives an empty string and a warning, so the character can still be
// selected and shown.
std::string MyPrMainMenu::roleName(int index) {
    if (index >= 0 && index < static_cast<int>(rolestr.size())) return rolestr[static_cast<std::size_t>(index)];
    log().warning("MyPrMainMenu: character " + std::to_string(index) + " has no name");
    return {};
}

std::string MyPrMainMenu::weaponName(int index) {
    if (index >= 0 && index < static_cast<int>(weaponstr.size())) return weaponstr[static_cast<std::size_t>(index)];
    log().warning("MyPrMainMenu: weapon " + std::to_string(index) + " has no name");
    return {};
}

// The unlock without the price: the gold stays as it is, and the store, the flag and the texts
// change as they do after a purchase.
void MyPrMainMenu::unlockRoleShown() {
    show(rBtnAD, false);
    SavedData::unlockRole(SavedData::store(world()), actualPlayerSelected);
    isrole = true;
    colourTexts(0, 3, true);
    statusRefresh();
}

// Needs ActiveWeapon to be the weapon being unlocked, since it takes no index of its own.
void MyPrMainMenu::unlockWeaponShown() {
    show(wBtnAD, false);
    SavedData::unlockWeapon(SavedData::store(world()), ActiveWeapon);
    isweapon = true;
    colourTexts(1, 4, true);
    statusRefresh();
}
