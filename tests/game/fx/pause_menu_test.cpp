// The back key's choice of what to press, and the pause page's hold on game time.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input_map.h"
#include "engine/input/input_system.h"
#include "engine/ui/controls.h"
#include "game/fx/pause_menu.h"
#include "game/fx/register.h"

namespace {

constexpr float kDt = 0.1f;

// Gives each test a fresh world whose only mapped button is Cancel on Escape, with click counters
// that outlive the buttons of a single case.
class BackKeyAndPause : public ::testing::Test {
protected:
    void SetUp() override {
        registerFxTypes();
        input.setMap(engine::parseInputMap("test", R"({"buttons": [{"name": "Cancel", "keys": ["Escape"]}]})"));
    }
    // A button that counts its clicks in `clicks[index]`.
    engine::Button& button(int index, bool active = true, bool interactable = true) {
        engine::GameObject& g = world.createObject("Button" + std::to_string(index));
        auto* b = g.addComponent<engine::Button>();
        b->interactable = interactable;
        b->onClick.addListener([this, index] { ++clicks[index]; });
        g.setActive(active);
        return *b;
    }
    // The tap is queued first and the tick delivers it, so clicks can be checked once this
    // returns.
    void escape() {
        input.tapKey(engine::Key::Escape);
        world.tick(kDt);
    }

    engine::World world;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    int clicks[3] = {0, 0, 0};
};

TEST_F(BackKeyAndPause, EscapePressesTheFirstButtonThatIsShownAndCanBePressed) {
    struct Case {
        bool active[3];
        bool interactable[3];
        int pressed;  // -1: none
    };
    // The expected index is the first button in list order that is both active and interactable.
    // In the last row button 1 is active but not interactable and the others are hidden, so
    // nothing is pressed.
    for (const Case& c : {Case{{true, true, true}, {true, true, true}, 0}, Case{{false, true, true}, {true, true, true}, 1},
                          Case{{true, true, true}, {false, true, true}, 1}, Case{{false, false, true}, {true, true, true}, 2},
                          Case{{false, true, false}, {true, false, true}, -1}}) {
        SCOPED_TRACE(c.pressed);
        for (int& n : clicks) n = 0;
        auto* key = world.createObject("Back").addComponent<MyBackKey>();
        for (int i = 0; i < 3; ++i) key->buttons.push_back(&button(i, c.active[i], c.interactable[i]));
        world.tick(kDt);
        escape();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(clicks[i], i == c.pressed ? 1 : 0) << i;
        // This call may click the button again, so it has to come after the counters are checked;
        // they are reset for the next case.
        EXPECT_EQ(key->GoBack(), c.pressed >= 0) << "nothing to press and no scene to go back to";
        // The tick below completes the removal, so an old key cannot answer the next Escape. The
        // loop still reads the key's list, which relies on destroy waiting for that tick.
        world.destroy(key->gameObject());
        for (const auto& b : key->buttons) world.destroy(b->gameObject());
        world.tick(kDt);
    }
}

TEST_F(BackKeyAndPause, ThePauseStopsGameTimeAndGivesBackTheScaleItFound) {
    engine::GameObject& page = world.createObject("PausePage");
    page.setActive(false);
    auto* pause = world.createObject("Pause").addComponent<MyPauseMenu>();
    pause->PausePage = &page;
    // A scale other than 1 tells restoring the found value apart from resetting to normal speed.
    world.setTimeScale(0.5f);
    world.tick(kDt);

    pause->OnBtnPauseClick();
    EXPECT_TRUE(page.activeSelf());
    EXPECT_EQ(world.time().timeScale, 0);
    // The scale is already 0 here; saving it again would make the game resume at 0.
    pause->OnBtnPauseClick();
    pause->OnBtnContinueClick();
    EXPECT_FALSE(page.activeSelf());
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f) << "a second pause does not forget the first scale";
    // Continuing without a pause must change nothing and log nothing, hence the single log lines
    // below.
    pause->OnBtnContinueClick();
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f);
    EXPECT_EQ(world.log().count("Game paused"), 1);
    EXPECT_EQ(world.log().count("Game resumed"), 1);

    pause->OnBtnPauseClick();
    world.destroy(pause->gameObject());
    world.tick(kDt);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f) << "destroyed while paused";
}

}  // namespace
