// A scene file built with the program's real component types against the shipped content folder,
// then run for a few frames: it either loads and runs or fails with a ContentError.
#include "engine/content/content.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (fuzz::registerProgramTypes(), true);
    (void)registered;
    fuzz::resetProgramStatics();
    engine::World world;
    engine::Content& content = engine::installContent(world);
    try {
        world.addScene(content.buildSceneFromText("fuzz.json", fuzz::text(data, size)));
    } catch (const engine::ContentError&) {
        return 0;
    }
    for (int frame = 0; frame < 3; ++frame) world.tick(0.02f);
    return 0;
}
