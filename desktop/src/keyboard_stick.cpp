/*
 * Turns button and axis input into touches and clicks on the on-screen controls, once per update.
 * Two flags remember which of the two fingers are down, so that each press gets one matching
 * release.
 */
#include "desktop/src/keyboard_stick.h"

#include "engine/input/input_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace desktop {

void KeyboardStick::pressShootButton(engine::World& world, engine::InputSystem& input) {
    if (!input.hasInput("Fire")) return;
    const bool held = input.getButton("Fire");
    // Only a change matters from here on: a press while the finger is up, or a release while it is
    // down.
    if (held == shooting_) return;
    if (!held) {
        // Lifts where the finger went down, even if the button has since moved or gone.
        input.pointerUp(kShootFinger, shootAt_);
        shooting_ = false;
        return;
    }
    // The mouse over an on-screen control presses that control itself.
    const auto* ui = world.findService<engine::UISystem>();
    // Needs the frame in which "Fire" goes down, so a hold begun over a control does not start
    // shooting when the mouse slides off it.
    if (!input.getButtonDown("Fire") || (ui && ui->isPointerOverUI(0))) return;
    engine::GameObject* button = world.find("ShootButton");
    auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    const engine::Rect r = rect->screenRect();
    shootAt_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    input.pointerDown(kShootFinger, shootAt_);
    shooting_ = true;
}

void KeyboardStick::update(engine::World& world, const Click& click) {
    auto* input = world.findService<engine::InputSystem>();
    if (!input || !input->hasInput("Horizontal") || !input->hasInput("Vertical")) return;
    if (auto* ui = world.findService<engine::UISystem>()) {
        static const std::pair<const char*, const char*> buttons[] = {{"Roll", "RollButton"}, {"Crouch", "CrouchButton"}};
        for (const auto& [name, button] : buttons) {
            if (!input->hasInput(name) || !input->getButtonDown(name)) continue;
            if (engine::GameObject* g = world.find(button)) click ? click(*g) : ui->clickButton(*g);
        }
    }
    pressShootButton(world, *input);
    const engine::Vector2 axes{input->getAxisRaw("Horizontal"), input->getAxisRaw("Vertical")};
    engine::GameObject* area = world.find("joystickArea");
    auto* rect = area ? area->getComponent<engine::RectTransform>() : nullptr;
    // Axes shorter than 0.01 count as released.
    const bool held = axes.sqrMagnitude() > 1e-4f;
    if (!rect || !held) {
        if (down_) input->pointerUp(kFinger, input->mousePosition());
        down_ = false;
        return;
    }
    const engine::Rect r = rect->screenRect();
    const engine::Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // The finger lands in the centre first, so the move after it is a drag from there.
    if (!down_) input->pointerDown(kFinger, centre);
    down_ = true;
    // Normalized, so diagonals drag no further than straight pushes: on an area 200 wide the
    // finger goes 80 out, or about 57 along each axis for (1, 1).
    input->pointerMove(kFinger, centre + axes.normalized() * (r.width * 0.4f));
}

}  // namespace desktop
