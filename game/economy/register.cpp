/*
 * Registers the economy's component types after the UI, enemy, level and app types. The work sits
 * in the initialiser of a local static, so the first call does it and later calls change nothing.
 */
#include "game/economy/register.h"

#include "engine/core/reflect.h"
#include "engine/ui/register.h"
#include "game/app/register.h"
#include "game/economy/bullite_point.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/economy/player_ui_mgr.h"
#include "game/enemies/register.h"
#include "game/levels/register.h"

void registerEconomyTypes() {
    // The language runs this initialiser once, even if several threads arrive together.
    static const bool once = [] {
        engine::registerUITypes();
        registerEnemiesTypes();
        registerLevelsTypes();
        Zorvin::registerAppTypes();
        engine::registerType<MyBullitePoint>("MyBullitePoint");
        engine::registerType<MyDataMgr>("MyDataMgr");
        engine::registerType<MyDoorManager>("MyDoorManager");
        engine::registerType<MyPlayerUIMgr>("MyPlayerUIMgr");
        engine::registerType<MyFxshow>("MyFxshow");
        return true;
    }();
    (void)once;
}
