// A template file among the shipped ones, loaded with the real types and instantiated into a world.
#include "engine/content/content.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (fuzz::registerProgramTypes(), true);
    (void)registered;
    static const fuzz::ContentWithFile folder("templates/fuzz.json");
    folder.write(fuzz::text(data, size));
    fuzz::resetProgramStatics();
    engine::World world;
    engine::Content& content = engine::installContent(world, folder.root());
    try {
        world.instantiate(content.loadTemplate("fuzz"));
    } catch (const engine::ContentError&) {
        return 0;
    }
    for (int frame = 0; frame < 2; ++frame) world.tick(0.02f);
    return 0;
}
