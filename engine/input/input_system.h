#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input_map.h"
#include "engine/math/vector2.h"

namespace engine {

// Pointer 0 is the mouse (its left button); touches use their finger number plus one.
inline constexpr int kMousePointer = 0;

enum class PointerPhase { Down, Move, Up };

// One pointer change as the device reported it, in order. Positions are screen pixels, origin
// lower left.
struct PointerEvent {
    int pointerId = kMousePointer;
    PointerPhase phase = PointerPhase::Move;
    Vector2 position;
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

// Tells whether a pointer going down at a screen point lands on an on-screen control (the UI answers).
class PointerControls {
public:
    virtual bool controlAt(Vector2 screenPoint) const = 0;

protected:
    ~PointerControls() = default;
};

// One call a device made on the input system: what a record of a run keeps and its replay makes again.
struct DeviceCall {
    enum class Kind : std::uint8_t { Key, PadButton, PadAxis, Scroll, PointerDown, PointerMove, PointerUp, Press, Release, Axis };
    Kind kind = Kind::Key;
    int code = 0;         // the Key, PadButton or PadAxis; the pointer id
    int pad = 0;          // 1..kPadCount
    bool down = false;    // keys and pad buttons
    Vector2 value;        // a pointer's position; x alone: the axis value or the scroll steps
    std::string name;     // a named input
    bool operator==(const DeviceCall&) const = default;
};

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Keyboard, mouse, touches and game pads, read through named inputs of an input map.
//
// Devices (the desktop's SDL layer, tests, automation) report changes at any time between frames;
// the world samples them at the start of each frame, so every reader in a frame sees the same state.
// A press shows as "down" for exactly the frame it is sampled in and a release as "up" in one frame;
// a press and release between two frames gives "down" (and held) in one frame and "up" in the next.
//
// The mouse follows touches: a touch moves the mouse position, the first touch down presses mouse
// button 0 and the last one up releases it, and touch motion counts as mouse motion ("Mouse X").
// A pointer that goes down on an on-screen control (a joystick, a button) drives that control only:
// it never presses mouse button 0, so what is bound to it ("Fire") stays up.
class InputSystem : public WorldService {
public:
    explicit InputSystem(World& world);
    int order() const override { return -50; }
    void beginFrame() override;

    // ---- the map ----
    // Replaces the map (and forgets virtual presses and axis values).
    void setMap(InputMap map);
    // Loads a map file; false with a logged error when it cannot be used (the old map stays).
    bool loadMap(const std::filesystem::path& file);
    const InputMap& map() const { return map_; }
    bool hasInput(std::string_view name) const { return indexOf(name) >= 0; }

    // ---- reading (this frame's sampled state) ----
    // Unknown names read as 0 / false and log one warning per name.
    float getAxis(std::string_view name) const;
    // Keys give -1, 0 or 1 without smoothing; exactly 0 at rest.
    float getAxisRaw(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool getKey(Key key) const { return keys_[index(key)].held; }
    bool getKeyDown(Key key) const { return keys_[index(key)].down; }
    bool getKeyUp(Key key) const { return keys_[index(key)].up; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vector2 mousePosition() const { return mousePosition_; }
    // Motion of the mouse (and touches) and wheel steps since the previous frame.
    Vector2 mouseDelta() const { return mouseDelta_; }
    float mouseScroll() const { return mouseScroll_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    // This frame's pointer changes, in the order they happened (the UI dispatches them).
    const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }

    // ---- devices and the virtual device (applied at the next frame's start) ----
    void setKey(Key key, bool down);
    // Down in the next frame, up in the one after.
    void tapKey(Key key);
    void setPadButton(int pad, PadButton button, bool down);
    void setPadAxis(int pad, PadAxis axis, float value);
    void scrollMouse(float steps);
    // Pointer 0 is the mouse: down/up press its left button (off the on-screen controls); moving it
    // while up is hovering.
    void pointerDown(int pointerId, Vector2 position);
    void pointerMove(int pointerId, Vector2 position);
    void pointerUp(int pointerId, Vector2 position);
    // Who says where the on-screen controls are; none: no pointer lands on one.
    void setPointerControls(const PointerControls* controls) { controls_ = controls; }
    // Named inputs held by code, as if one more key of theirs were held. False (and a warning) for
    // an unknown name.
    bool press(std::string_view name);
    bool release(std::string_view name);
    bool tap(std::string_view name);
    // A value the axis takes while it is the strongest of its sources; stays until set again.
    bool setAxis(std::string_view name, float value);

    // ---- records and replays of a run ----
    // Hears every device call above as it is made (none while the devices are held).
    void setDeviceListener(std::function<void(const DeviceCall&)> listener) { listener_ = std::move(listener); }
    // While held, the device calls above do nothing (the ones that answer say false): a replay
    // holds the devices so that only the record drives the input.
    void holdDevices(bool held) { devicesHeld_ = held; }
    // Makes a recorded call, held devices or not; false where the call itself says false.
    bool replay(const DeviceCall& call);

private:
    // Held state with this frame's edges. Changes queue between frames and apply in beginFrame.
    struct Switch {
        bool held = false;
        bool down = false;
        bool up = false;
        bool releaseNext = false;  // pressed and released before one sample: release next frame
        void beginFrame();
        void apply(bool pressed);
    };
    // A device switch, or the virtual press of binding `binding` (resolved when applied, so a
    // new map drops the changes meant for the old one).
    struct Change {
        Switch* device;
        int binding;
        bool pressed;
    };
    struct BindingState {
        Switch virtualPress;
        float virtualAxis = 0;
        float keyValue = 0;  // smoothed key contribution
        float value = 0;
        float raw = 0;
    };

    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    int indexOf(std::string_view name) const;
    // The binding's index, or -1 after warning once about the name.
    int lookUp(std::string_view name) const;
    Switch& padSwitch(int pad, PadButton b) { return padButtons_[pad - 1][static_cast<std::size_t>(b)]; }
    bool keyHeld(const std::vector<Key>& keys) const;
    bool padHeld(const InputBinding& b, const std::vector<PadButton>& buttons) const;
    bool anySwitch(const InputBinding& b, const BindingState& s, bool Switch::*edge) const;
    float padAxisValue(const InputBinding& b) const;
    void updateBinding(const InputBinding& b, BindingState& s, float dt);
    void queue(Switch& s, bool pressed) { changes_.push_back({&s, -1, pressed}); }
    // Whether a device call goes ahead; tells the listener about the ones that do.
    template <class MakeCall>
    bool admit(MakeCall&& make) {
        if (devicesHeld_ && !replaying_) return false;
        if (listener_) listener_(make());
        return true;
    }
    void sampleTouches();

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    InputMap map_;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> byName_;
    std::vector<BindingState> states_;
    mutable std::set<std::string, std::less<>> warned_;

    std::array<Switch, kKeyCount> keys_{};
    std::array<std::array<Switch, kPadButtonCount>, kPadCount> padButtons_{};
    std::array<std::array<float, kPadAxisCount>, kPadCount> padAxes_{};
    std::vector<Change> changes_;

    // Pointers as reported since the last sample.
    std::vector<PointerEvent> pendingEvents_;
    std::unordered_map<int, Vector2> pendingPositions_;
    std::set<int> heldPointers_;
    std::set<int> mouseButtonPointers_;  // held ones that went down off the on-screen controls
    const PointerControls* controls_ = nullptr;
    std::function<void(const DeviceCall&)> listener_;
    bool devicesHeld_ = false;
    bool replaying_ = false;
    Vector2 pendingMousePosition_;
    Vector2 pendingMouseDelta_;
    float pendingScroll_ = 0;

    // Sampled.
    std::vector<PointerEvent> frameEvents_;
    Vector2 mousePosition_;
    Vector2 mouseDelta_;
    float mouseScroll_ = 0;
    std::vector<Touch> touches_;
    std::set<int> touchesEndingNext_;
};

}  // namespace engine
