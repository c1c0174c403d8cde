/*
 * Registers the reflected types of the player folder together with the engine, data and effect
 * types they rest on. The groups they build on go first, then this folder's own enum and
 * components.
 */
#include "game/player/register.h"

#include "engine/anim/register.h"
#include "engine/audio/register.h"
#include "engine/core/reflect.h"
#include "engine/input/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/ui/register.h"
#include "game/data/register.h"
#include "game/fx/register.h"
#include "game/player/char_controller.h"
#include "game/player/environment_zone.h"
#include "game/player/joystick.h"
#include "game/player/top_down_camera.h"

void registerPlayerTypes() {
    // A function-local static is initialised once, even with several threads calling, so later
    // calls skip the whole block.
    static const bool once = [] {
        engine::registerPhysicsTypes();
        engine::registerAudioTypes();  // the controller's roll sound is a clip
        engine::registerAnimTypes();
        engine::registerRenderTypes();
        engine::registerUITypes();
        engine::registerInputTypes();
        registerDataTypes();
        registerFxTypes();  // the character templates carry ragdolls

        using Action = PrTopDownCharController::EAction;
        engine::registerEnum<Action>("PrTopDownCharController.EAction", {{"Jump", Action::Jump}, {"Roll", Action::Roll}});
        engine::registerType<PrEnvironmentZone>("PrEnvironmentZone");
        engine::registerType<MyJoystick>("MyJoystick");
        engine::registerType<PrTopDownCamera>("PrTopDownCamera");
        engine::registerType<PrTopDownMutiplayerCam>("PrTopDownMutiplayerCam");
        engine::registerType<PrTopDownCharController>("PrTopDownCharController");
        // The value itself means nothing; the lambda returns one so that it can initialise the
        // static.
        return true;
    }();
    (void)once;
}
