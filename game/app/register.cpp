/*
 * Binds each component class to the text name under which the type registry knows it, after the
 * engine's own UI types. The names are plain strings, so renaming a class does not change them,
 * and a new component needs its own line here.
 */
#include "game/app/register.h"

#include "engine/ui/register.h"
#include "game/app/channel_sdk.h"
#include "game/app/common_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/game_main_set.h"
#include "game/app/scene_component.h"
#include "game/app/ui_component.h"

namespace Zorvin {

void registerAppTypes() {
    engine::registerUITypes();
    engine::registerType<GameEntry>("GameEntry");
    engine::registerType<SceneComponent>("SceneComponent");
    engine::registerType<CommonSDKComponent>("CommonSDKComponent");
    engine::registerType<CommonSDKHelper>("CommonSDKHelper");
    engine::registerType<OPPOSDKComponent>("OPPOSDKComponent");
    engine::registerType<VIVOSDKComponent>("VIVOSDKComponent");
    engine::registerType<HUAWEISDKComponent>("HUAWEISDKComponent");
    engine::registerType<UIComponent>("UIComponent");
    engine::registerType<GameMainSet>("GameMainSet");
    engine::registerType<MainADclick>("MainADclick");
}

}  // namespace Zorvin
