// A settings record or other JSON asset (materials, meshes) read with the program's real asset types.
#include "engine/content/content.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (fuzz::registerProgramTypes(), true);
    (void)registered;
    static const fuzz::ContentWithFile folder("settings/fuzz.json");
    folder.write(fuzz::text(data, size));
    engine::World world;
    engine::Content& content = engine::installContent(world, folder.root());
    try {
        content.loadAsset("settings/fuzz", *engine::typeOf<engine::Asset>());
    } catch (const engine::ContentError&) {
    }
    return 0;
}
