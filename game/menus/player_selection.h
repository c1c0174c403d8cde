#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/render/mesh.h"
#include "engine/ui/graphics.h"
#include "game/data/bool_list.h"
#include "game/data/settings.h"

// The local multi-player lobby: up to four players join with their start buttons, cycle characters on
// their own podiums, confirm, and the chosen mode's level loads once every joined player is ready.
class PrPlayerSelection : public engine::Component {
public:
    static constexpr int kPlayers = 4;

    engine::Ref<PrPlayerSettings> playersSettings;
    engine::Ref<PrWeaponList> weaponList;
    engine::Ref<PrLevelSettings> levelSettings;
    std::vector<engine::Ref<engine::Transform>> playerSelectPos;
    std::vector<engine::Ref<engine::GameObject>> allPlayerPrefabs;
    std::vector<engine::Ref<engine::GameObject>> actualPlayerPrefabs = std::vector<engine::Ref<engine::GameObject>>(kPlayers);
    int playerCount = 0;
    // The confirmed players: one per player's change into or out of the confirmed state.
    int playerReadyCount = 0;
    bool autoStartPlayer1 = false;
    std::vector<int> actualPlayerSelected = std::vector<int>(kPlayers);
    BoolList playersInGame = BoolList(kPlayers);
    BoolList characterSelected = BoolList(kPlayers);
    std::vector<std::string> playerCtrlMap = PrPlayerSettings().playerCtrlMap;
    bool m_isAxisInUse = false;
    bool m_isAxisInUse2 = false;
    bool m_isAxisInUse3 = false;
    bool m_isAxisInUse4 = false;
    engine::Ref<engine::Mesh> targetArrow;

    static void reflect(engine::TypeBuilder<PrPlayerSelection>& t);

    void start() override;
    void update() override;

    void SpawnPrefab(int x, int playerPrefabInt);
    void DeactivateAllComponents(engine::GameObject& playerPrefab, engine::Transform& spawnPos);
    void SpawnWeaponAndDeactivate(engine::GameObject& weapon, engine::Transform& weaponNode, engine::GameObject& playerNode);
    void DestroyPlayerPrefab(int playerNmb);
    void ChangeActualSelectedPlayer(int playerNmb, int Add);
    void GetPlayerStart();
    void GetChangePlayer();
    void GetPlayerSelected();
    void GetAllPlayersState();
    void LoadLevel();

private:
    // The player's input: the base name for player 1, the base name and the player's digit after it.
    std::string input(std::size_t index, int player) const;
    bool& axisLatch(int player);
    void join(int player);
    void setConfirmed(int player, bool confirmed);
    engine::Text* podiumText(int player) const;
    const std::vector<std::string>* chosenModeLevels() const;
};
