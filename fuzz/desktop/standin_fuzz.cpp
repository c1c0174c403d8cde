// A platform stand-in config: it parses or fails with a StandInConfigError; a parsed one answers the
// information request and a few messages.
#include "desktop/standin/standin.h"
#include "engine/platform/android_bridge.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    desktop::StandInConfig config;
    try {
        config = desktop::StandInConfig::parse(fuzz::text(data, size));
    } catch (const desktop::StandInConfigError&) {
        return 0;
    }
    engine::World world;
    auto bridge = desktop::makeStandIn(world, std::move(config));
    (void)bridge->callString("getInfo");
    for (int msgId : {101, 104, 307}) bridge->callVoid("SendYundoMessageToPlatform", msgId, std::nullopt);
    for (int frame = 0; frame < 5; ++frame) world.tick(0.5f);
    return 0;
}
