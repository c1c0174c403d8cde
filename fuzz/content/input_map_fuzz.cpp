// An input map: it parses or fails with an InputMapError; a parsed map is installed and sampled.
#include "engine/input/input_map.h"
#include "engine/input/input_system.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::InputMap map;
    try {
        map = engine::parseInputMap("fuzz.json", fuzz::text(data, size));
    } catch (const engine::InputMapError&) {
        return 0;
    }
    engine::World world;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    input.setMap(map);
    world.tick(0.02f);
    for (const engine::InputBinding& b : map.bindings) {
        (void)input.hasInput(b.name);
    }
    return 0;
}
