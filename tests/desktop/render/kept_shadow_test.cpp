// A frame drawn with shadows kept from earlier frames shows what a first frame of the same world shows:
// a caster moved, hidden or added after its shadow was kept leaves no shadow behind where it was.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/src/scene_renderer.h"
#include "desktop/src/window.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"

namespace desktop {
namespace {

using engine::Vector3;

// The world's screen, the window, the drawing and the read-back all use this one size, so pixels
// of two frames can be compared by index.
constexpr int kWidth = 320, kHeight = 240;

// A floor, a pillar on it and the sun throwing the pillar's shadow across the floor, seen from above.
struct Yard {
    engine::World world;
    engine::GameObject* pillar = nullptr;

    Yard() {
        world.setScreenSize(kWidth, kHeight);
        engine::GameObject& eye = world.createObject("Camera");
        eye.transform().setPosition({0, 10, -7});
        // Tilted 55 degrees down from a height of 10, the view meets the floor about 10 / tan 55 =
        // 7 units ahead, close to the pillar's foot at the origin.
        eye.transform().setEulerAngles({55, 0, 0});
        eye.addComponent<engine::Camera>();
        engine::GameObject& sun = world.createObject("Sun");
        sun.transform().setEulerAngles({50, 30, 0});
        sun.addComponent<engine::Light>()->lightType = engine::LightType::Directional;
        // Centred at -0.5 and 1 high, the floor has its top at height 0, where the pillar, centred
        // at 1 and 2 high, stands.
        box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        pillar = &box("Pillar", {0, 1, 0}, {1, 2, 1});
    }
    engine::GameObject& box(const std::string& name, const Vector3& at, const Vector3& size) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setPosition(at);
        g.transform().setLocalScale(size);
        g.addComponent<engine::MeshRenderer>()->shape = engine::PrimitiveShape::Cube;
        return g;
    }
};

std::vector<unsigned char> drawn(SceneRenderer& renderer, engine::World& world) {
    renderer.draw(world, kWidth, kHeight);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth * kHeight * 4));
    // Read straight after drawing. Four bytes per pixel keep each row a multiple of four, so the
    // default pack alignment adds no padding.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Counts pixels, not channels: the first of red, green and blue that is off by more than 2 counts
// the pixel and ends its check. 100 against 102 passes, 100 against 103 counts. Alpha is ignored,
// and both images must have the same size.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (std::size_t k = i; k < i + 3; ++k) {
            if (std::abs(int{a[k]} - int{b[k]}) > 2) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST(KeptShadow, AFrameAfterAChangeShowsWhatAFirstFrameShows) {
    engine::registerRenderTypes();
    // Declared before the renderers, so it outlives them and its GL context is still there when
    // they are destroyed.
    Window window;
    std::string error;
    ASSERT_TRUE(window.open("kept shadow", kWidth, kHeight, true, error)) << error;
    // Each change is made on a frame of its own.
    struct Case {
        const char* change;
        std::vector<std::function<void(Yard&)>> steps;
    };
    // The position is captured by value because the returned step runs after this call has ended.
    auto moveTo = [](float x) { return [x](Yard& y) { y.pillar->transform().setPosition({x, 1, 2}); }; };
    const std::vector<Case> cases = {
        {"the pillar moves", {moveTo(-3)}},
        {"the pillar walks away", {moveTo(-1), moveTo(-2), moveTo(-3), moveTo(-4)}},
        {"the pillar is hidden", {[](Yard& y) { y.pillar->setActive(false); }}},
        {"a crate is put down", {[](Yard& y) { y.box("Crate", {3, 0.5f, 2}, {1.5f, 1, 1.5f}); }}},
        {"the pillar stops casting", {[](Yard& y) { y.pillar->getComponent<engine::MeshRenderer>()->castShadows = false; }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Yard yard;
        SceneRenderer kept;
        ASSERT_TRUE(kept.init(error)) << error;
        std::vector<unsigned char> before;
        // Twice the number of still frames gives the shadows time to be kept before anything
        // changes; with fewer, the test could pass without using a kept shadow.
        for (long i = 0; i < 2 * ShadowKeeper::kStillFrames; ++i) before = drawn(kept, yard.world);
        std::vector<unsigned char> after;
        for (const auto& step : c.steps) {
            step(yard);
            // A frame is drawn after each step so the renderer sees every stage of a walk; only
            // the last image is compared.
            after = drawn(kept, yard.world);
        }
        // This renderer has drawn nothing before, so its image of the changed yard is the
        // reference.
        SceneRenderer fresh;
        ASSERT_TRUE(fresh.init(error)) << error;
        // Guards the next check: if the change barely showed, a stale shadow could go unnoticed.
        EXPECT_GT(differing(before, after), 200) << "the change shows no shadow change";
        EXPECT_EQ(differing(after, drawn(fresh, yard.world)), 0);
    }
}

}  // namespace
}  // namespace desktop
