// The phone's entry: SDL2's activity runs this on its game thread, a Java thread, with the arguments
// the activity gives (content and data folders). The Java side is the platform layer, over JNI.
#include <SDL.h>

#include <memory>
#include <stdexcept>

#include "desktop/src/app.h"
#include "desktop/src/options.h"
#include "engine/platform/jni_bridge.h"

int main(int argc, char* argv[]) {
    desktop::Options opts;
    try {
        opts = desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        SDL_Log("outpost: %s", e.what());
        return 2;
    }
    void* vm = engine::JniJavaBridge::javaVmOf(SDL_AndroidGetJNIEnv());
    opts.javaSide = [vm](engine::World& world) -> std::unique_ptr<engine::JavaBridge> {
        try {
            return std::make_unique<engine::JniJavaBridge>(world, vm, "com/brumo/minigame/GamePlayer");
        } catch (const engine::JniError& e) {
            world.log().error(std::string("No Java side: ") + e.what());
            return std::make_unique<engine::NoJavaBridge>();
        }
    };
    return desktop::runGame(opts);
}
