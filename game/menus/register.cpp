/*
 * Makes the menu components known to the engine's type registry under fixed names, after running
 * the registrations of the UI, levels, economy and app types they are used with.
 */
#include "game/menus/register.h"

#include "engine/core/reflect.h"
#include "engine/ui/register.h"
#include "game/app/register.h"
#include "game/economy/register.h"
#include "game/levels/register.h"
#include "game/menus/main_menu.h"
#include "game/menus/player_selection.h"
#include "game/menus/return_button.h"
#include "game/menus/title_menu.h"

void registerMenusTypes() {
    // The lambda runs while this static is initialised, so the first call does the work and later
    // calls find it done.
    static const bool once = [] {
        engine::registerUITypes();
        registerLevelsTypes();
        registerEconomyTypes();
        Zorvin::registerAppTypes();
        engine::registerType<MyPrMainMenu>("MyPrMainMenu");
        engine::registerType<PrMainMenu>("PrMainMenu");
        engine::registerType<PrTitleID>("PrTitleID");
        engine::registerType<PrPlayerSelection>("PrPlayerSelection");
        engine::registerType<MyReturn>("MyReturn");
        engine::registerType<MyMultiplayer>("MyMultiplayer");
        engine::registerType<MyQuitGame>("MyQuitGame");
        return true;
    }();
    (void)once;
}
