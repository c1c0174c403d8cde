/*
 * Registers the engine types and then the game's effect, HUD, light and menu components under
 * their names. The work sits in the initialiser of a function-local static, so it runs on the
 * first call and later calls pass straight through.
 */
#include "game/fx/register.h"

#include "engine/anim/register.h"
#include "engine/core/reflect.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "game/fx/blood_splatter.h"
#include "game/fx/character_ik.h"
#include "game/fx/character_ragdoll.h"
#include "game/fx/decal_creator.h"
#include "game/fx/destroy_timer.h"
#include "game/fx/pause_menu.h"
#include "game/fx/scene_animators.h"

void registerFxTypes() {
    // The language guarantees that one thread runs this initialiser while others wait for it. If
    // it throws, the static counts as uninitialised and the next call tries again.
    static const bool once = [] {
        // Bones, joints, animators, particle systems and renderers these effects are made of.
        engine::registerPhysicsTypes();
        engine::registerRenderTypes();
        engine::registerAnimTypes();
        // A new component needs its own line here as well as its include above. The string repeats
        // the C++ type name, so renaming a type means changing both.
        engine::registerType<PrCharacterRagdoll>("PrCharacterRagdoll");
        engine::registerType<PrCharacterIK>("PrCharacterIK");
        engine::registerType<PrBloodSplatter>("PrBloodSplatter");
        engine::registerType<PrDecalCreator>("PrDecalCreator");
        engine::registerType<PrDestroyTimer>("PrDestroyTimer");
        engine::registerType<PrHUDAnimateImageColor>("PrHUDAnimateImageColor");
        engine::registerType<PrHUDAnimateTextColor>("PrHUDAnimateTextColor");
        engine::registerType<PrHUDLerpBar>("PrHUDLerpBar");
        engine::registerType<PrLightAnimator>("PrLightAnimator");
        engine::registerType<PrLightCurveAnimator>("PrLightCurveAnimator");
        engine::registerType<PrLookToCamera>("PrLookToCamera");
        engine::registerType<PrAutoRotate>("PrAutoRotate");
        engine::registerType<PrShadowText>("PrShadowText");
        engine::registerType<PrCopyPosition>("PrCopyPosition");
        engine::registerType<PrDebugTime>("PrDebugTime");
        engine::registerType<PrDemoControl>("PrDemoControl");
        engine::registerType<MyBackKey>("MyBackKey");
        engine::registerType<MyPauseMenu>("MyPauseMenu");
        return true;
    }();
    (void)once;
}
