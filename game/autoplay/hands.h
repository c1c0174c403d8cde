#pragma once

#include <string>

#include "engine/math/vector2.h"

namespace engine {
class InputSystem;
}

namespace autoplay {

// Everything the bot can do to the game: what a person's hands do to the input devices. Named axes
// and buttons are those of the input map; pointers are fingers on the screen (pixels, origin lower
// left; 0 is the mouse).
class Hands {
public:
    virtual ~Hands() = default;
    virtual void setAxis(const std::string& name, float value) = 0;
    virtual void setButton(const std::string& name, bool held) = 0;
    // Down for one frame, up the next.
    virtual void tap(const std::string& name) = 0;
    // A key by its name ("F5"), down for one frame.
    virtual void tapKey(const std::string& key) = 0;
    virtual void pointerDown(int finger, engine::Vector2 at) = 0;
    virtual void pointerMove(int finger, engine::Vector2 at) = 0;
    virtual void pointerUp(int finger, engine::Vector2 at) = 0;
};

// Hands on the world's own input devices; the presses reach the game at the next frame.
class InputHands final : public Hands {
public:
    explicit InputHands(engine::InputSystem& input) : input_(input) {}
    void setAxis(const std::string& name, float value) override;
    void setButton(const std::string& name, bool held) override;
    void tap(const std::string& name) override;
    void tapKey(const std::string& key) override;
    void pointerDown(int finger, engine::Vector2 at) override;
    void pointerMove(int finger, engine::Vector2 at) override;
    void pointerUp(int finger, engine::Vector2 at) override;

private:
    engine::InputSystem& input_;
};

}  // namespace autoplay
