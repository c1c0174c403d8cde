/*
 * Calls one registration function per module, the engine's first, then the game's and the demo's
 * last. It only gathers the calls and holds no state; a module with types of its own needs both
 * its include and its call added here.
 */
#include "desktop/src/register_all.h"

#include "desktop/demo/demo_components.h"
#include "engine/anim/register.h"
#include "engine/audio/register.h"
#include "engine/input/register.h"
#include "engine/nav/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/ui/register.h"
#include "game/app/register.h"
#include "game/data/register.h"
#include "game/enemies/register.h"
#include "game/levels/register.h"

namespace desktop {

void registerAllTypes() {
    engine::registerPhysicsTypes();
    engine::registerNavTypes();
    engine::registerRenderTypes();
    engine::registerAudioTypes();
    engine::registerInputTypes();
    engine::registerUITypes();
    engine::registerAnimTypes();
    registerDataTypes();
    registerLevelsTypes();
    registerEnemiesTypes();
    Zorvin::registerAppTypes();
    demo::registerDemoTypes();
}

}  // namespace desktop
