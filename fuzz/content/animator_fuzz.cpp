// An animator controller read against the shipped content, then played by an animator for a while.
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/content.h"
#include "fuzz/support/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Registration happens once per process, while the world and its content are built anew for
    // each input.
    static const bool registered = (fuzz::registerProgramTypes(), true);
    (void)registered;
    engine::World world;
    engine::Content& content = engine::installContent(world);
    std::unique_ptr<engine::AnimatorController> controller;
    try {
        controller = engine::readAnimatorController(content, "fuzz.json", std::string(fuzz::text(data, size)));
    } catch (const engine::ContentError&) {
        // A rejected controller leaves nothing to play, so no animator is made.
        return 0;
    }
    auto* animator = world.createObject("Animated").addComponent<engine::Animator>();
    // Only a plain pointer is handed over; the unique_ptr keeps ownership and must stay alive
    // through the ticks below.
    animator->controller = controller.get();
    // Ten steps of 0.1 advance the world by about 1.0 in all.
    for (int frame = 0; frame < 10; ++frame) world.tick(0.1f);
    return 0;
}
