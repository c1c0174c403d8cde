// An automation script: it parses or fails with a ScriptError; a parsed one runs against a world
// without devices, so every command that needs one fails as an expectation, never as a crash.
#include "desktop/src/script.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<desktop::ScriptCommand> commands;
    try {
        commands = desktop::parseScript(fuzz::text(data, size));
    } catch (const desktop::ScriptError&) {
        return 0;
    }
    engine::World world;
    world.createObject("btn_ok");
    desktop::ScriptRunner runner(world, std::move(commands), {});
    for (int frame = 0; frame < 20 && !runner.done(); ++frame) {
        world.tick(0.5f);
        runner.runDue();
    }
    return 0;
}
