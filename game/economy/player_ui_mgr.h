/*
 * Declares the canvas component that destroyed buildings report back to, and an effect component
 * whose one method has an empty body. A PrDestroyableActor being destroyed looks through the
 * objects tagged "Canvas", takes the first that has a BuildPointKeeper and calls ShowBullitPoint
 * on it, so the manager is reached through that interface and not by its own class name.
 * registerEconomyTypes registers both types.
 */
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/combat/char_inventory.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_spawner.h"

// The simple build-point controller on the level's canvas: nine fixed points, two buildings with
// fixed prices, enemies spread over the standing buildings, and an auto-fire switch.
class MyPlayerUIMgr : public engine::Component, public enemies::BuildPointKeeper {
public:
    std::vector<engine::Ref<engine::GameObject>> Pages;
    engine::Ref<engine::Button> BtnMoney1;
    engine::Ref<engine::Button> BtnMoney02;
    std::vector<engine::Ref<engine::GameObject>> initobj;
    int coin = 0;
    engine::Ref<engine::Text> cointext;
    engine::Ref<engine::Transform> Player;
    std::vector<engine::Ref<engine::GameObject>> points;
    // -1 is no index into points, so a fresh manager refers to no point.
    int curPoint = -1;
    std::vector<engine::Ref<engine::GameObject>> allobj;
    engine::Ref<PrEnemySpawner> myPrEnemy;
    engine::Ref<PrTopDownCharInventory> myPrTopDownCharInventory;
    engine::Ref<engine::GameObject> btnatoshoot;
    engine::Ref<engine::GameObject> btnshoot;
    bool isatoshoot = false;

    static constexpr int kPointCount = 9;
    // Two entries, so the only valid indexes are 0 (price 50) and 1 (price 300).
    static constexpr int kPrice[2] = {50, 300};

    static void reflect(engine::TypeBuilder<MyPlayerUIMgr>& t);

    void start() override;
    void update() override;

    void OnMovePlaneClickUp();
    void tapObject(engine::GameObject& hit);
    void OnBtnMoney1();
    void OnBtnMoney2();
    void OnOther2BtnClick();
    void UpdateCoin(int num);
    void AtoShoot();
    void SetEnemyTarget();
    std::vector<int> GetTargetList() const;
    // Receives the team number of the destroyed actor, 3 unless the actor was given another.
    void ShowBullitPoint(int teamid) override;

private:
    void build(int kind);
    bool validPoint(int index) const;
};

// Placed on the level's effects; it shows nothing.
class MyFxshow : public engine::Component {
public:
    static void reflect(engine::TypeBuilder<MyFxshow>& t);
    void showUItext() {}
};
