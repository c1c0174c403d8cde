/*
 * Polls the four start buttons each frame and returns at the first one pressed, so two presses in
 * the same frame request the load only once.
 */
#include "game/levels/demo_load.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"

void PRDemoLoad::update() {
    static constexpr const char* kStartButtons[] = {"Player1Start", "Player2Start", "Player3Start", "Player4Start"};
    engine::InputSystem& input = world().service<engine::InputSystem>();
    for (const char* button : kStartButtons) {
        if (input.getButtonDown(button)) {
            world().loadScene(1);
            return;
        }
    }
}

void PRDemoLoad::reflect(engine::TypeBuilder<PRDemoLoad>&) {}
