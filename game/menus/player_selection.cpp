/*
 * Runs a character selection in which each player has a podium, a preview and separate buttons.
 * Every frame the players may join, change character and confirm or withdraw, and a level loads
 * once all who joined have confirmed. The lists per player are indexed from zero and sized in
 * start(), so that must run before update(). playerCount and playerReadyCount sum up those lists
 * and change in join() and setConfirmed(), while playersSettings receives the resulting choices.
 */
#include "game/menus/player_selection.h"

#include "engine/input/input_system.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/fx/character_ik.h"
#include "game/player/char_controller.h"

namespace {

// Positions in playerCtrlMap, which input() turns into the name of one player's axis or button.
constexpr std::size_t kHorizontal = 0;
constexpr std::size_t kUse = 11;
constexpr std::size_t kChangeWeapon = 13;
// Every preview holds this weapon of the weapon list.
constexpr std::size_t kPreviewWeapon = 1;

std::size_t slot(int player) { return static_cast<std::size_t>(player); }

}  // namespace

void PrPlayerSelection::reflect(engine::TypeBuilder<PrPlayerSelection>& t) {
    t.field("playersSettings", &PrPlayerSelection::playersSettings);
    t.field("weaponList", &PrPlayerSelection::weaponList);
    t.field("levelSettings", &PrPlayerSelection::levelSettings);
    t.field("playerSelectPos", &PrPlayerSelection::playerSelectPos);
    t.field("allPlayerPrefabs", &PrPlayerSelection::allPlayerPrefabs);
    t.field("actualPlayerPrefabs", &PrPlayerSelection::actualPlayerPrefabs);
    t.field("playerCount", &PrPlayerSelection::playerCount);
    t.field("playerReadyCount", &PrPlayerSelection::playerReadyCount);
    t.field("autoStartPlayer1", &PrPlayerSelection::autoStartPlayer1);
    t.field("actualPlayerSelected", &PrPlayerSelection::actualPlayerSelected);
    t.field("playersInGame", &PrPlayerSelection::playersInGame);
    t.field("characterSelected", &PrPlayerSelection::characterSelected);
    t.field("playerCtrlMap", &PrPlayerSelection::playerCtrlMap);
    t.field("m_isAxisInUse", &PrPlayerSelection::m_isAxisInUse);
    t.field("m_isAxisInUse2", &PrPlayerSelection::m_isAxisInUse2);
    t.field("m_isAxisInUse3", &PrPlayerSelection::m_isAxisInUse3);
    t.field("m_isAxisInUse4", &PrPlayerSelection::m_isAxisInUse4);
    t.field("targetArrow", &PrPlayerSelection::targetArrow);
    t.operation("LoadLevel", &PrPlayerSelection::LoadLevel);
}

void PrPlayerSelection::start() {
    // Cleared so that the index of an earlier level doesn't remain; LoadLevel() sets it again.
    if (levelSettings) levelSettings->actualLevel = 0;
    actualPlayerPrefabs.assign(kPlayers, nullptr);
    if (playersSettings) {
        playersSettings->finalPlayerCount = 0;
        // The players' record cannot list the characters built on it; the scene's list stands then.
        if (!playersSettings->availableCharacters.empty()) allPlayerPrefabs = playersSettings->availableCharacters;
        playerCtrlMap = playersSettings->playerCtrlMap;
        playersSettings->playersInGame.assign(kPlayers, false);
        playersSettings->selectedCharacters.assign(kPlayers, nullptr);
    }
    // These lists need their full size before join() below, which writes to them by index.
    actualPlayerSelected.assign(kPlayers, 0);
    playersInGame.assign(kPlayers, false);
    characterSelected.assign(kPlayers, false);
    if (autoStartPlayer1 && !playersInGame[0]) join(0);
}

// The order lets a player who joins in this frame also change and confirm in it, and the counts
// are up to date when the last step compares them.
void PrPlayerSelection::update() {
    GetPlayerStart();
    GetChangePlayer();
    GetPlayerSelected();
    GetAllPlayersState();
}

// ---- previews -----------------------------------------------------------------------------------

void PrPlayerSelection::SpawnPrefab(int x, int playerPrefabInt) {
    if (playerPrefabInt < 0 || playerPrefabInt >= static_cast<int>(allPlayerPrefabs.size()) ||
        x < 0 || x >= static_cast<int>(playerSelectPos.size())) {
        log().error("PrPlayerSelection: no character " + std::to_string(playerPrefabInt) + " or podium " +
                    std::to_string(x + 1));
        return;
    }
    engine::Transform& podium = *playerSelectPos[slot(x)];
    engine::GameObject& instance =
        world().instantiate(*allPlayerPrefabs[slot(playerPrefabInt)], podium.position(), podium.rotation(), &transform());
    auto* controller = instance.getComponentInChildren<PrTopDownCharController>(true);
    if (!controller) {
        log().error("PrPlayerSelection: the character " + instance.name() + " has no PrTopDownCharController");
        world().destroyImmediate(instance);
        return;
    }
    // Set before DeactivateAllComponents(), which finds the preview through this slot. The
    // controller's object is kept, not the root of the instance.
    actualPlayerPrefabs[slot(x)] = &controller->gameObject();
    auto* inventory = controller->getComponent<PrTopDownCharInventory>();
    if (inventory && playersSettings && playersSettings->TypeSelected != PrPlayerSettings::GameMode::SinglePlayer)
        inventory->SetPlayerColors(1, x, playersSettings.get());
    // The podium's label is optional. A character without an inventory still gets its player line,
    // with an empty name below it.
    if (engine::Text* text = podiumText(x)) {
        text->text = "Player " + std::to_string(x + 1) + "\n" + (inventory ? inventory->characterName : std::string());
        if (playersSettings) text->color = playersSettings->UnselectedTextColor;
    }
    DeactivateAllComponents(instance, podium);
}

void PrPlayerSelection::DeactivateAllComponents(engine::GameObject& playerPrefab, engine::Transform& spawnPos) {
    // The podium is passed in rather than the player, so the number is found again by comparing
    // addresses: the podium at playerSelectPos[2] gives player 2.
    int player = 0;
    while (player < kPlayers && playerSelectPos.size() > slot(player) && playerSelectPos[slot(player)].get() != &spawnPos) ++player;
    engine::GameObject& c = *actualPlayerPrefabs.at(slot(player));
    c.transform().setParent(&spawnPos, true);
    for (const char* part : {"HUD", "PlayerSelection", "Compass"}) {
        if (engine::Transform* child = c.transform().find(part)) child->gameObject().setActive(false);
    }
    if (auto* controller = c.getComponent<PrTopDownCharController>()) controller->setEnabled(false);
    auto* inventory = c.getComponent<PrTopDownCharInventory>();
    if (inventory && inventory->WeaponR && weaponList && weaponList->weapons.size() > kPreviewWeapon &&
        weaponList->weapons[kPreviewWeapon])
        SpawnWeaponAndDeactivate(*weaponList->weapons[kPreviewWeapon], *inventory->WeaponR, c);
    if (inventory) inventory->setEnabled(false);
    // The preview was moved out of the template's root, which would otherwise bring its camera along.
    if (&playerPrefab != &c) world().destroyImmediate(playerPrefab);
}

void PrPlayerSelection::SpawnWeaponAndDeactivate(engine::GameObject& weapon, engine::Transform& weaponNode,
                                                 engine::GameObject& playerNode) {
    engine::GameObject& made = world().instantiate(weapon, weaponNode.position(), weaponNode.rotation(), &weaponNode);
    auto* shooter = made.getComponent<PrWeapon>();
    if (shooter) shooter->TurnOffLaser();
    if (auto* ik = playerNode.getComponent<PrCharacterIK>()) {
        // A weapon without an ArmIK child leaves the left hand's target as the character's
        // template set it.
        if (engine::Transform* arm = made.transform().find("ArmIK")) ik->leftHandTarget = arm;
    }
    if (shooter) shooter->setEnabled(false);
    made.transform().setLocalRotation(engine::Quaternion::euler(90, 0, 0));
}

void PrPlayerSelection::DestroyPlayerPrefab(int playerNmb) {
    engine::Ref<engine::GameObject>& preview = actualPlayerPrefabs.at(slot(playerNmb));
    if (preview) world().destroyImmediate(*preview);
    // Cleared so that a spawn that fails afterwards leaves an empty slot, not a reference to the
    // destroyed preview.
    preview = nullptr;
}

void PrPlayerSelection::ChangeActualSelectedPlayer(int playerNmb, int Add) {
    const int count = static_cast<int>(allPlayerPrefabs.size());
    // Leaves before the remainder below, which is undefined for a count of zero.
    if (count == 0) return;
    int& chosen = actualPlayerSelected.at(slot(playerNmb));
    // An Add of 1 steps forward and another value steps back, both wrapping round. With four
    // characters, 3 goes forward to 0, and 0 goes back to (0 + 4 - 1) % 4 = 3; adding count keeps
    // the sum from going negative.
    chosen = Add == 1 ? (chosen + 1) % count : (chosen + count - 1) % count;
    DestroyPlayerPrefab(playerNmb);
    SpawnPrefab(playerNmb, chosen);
}

// ---- the players' buttons -----------------------------------------------------------------------

void PrPlayerSelection::GetPlayerStart() {
    engine::InputSystem& in = world().service<engine::InputSystem>();
    for (int p = 0; p < kPlayers; ++p) {
        // The start buttons number every player from one, so the first uses Player1Start, whereas
        // input() gives the first player's names no number. Players already in the game are
        // skipped so that they aren't counted twice.
        if (in.getButtonDown("Player" + std::to_string(p + 1) + "Start") && !playersInGame[slot(p)]) join(p);
    }
    if (playersSettings) playersSettings->finalPlayerCount = playerCount;
}

void PrPlayerSelection::GetChangePlayer() {
    engine::InputSystem& in = world().service<engine::InputSystem>();
    for (int p = 0; p < kPlayers; ++p) {
        // A confirmed player has to withdraw before changing character, which keeps the stored
        // choice equal to the preview.
        if (!playersInGame[slot(p)] || characterSelected[slot(p)]) continue;
        const float horizontal = in.getAxisRaw(input(kHorizontal, p));
        bool& latch = axisLatch(p);
        // One push makes one step: the latch holds until the axis is back at zero, otherwise a
        // held stick would change the character every frame.
        if (horizontal == 0) {
            latch = false;
        } else if (!latch) {
            ChangeActualSelectedPlayer(p, horizontal > 0 ? 1 : -1);
            latch = true;
        }
    }
}

void PrPlayerSelection::GetPlayerSelected() {
    engine::InputSystem& in = world().service<engine::InputSystem>();
    for (int p = 0; p < kPlayers; ++p) {
        if (!playersInGame[slot(p)]) continue;
        // If both buttons go down in the same frame, the withdrawal is handled last and wins.
        if (in.getButtonDown(input(kUse, p))) setConfirmed(p, true);
        if (in.getButtonDown(input(kChangeWeapon, p))) setConfirmed(p, false);
    }
}

void PrPlayerSelection::GetAllPlayersState() {
    const std::vector<std::string>* levels = chosenModeLevels();
    // With nobody in the game both counts are zero and equal, so the first test keeps an empty
    // screen from loading a level.
    if (playerCount > 0 && playerCount == playerReadyCount && levels && !levels->empty()) LoadLevel();
}

void PrPlayerSelection::LoadLevel() {
    const std::vector<std::string>* levels = chosenModeLevels();
    // Tested again because this method is also registered as an operation and can be reached
    // without GetAllPlayersState(). A list that isn't null also means levelSettings is set, so it
    // is used below without a test.
    if (!levels || levels->empty()) return;
    // A random draw leaves out the list's last level.
    const int last = static_cast<int>(levels->size()) - 1;
    // With five levels, last is 4 and the draw gives 0 to 3. A single level makes last 0 and is
    // taken without a draw, as is the first level when selectRandomLevel is off.
    const int index = levelSettings->selectRandomLevel && last > 0 ? world().random().range(0, last) : 0;
    levelSettings->actualLevel = index;
    if (PrLevelSettings::loadListedLevel(world(), (*levels)[slot(index)])) return;
    // Otherwise the start check would try again every frame; the players choose again or go back.
    for (int p = 0; p < kPlayers; ++p) setConfirmed(p, false);
}

// ---- helpers ------------------------------------------------------------------------------------

std::string PrPlayerSelection::input(std::size_t index, int player) const {
    const std::string& base = index < playerCtrlMap.size() ? playerCtrlMap[index] : PrPlayerSettings().playerCtrlMap.at(index);
    // The first player uses the plain name and the others add their number, so a name X becomes X,
    // X2, X3 and X4 for players 0 to 3.
    return player == 0 ? base : base + std::to_string(player + 1);
}

// Returns a reference so that GetChangePlayer() can test and set the player's own latch; numbers
// other than 0 to 2 share the fourth.
bool& PrPlayerSelection::axisLatch(int player) {
    switch (player) {
        case 0: return m_isAxisInUse;
        case 1: return m_isAxisInUse2;
        case 2: return m_isAxisInUse3;
        default: return m_isAxisInUse4;
    }
}

// Call it just for a player who isn't in the game yet, as both callers check. A second call would
// raise playerCount again, and the ready count could then no longer reach it.
void PrPlayerSelection::join(int player) {
    SpawnPrefab(player, 0);
    playersInGame[slot(player)] = true;
    if (playersSettings) playersSettings->playersInGame.at(slot(player)) = true;
    ++playerCount;
}

void PrPlayerSelection::setConfirmed(int player, bool confirmed) {
    // Repeated presses end here, so playerReadyCount moves once per real change and matches the
    // number of confirmed players.
    if (characterSelected[slot(player)] == confirmed) return;
    characterSelected[slot(player)] = confirmed;
    if (engine::Text* text = podiumText(player); text && playersSettings)
        text->color = confirmed ? playersSettings->SelectedTextColor : playersSettings->UnselectedTextColor;
    if (playersSettings) {
        const int chosen = actualPlayerSelected[slot(player)];
        // Stores the character's template, not the preview on the podium; withdrawing clears the
        // entry.
        playersSettings->selectedCharacters.at(slot(player)) =
            confirmed && chosen < static_cast<int>(allPlayerPrefabs.size()) ? allPlayerPrefabs[slot(chosen)] : nullptr;
    }
    playerReadyCount += confirmed ? 1 : -1;
}

// Gives null for a player without a podium or a podium without a text, so callers test the result
// before using it.
engine::Text* PrPlayerSelection::podiumText(int player) const {
    if (slot(player) >= playerSelectPos.size() || !playerSelectPos[slot(player)]) return nullptr;
    return playerSelectPos[slot(player)]->gameObject().getComponentInChildren<engine::Text>(true);
}

// Points into levelSettings, so the result is valid just as long as that object and its list are.
// It is null when either settings object is missing.
const std::vector<std::string>* PrPlayerSelection::chosenModeLevels() const {
    if (!levelSettings || !playersSettings) return nullptr;
    switch (playersSettings->TypeSelected) {
        case PrPlayerSettings::GameMode::SinglePlayer: return &levelSettings->availableSinglePlayerLevels;
        case PrPlayerSettings::GameMode::Cooperative: return &levelSettings->availableCoopLevels;
        case PrPlayerSettings::GameMode::DeathMatch: return &levelSettings->availableMultiplayerLevels;
        case PrPlayerSettings::GameMode::Survival: return &levelSettings->availableSurvivalLevels;
        case PrPlayerSettings::GameMode::TowerDefense: return &levelSettings->availableTowerDefenseLevels;
    }
    return nullptr;
}
