#include "game/menus/register.h"

#include "engine/core/reflect.h"
#include "engine/ui/register.h"
#include "game/app/register.h"
#include "game/economy/register.h"
#include "game/levels/register.h"
#include "game/menus/main_menu.h"

void registerMenusTypes() {
    static const bool once = [] {
        engine::registerUITypes();
        registerLevelsTypes();
        registerEconomyTypes();
        Zorvin::registerAppTypes();
        engine::registerType<MyPrMainMenu>("MyPrMainMenu");
        return true;
    }();
    (void)once;
}
