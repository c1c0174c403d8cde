#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/mesh.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/data/settings.h"
#include "game/fx/pause_menu.h"

// The main menu: a front page, and a selection page where the player cycles characters and weapons,
// unlocks them with gold or a rewarded video, turns the preview on its podium and starts a play mode.
class MyPrMainMenu : public engine::Component {
public:
    engine::Ref<PrPlayerSettings> playersSettings;
    engine::Ref<PrWeaponList> weaponList;
    engine::Ref<PrLevelSettings> levelSettings;
    engine::Ref<engine::Button> BtnStartGame;
    engine::Ref<engine::Button> BtnReturn;
    engine::Ref<engine::Button> BtnRole;
    engine::Ref<engine::Button> BtnWeape;
    engine::Ref<engine::Transform> playerSelectPos;
    std::vector<engine::Ref<engine::Button>> mode;
    std::vector<engine::Ref<engine::GameObject>> Page;
    std::vector<engine::Ref<engine::GameObject>> allPlayerPrefabs;
    engine::Ref<engine::GameObject> actualPlayerPrefabs;
    int actualPlayerSelected = 0;
    bool playersInGame = false;
    bool m_isAxisInUse = false;
    engine::Ref<engine::Transform> weaponNode;
    int ActiveWeapon = 0;
    std::vector<engine::Ref<engine::GameObject>> Weapon;
    engine::Ref<engine::Mesh> targetArrow;
    int goldnum = 0;
    engine::Ref<engine::Text> goldtext;
    std::vector<std::string> rolestr{"小眼镜", "芳芳", "小萌兔", "阿紫"};
    std::vector<std::string> weaponstr{"小手枪", "射击枪", "散弹枪", "导弹枪", "短刀",
                                       "激光枪", "火焰枪", "冷气枪", "毒药枪"};
    engine::Ref<engine::Button> rBtnAD;
    engine::Ref<engine::Button> rBtnGold;
    engine::Ref<engine::Button> wBtnAD;
    engine::Ref<engine::Button> wBtnGold;
    std::vector<engine::Ref<engine::Text>> desText;
    bool isrole = true;
    bool isweapon = true;
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> emil;
    engine::Ref<engine::Button> btn_more;
    engine::Ref<engine::Button> btn_yszc;
    // The menu's back key: the privacy page opened from here closes on it before anything else.
    engine::Ref<MyBackKey> backKey;

    // What an unlock costs in gold.
    static constexpr int kUnlockPrice = 100;
    // The weapon button cycles through this many weapons.
    static constexpr int kWeaponCount = 9;

    static void reflect(engine::TypeBuilder<MyPrMainMenu>& t);

    void start() override;

    void OnBtnClickStartGame();
    void OnBtnClickReturn();
    void OnClickBtnYSZC();
    void OnBtnClickMode0();
    void OnBtnClickMode1();
    void OnBtnClickMode2();
    void OnBtnClickMode();

    void OnBtnClickChangePlayer();
    void OnBtnClickChangeWeapon();
    void OnBtnClickGoldr();
    void OnBtnClickADr();
    void OnBtnClickGoldw();
    void OnBtnClickADw();
    void RoleDrag();

    void ChangeActualSelectedPlayer();
    void SpawnPrefab(int x, int playerPrefabInt);
    void DeactivateAllComponents(engine::GameObject& playerPrefab, engine::Transform& spawnPos);
    void InstantiateWeapons();
    void PickupWeapon(int weaponType);
    void ChangeToWeapon(int weaponInt);

private:
    void showPage(int shown);
    void startMode(int playMode);
    void statusRefresh();
    void colourTexts(int first, int second, bool usable);
    void show(const engine::Ref<engine::Button>& button, bool shown);
    std::string roleName(int index);
    std::string weaponName(int index);
    void unlockRoleShown();
    void unlockWeaponShown();
};
