#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/value.h"
#include "engine/math/color.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/enemies/enemy_spawner.h"

class MyBullitePoint;
class MyDoorManager;

// Runs a base-defence level: the gold and oil of the level and the play mode, the enemies' level
// over time, the floating production texts, the video bonuses, pause, and the result page that pays
// gold into the saved balance.
class MyDataMgr : public engine::Component {
public:
    int _coin = 0;
    int _oil = 0;
    std::vector<engine::Ref<engine::GameObject>> _bullitRoot;
    std::vector<engine::Ref<engine::GameObject>> _point1, _point2, _point3, _point4, _point5, _point6;
    std::vector<std::vector<engine::Ref<engine::GameObject>>> _allpoint;
    std::vector<engine::Color> levelColor;
    engine::Ref<engine::Transform> curTarget;
    engine::Ref<PrEnemySpawner> enemySpawner;
    std::vector<engine::Ref<engine::GameObject>> Pages;
    std::vector<engine::Ref<engine::GameObject>> initobj;
    engine::Ref<engine::GameObject> curBullit;
    engine::Ref<engine::Text> cointext;
    engine::Ref<engine::Text> oiltext;
    float enemyBirthDelay = 5;
    engine::Ref<engine::GameObject> enemyctrl;
    float enemytimer = 0;
    int enemylevel = 1;
    engine::Ref<engine::Transform> bullitroot;
    std::vector<engine::Ref<engine::GameObject>> changeBtn;
    std::vector<engine::Ref<MyDoorManager>> doormgr;
    engine::Ref<engine::Text> fx;
    std::string fxstr;
    std::deque<std::string> strQueue;
    int curbl = 1;
    std::vector<engine::Ref<engine::Button>> ADBtns;
    int curmodetype = 0;
    engine::Ref<MyBullitePoint> bullitpointscr;
    int uptype = 0;
    int _doorid = 0;
    std::vector<engine::Ref<engine::GameObject>> Resultobjs;
    engine::Ref<engine::Text> numtext;
    int getgold = 0;

    static constexpr const char* kUnlimitedGoldText = "+∞";
    static constexpr int kBonusGold = 500;
    static constexpr int kMaxFxLines = 5;
    // Build prices of the three kinds, and what a demolition returns.
    static constexpr int kBuildPrice[3] = {10, 20, 20};
    static constexpr int kRefundGold = 10;
    static constexpr int kRefundOil = 5;
    // Upgrade page kinds.
    static constexpr int kDoorPage = 0;

    static void reflect(engine::TypeBuilder<MyDataMgr>& t);

    void start() override;
    void update() override;

    bool UseCoin(int num);
    void UpdateCoin(int num);
    bool UseOil(int num);
    void UpdateOil(int num);
    void SetEnemyTarget(engine::Transform* trans);

    void CreateCoinOil(const std::vector<int>& data);
    void ShowFxText(const std::string& str);
    void CloseTextShow();

    void BtnAD1();
    void BtnAD2();
    void BtnAD3();
    void OnClickBtnStop();
    void OnClickBtnCounter();

    void OnMovePlaneClickUp();
    void OnBtnMoney1();
    void OnBtnMoney2();
    void OnBtnMoney3();
    void OpenUpPage(int type, int doorid);
    void OnButtonUPADclick();
    void UpBullitfunction();
    void CloseUpPage();
    // The build menu's close control.
    void CloseBuildPage();

    void EnemyDead();
    void PlayerDied();
    void ResultBtnClick();
    void ResultBtnClickAD();

    // True once the level has been won or lost; later endings are ignored.
    bool ended() const { return ended_; }

    // What a tap on the play area does with the object it hit.
    void tapObject(engine::GameObject& hit);

private:
    void build(int kind);
    void openDoorPage(int doorid);
    void openBuildingPage(int type);
    bool pay(int gold, int oil);
    bool canUpgradePoint(const engine::Ref<MyBullitePoint>& point) const;
    MyDoorManager* door(int doorid) const;
    void upgradePoint(MyBullitePoint& point);
    void panelText(std::size_t panel, const std::string& text);
    void panelAction(std::size_t panel, std::function<void()> action, int gold = -1, int oil = -1);
    void raiseEnemyLevel();
    void endLevel(bool victory);
    void showCoin();
    void showOil();
    static void show(const engine::Ref<engine::GameObject>& object, bool shown);
    void showAt(const std::vector<engine::Ref<engine::GameObject>>& objects, std::size_t index, bool shown);
    void hideButton(std::size_t index);

    bool ended_ = false;
    bool leaving_ = false;
};
