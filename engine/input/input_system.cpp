/*
 * Collects device input between frames and presents it as a steady state for the whole frame.
 * Device calls queue switch changes and pointer events or add to pending totals; beginFrame
 * applies them, rebuilds the touches and then computes the value of each binding. The getters look
 * a name up in the current map and read those results. Pad axes and virtual axis values are stored
 * at once, but bindings pick them up at the next beginFrame. states_ runs parallel to
 * map_.bindings, and byName_ holds indices into both, so setMap replaces all three together.
 */
#include "engine/input/input_system.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

// The value of larger magnitude; the first on a tie.
float stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

}  // namespace

// Edges last one frame, so they are cleared before new changes are applied. A release put off by
// apply takes effect here and gives this frame its up edge.
void InputSystem::Switch::beginFrame() {
    down = false;
    up = false;
    if (releaseNext) {
        held = false;
        up = true;
        releaseNext = false;
    }
}

// Keeps a press and release within one frame visible. On a tap, the press sets held and down; the
// release finds down set and only marks releaseNext, so the switch reads as held this frame and as
// up in the next. A switch held since an earlier frame is released at once. Repeated presses or
// releases make no new edge.
void InputSystem::Switch::apply(bool pressed) {
    if (pressed) {
        if (!held) {
            held = true;
            down = true;
        } else {
            // Pressed again before the postponed release took effect: the switch simply stays
            // held.
            releaseNext = false;
        }
    } else if (held && !releaseNext) {
        if (down) {
            releaseNext = true;
        } else {
            held = false;
            up = true;
        }
    }
}

InputSystem::InputSystem(World& world) : WorldService(world) {}

void InputSystem::setMap(InputMap map) {
    map_ = std::move(map);
    byName_.clear();
    for (std::size_t i = 0; i < map_.bindings.size(); ++i) byName_.emplace(map_.bindings[i].name, static_cast<int>(i));
    // Fresh states drop virtual presses and virtual axis values. Device switches live outside the
    // bindings, so a key held during the change counts at once for the new map.
    states_.assign(map_.bindings.size(), BindingState{});
    // Changes made by name hold an index into the old bindings and would hit the wrong input in
    // the new map. Changes to device switches stay valid.
    std::erase_if(changes_, [](const Change& c) { return c.binding >= 0; });
    warned_.clear();
}

bool InputSystem::loadMap(const std::filesystem::path& file) {
    try {
        // loadInputMap throws before setMap is entered, so a bad file leaves the current map in
        // use.
        setMap(loadInputMap(file));
        return true;
    } catch (const InputMapError& e) {
        world().log().error(e.what());
        return false;
    }
}

int InputSystem::indexOf(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

// Like indexOf, but logs a name that is missing. Each such name is logged once per map, because
// getters may ask for it every frame.
int InputSystem::lookUp(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0 && warned_.find(name) == warned_.end()) {
        warned_.emplace(name);
        world().log().warning("Input \"" + std::string(name) + "\" is not in the input map");
    }
    return i;
}

// ---- sampling --------------------------------------------------------------------------------

void InputSystem::beginFrame() {
    // All switches must drop last frame's edges before any queued change is applied; otherwise an
    // edge set below would be wiped again.
    for (Switch& s : keys_) s.beginFrame();
    for (auto& pad : padButtons_) {
        for (Switch& s : pad) s.beginFrame();
    }
    for (BindingState& s : states_) s.virtualPress.beginFrame();
    for (const Change& c : changes_) {
        // A change by name carries a binding index instead of a pointer, because setMap replaces
        // states_. A negative index means that the device pointer is used.
        Switch* target = c.binding >= 0 ? &states_[static_cast<std::size_t>(c.binding)].virtualPress : c.device;
        target->apply(c.pressed);
    }
    changes_.clear();

    // After the swap, pendingEvents_ holds last frame's events, which are then cleared; the two
    // buffers trade places each frame.
    frameEvents_.swap(pendingEvents_);
    pendingEvents_.clear();
    mousePosition_ = pendingMousePosition_;
    mouseDelta_ = pendingMouseDelta_;
    mouseScroll_ = pendingScroll_;
    pendingMouseDelta_ = Vector2::zero();
    pendingScroll_ = 0;
    sampleTouches();

    const float dt = world().time().unscaledDeltaTime;
    // Runs last, since it reads the switches and mouse motion settled above. Unscaled time keeps
    // key ramps independent of the game's time scale.
    for (std::size_t i = 0; i < states_.size(); ++i) updateBinding(map_.bindings[i], states_[i], dt);
}

void InputSystem::sampleTouches() {
    // An ended touch is reported for exactly one frame, then removed here.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches_) {
        t.deltaPosition = Vector2::zero();
        // Touches that began and lifted within the previous frame were reported as Began then, and
        // get their Ended now. The others count as Stationary until an event below says otherwise.
        t.phase = touchesEndingNext_.count(t.fingerId) ? TouchPhase::Ended : TouchPhase::Stationary;
    }
    touchesEndingNext_.clear();
    auto find = [this](int finger) -> Touch* {
        for (Touch& t : touches_) {
            if (t.fingerId == finger) return &t;
        }
        return nullptr;
    };
    for (const PointerEvent& e : frameEvents_) {
        if (e.pointerId == kMousePointer) continue;
        // Finger ids start one lower than pointer ids: pointer 1 is finger 0.
        const int finger = e.pointerId - 1;
        Touch* t = find(finger);
        switch (e.phase) {
            case PointerPhase::Down:
                if (!t) {
                    touches_.push_back({finger, e.position, Vector2::zero(), TouchPhase::Began});
                } else {
                    // Lifted last frame and down again: a new touch with the same finger.
                    *t = {finger, e.position, Vector2::zero(), TouchPhase::Began};
                    // With down, up, down in one frame, the up has scheduled an end for the next
                    // frame; the new touch must not inherit it.
                    touchesEndingNext_.erase(finger);
                }
                break;
            case PointerPhase::Move:
                if (t) {
                    // Several moves in a frame add up: from x 10 to 14 to 20 gives a delta of 6 +
                    // 4 = 10.
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case PointerPhase::Up:
                if (t) {
                    t->position = e.position;
                    // A touch that began this frame is still reported as begun; it ends next frame.
                    if (t->phase == TouchPhase::Began) touchesEndingNext_.insert(finger);
                    else t->phase = TouchPhase::Ended;
                }
                break;
        }
    }
}

bool InputSystem::keyHeld(const std::vector<Key>& keys) const {
    for (Key k : keys) {
        if (keys_[index(k)].held) return true;
    }
    return false;
}

bool InputSystem::padHeld(const InputBinding& b, const std::vector<PadButton>& buttons) const {
    for (int pad = 1; pad <= kPadCount; ++pad) {
        if (b.pad != 0 && b.pad != pad) continue;
        for (PadButton button : buttons) {
            if (padButtons_[pad - 1][static_cast<std::size_t>(button)].held) return true;
        }
    }
    return false;
}

// The member pointer chooses held, down or up, so one search serves all three button getters.
// Edges belong to single switches: with two keys bound, pressing the second while the first is
// held reports down again.
bool InputSystem::anySwitch(const InputBinding& b, const BindingState& s, bool Switch::*edge) const {
    if (s.virtualPress.*edge) return true;
    for (const auto* keys : {&b.positiveKeys, &b.negativeKeys}) {
        for (Key k : *keys) {
            if (keys_[index(k)].*edge) return true;
        }
    }
    for (int pad = 1; pad <= kPadCount; ++pad) {
        if (b.pad != 0 && b.pad != pad) continue;
        for (const auto* buttons : {&b.positivePadButtons, &b.negativePadButtons}) {
            for (PadButton button : *buttons) {
                if (padButtons_[pad - 1][static_cast<std::size_t>(button)].*edge) return true;
            }
        }
    }
    return false;
}

// With pad 0 the strongest deflection among all pads wins and keeps its sign. For a dead zone of
// 0.19, a reading of -0.595 becomes -(0.595 - 0.19) / 0.81 = -0.5, and 0.1 becomes 0.
float InputSystem::padAxisValue(const InputBinding& b) const {
    if (!b.padAxis) return 0;
    float v = 0;
    for (int pad = 1; pad <= kPadCount; ++pad) {
        if (b.pad == 0 || b.pad == pad) v = stronger(v, padAxes_[pad - 1][static_cast<std::size_t>(*b.padAxis)]);
    }
    const float magnitude = std::fabs(v);
    if (magnitude < b.deadZone) return 0;
    // Rescaled so the value grows from 0 at the dead zone's edge rather than jumping to it.
    return mathf::sign(v) * std::min(1.0f, (magnitude - b.deadZone) / (1 - b.deadZone));
}

// Opposite directions held together cancel to a target of 0, so the key value falls back by
// gravity. With sensitivity 3 and dt 0.1, a press from rest gives 0.3; switching to the opposite
// key then resets to 0 and gives -0.3 in the same frame.
void InputSystem::updateBinding(const InputBinding& b, BindingState& s, float dt) {
    const bool positive = s.virtualPress.held || keyHeld(b.positiveKeys) || padHeld(b, b.positivePadButtons);
    const bool negative = keyHeld(b.negativeKeys) || padHeld(b, b.negativePadButtons);
    const float target = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
    if (target != 0) {
        if (s.keyValue * target < 0) s.keyValue = 0;  // reversing starts from rest
        s.keyValue = b.sensitivity > 0 ? mathf::moveTowards(s.keyValue, target, b.sensitivity * dt) : target;
    } else {
        s.keyValue = b.gravity > 0 ? mathf::moveTowards(s.keyValue, 0, b.gravity * dt) : 0;
    }
    float other = padAxisValue(b) * b.scale;
    if (b.mouseAxis) {
        const float motion = *b.mouseAxis == MouseAxis::X   ? mouseDelta_.x
                             : *b.mouseAxis == MouseAxis::Y ? mouseDelta_.y
                                                            : mouseScroll_;
        other = stronger(other, motion * b.scale);
    }
    // The virtual value is not multiplied by scale, unlike the pad and mouse values.
    other = stronger(other, s.virtualAxis);
    // raw uses the key target itself and so jumps straight to -1, 0 or 1, while value uses the
    // ramped keyValue. Both share the other sources.
    s.raw = stronger(target, other);
    s.value = stronger(s.keyValue, other);
}

// ---- reading ---------------------------------------------------------------------------------

float InputSystem::getAxis(std::string_view name) const {
    const int i = lookUp(name);
    return i < 0 ? 0.0f : states_[static_cast<std::size_t>(i)].value;
}

float InputSystem::getAxisRaw(std::string_view name) const {
    const int i = lookUp(name);
    return i < 0 ? 0.0f : states_[static_cast<std::size_t>(i)].raw;
}

bool InputSystem::getButton(std::string_view name) const {
    const int i = lookUp(name);
    if (i < 0) return false;
    const auto u = static_cast<std::size_t>(i);
    return anySwitch(map_.bindings[u], states_[u], &Switch::held);
}

bool InputSystem::getButtonDown(std::string_view name) const {
    const int i = lookUp(name);
    if (i < 0) return false;
    const auto u = static_cast<std::size_t>(i);
    return anySwitch(map_.bindings[u], states_[u], &Switch::down);
}

bool InputSystem::getButtonUp(std::string_view name) const {
    const int i = lookUp(name);
    if (i < 0) return false;
    const auto u = static_cast<std::size_t>(i);
    return anySwitch(map_.bindings[u], states_[u], &Switch::up);
}

namespace {
constexpr int kMouseButtonCount = 3;
// Relies on Mouse0, Mouse1 and Mouse2 being adjacent in ENGINE_KEYS. Callers check the range
// first, as the cast would otherwise land on another key or none.
Key mouseKey(int button) { return static_cast<Key>(static_cast<int>(Key::Mouse0) + button); }
}  // namespace

bool InputSystem::getMouseButton(int button) const {
    return button >= 0 && button < kMouseButtonCount && getKey(mouseKey(button));
}

bool InputSystem::getMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtonCount && getKeyDown(mouseKey(button));
}

bool InputSystem::getMouseButtonUp(int button) const {
    return button >= 0 && button < kMouseButtonCount && getKeyUp(mouseKey(button));
}

// ---- devices ---------------------------------------------------------------------------------

void InputSystem::setKey(Key key, bool down) {
    // When admit refuses, the call has no effect. It receives a callable, so the DeviceCall is
    // built only if admit invokes it.
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::Key, static_cast<int>(key), 0, down, {}, {}}; })) return;
    queue(keys_[index(key)], down);
}

void InputSystem::tapKey(Key key) {
    // Both changes fall in the same frame; Switch::apply holds the release back so that the key
    // reads as held for one frame.
    setKey(key, true);
    setKey(key, false);
}

void InputSystem::setPadButton(int pad, PadButton button, bool down) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::PadButton, static_cast<int>(button), pad, down, {}, {}}; })) return;
    if (pad < 1 || pad > kPadCount) return;
    queue(padSwitch(pad, button), down);
}

void InputSystem::setPadAxis(int pad, PadAxis axis, float value) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::PadAxis, static_cast<int>(axis), pad, false, {value, 0}, {}}; })) return;
    // Non-finite readings are dropped before the clamp, so the last good value stays.
    if (pad < 1 || pad > kPadCount || !std::isfinite(value)) return;
    padAxes_[pad - 1][static_cast<std::size_t>(axis)] = mathf::clamp(value, -1.0f, 1.0f);
}

void InputSystem::scrollMouse(float steps) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::Scroll, 0, 0, false, {steps, 0}, {}}; })) return;
    if (std::isfinite(steps)) pendingScroll_ += steps;
}

void InputSystem::pointerDown(int pointerId, Vector2 position) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::PointerDown, pointerId, 0, false, position, {}}; })) return;
    // A second down for a pointer already held is ignored, which keeps down and up events paired.
    if (pointerId < 0 || heldPointers_.count(pointerId)) return;
    heldPointers_.insert(pointerId);
    // A pointer that lands on a control does not press Mouse0, though its event is still queued.
    // The others share that key: the first one down presses it, and pointerUp releases it when the
    // last one lifts, wherever that happens.
    if (!controls_ || !controls_->controlAt(position)) {
        if (mouseButtonPointers_.empty()) queue(keys_[index(Key::Mouse0)], true);
        mouseButtonPointers_.insert(pointerId);
    }
    pendingEvents_.push_back({pointerId, PointerPhase::Down, position});
    pendingPositions_[pointerId] = position;
    pendingMousePosition_ = position;
}

void InputSystem::pointerMove(int pointerId, Vector2 position) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::PointerMove, pointerId, 0, false, position, {}}; })) return;
    // Touches exist only while down; the mouse also moves while its button is up.
    if (pointerId < 0 || (pointerId != kMousePointer && !heldPointers_.count(pointerId))) return;
    auto it = pendingPositions_.find(pointerId);
    // Without an earlier position there is nothing to measure from, so the first mouse move adds
    // no motion.
    if (it != pendingPositions_.end()) pendingMouseDelta_ += position - it->second;
    pendingPositions_[pointerId] = position;
    pendingEvents_.push_back({pointerId, PointerPhase::Move, position});
    pendingMousePosition_ = position;
}

void InputSystem::pointerUp(int pointerId, Vector2 position) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::PointerUp, pointerId, 0, false, position, {}}; })) return;
    if (!heldPointers_.erase(pointerId)) return;
    if (mouseButtonPointers_.erase(pointerId) && mouseButtonPointers_.empty()) queue(keys_[index(Key::Mouse0)], false);
    pendingEvents_.push_back({pointerId, PointerPhase::Up, position});
    // The mouse keeps its position because it goes on moving with the button up. A touch's
    // position is dropped, so the next touch with that id does not count the jump as motion.
    if (pointerId == kMousePointer) pendingPositions_[pointerId] = position;
    else pendingPositions_.erase(pointerId);
    pendingMousePosition_ = position;
}

bool InputSystem::press(std::string_view name) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::Press, 0, 0, true, {}, std::string(name)}; })) return false;
    const int i = lookUp(name);
    if (i < 0) return false;
    changes_.push_back({nullptr, i, true});
    return true;
}

bool InputSystem::release(std::string_view name) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::Release, 0, 0, false, {}, std::string(name)}; })) return false;
    const int i = lookUp(name);
    if (i < 0) return false;
    changes_.push_back({nullptr, i, false});
    return true;
}

// An unknown name stops at press, so no release is attempted.
bool InputSystem::tap(std::string_view name) { return press(name) && release(name); }

bool InputSystem::setAxis(std::string_view name, float value) {
    if (!admit([&] { return DeviceCall{DeviceCall::Kind::Axis, 0, 0, false, {value, 0}, std::string(name)}; })) return false;
    const int i = lookUp(name);
    if (i < 0 || !std::isfinite(value)) return false;
    // Stays in force until set again or until setMap resets the states; set 0 to let go.
    states_[static_cast<std::size_t>(i)].virtualAxis = value;
    return true;
}

// Feeds a stored call back through the same setters that live input uses, with replaying_ set
// meanwhile. Codes are checked before the cast because the setters index arrays with them. The
// result is false for a bad code or a refused named call; a setter without a result, such as
// setPadButton with pad 9, still counts as made.
bool InputSystem::replay(const DeviceCall& c) {
    replaying_ = true;
    bool made = true;
    using K = DeviceCall::Kind;
    switch (c.kind) {
        case K::Key:
            if (c.code >= 0 && c.code < kKeyCount) setKey(static_cast<Key>(c.code), c.down);
            else made = false;
            break;
        case K::PadButton:
            if (c.code >= 0 && c.code < kPadButtonCount) setPadButton(c.pad, static_cast<PadButton>(c.code), c.down);
            else made = false;
            break;
        case K::PadAxis:
            if (c.code >= 0 && c.code < kPadAxisCount) setPadAxis(c.pad, static_cast<PadAxis>(c.code), c.value.x);
            else made = false;
            break;
        case K::Scroll: scrollMouse(c.value.x); break;
        case K::PointerDown: pointerDown(c.code, c.value); break;
        case K::PointerMove: pointerMove(c.code, c.value); break;
        case K::PointerUp: pointerUp(c.code, c.value); break;
        case K::Press: made = press(c.name); break;
        case K::Release: made = release(c.name); break;
        case K::Axis: made = setAxis(c.name, c.value.x); break;
    }
    replaying_ = false;
    return made;
}

}  // namespace engine
