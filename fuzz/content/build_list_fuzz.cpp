// A build.json beside the shipped content; when it installs, its first scene is loaded and run.
#include "engine/content/content.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (fuzz::registerProgramTypes(), true);
    (void)registered;
    static const fuzz::ContentWithFile folder("build.json");
    folder.write(fuzz::text(data, size));
    fuzz::resetProgramStatics();
    engine::World world;
    try {
        engine::installContent(world, folder.root());
    } catch (const engine::ContentError&) {
        return 0;
    }
    if (world.loadSceneNow(0)) world.tick(0.02f);
    return 0;
}
