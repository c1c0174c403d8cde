/*
 * Plays the engine's sounds through an SDL audio device and passes window, touch and controller
 * events on to the input system. play() and stop() edit a list of voices, while SDL calls mix()
 * from its own audio thread to sum them into each buffer, so one mutex guards that list. handle()
 * takes one event at a time, translates its codes and coordinates, and drops what has no
 * counterpart in the engine. Controllers are opened and closed as their events arrive, and slots_
 * ties each one to a player.
 */
#include "desktop/src/sdl_devices.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "desktop/src/muted_stderr.h"
#include "engine/audio/audio_clip.h"
#include "engine/input/input_system.h"

namespace desktop {

// ---- sound ----------------------------------------------------------------------------------------

namespace {

// Opens the output of the audio driver SDL picks; 0 when it has none.
SDL_AudioDeviceID openOutput(SDL_AudioSpec& want, SDL_AudioSpec& have) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL reads the driver hint when the audio subsystem starts, so a failed open has to shut it
    // down for the second try in open() to pick up "dummy".
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

}  // namespace

std::unique_ptr<SdlMixer> SdlMixer::open() {
    std::unique_ptr<SdlMixer> m(new SdlMixer());
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlMixer::callback;
    // The callback keeps this raw pointer. Moving the unique_ptr to the caller does not move the
    // mixer itself, so the pointer holds until the destructor closes the device.
    want.userdata = m.get();
    {
        const MutedStderr quiet;
        m->device_ = openOutput(want, have);
        if (m->device_ == 0) {
            // SDL's dummy driver consumes the mix at the real rate, so sound runs as it would on a card.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            m->device_ = openOutput(want, have);
            m->dummy_ = m->device_ != 0;
        }
    }
    if (m->device_ == 0) return nullptr;
    // play() derives its step from this rate, so it is set before any voice can be added.
    m->rate_ = have.freq;
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(m->device_, 0);
    return m;
}

SdlMixer::~SdlMixer() {
    // Closing the device ends the callback, which must happen while voices_ and mutex_ still
    // exist.
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixer::play(const engine::PlayRequest& r) {
    if (!r.clip || r.clip->frameCount() == 0) return;
    // Pitch and the difference in sample rates fold into one step: a 22050 Hz clip at pitch 1 on a
    // 44100 Hz device advances 0.5 source frames per output frame.
    const float step = r.pitch * static_cast<float>(r.clip->sampleRate) / static_cast<float>(rate_);
    std::lock_guard lock(mutex_);
    // A source has one main sound at a time, so a new one replaces every voice with its id,
    // one-shots included. One-shots themselves overlap freely, and id 0 marks no source, so
    // nothing is replaced for it.
    if (!r.oneShot) std::erase_if(voices_, [&](const Voice& v) { return v.sourceId == r.sourceId && r.sourceId != 0; });
    voices_.push_back({r.clip, 0, std::clamp(r.volume, 0.0f, 4.0f), step, r.loop, r.sourceId});
}

// Ends one-shots of this source as well as its main sound; an id with no voices changes nothing.
void SdlMixer::stop(int sourceId) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.sourceId == sourceId; });
}

// SDL counts in bytes, mix() in stereo frames of two floats: 8192 bytes are 1024 frames.
void SdlMixer::callback(void* self, unsigned char* stream, int bytes) {
    static_cast<SdlMixer*>(self)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void SdlMixer::mix(float* out, int frames) {
    // SDL does not clear the buffer beforehand, and the voices are added onto it; with no voices
    // this is the silence that plays.
    std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    // Held for the whole buffer, so play() and stop() can wait while one is mixed.
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const int n = v.clip->frameCount();
        const int ch = v.clip->channels;
        for (int i = 0; i < frames; ++i) {
            // Takes the source frame at or before the position, without interpolation.
            int f = static_cast<int>(v.frame);
            if (f >= n) {
                if (!v.loop) break;
                // Subtracting the length keeps the fraction, so the loop stays in step: in a clip
                // of 100 frames, position 100.5 goes on at 0.5.
                v.frame -= n;
                f = static_cast<int>(v.frame);
            }
            const float l = v.clip->samples[static_cast<std::size_t>(f * ch)];
            // Samples are interleaved by channel. A mono clip goes to both sides, and channels
            // after the second are not heard.
            const float r = ch > 1 ? v.clip->samples[static_cast<std::size_t>(f * ch + 1)] : l;
            out[2 * i] += l * v.volume;
            out[2 * i + 1] += r * v.volume;
            v.frame += v.step;
        }
    }
    // Looping voices stay until stop() or a replacement removes them.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && static_cast<int>(v.frame) >= v.clip->frameCount(); });
    // Clamped only after all voices are summed: two at 0.8 make 1.6, which goes out as 1.0.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// ---- input ------------------------------------------------------------------------------------------

namespace {

// The three ranges rely on the engine's letters, digits and function keys being numbered
// consecutively, as SDL's are: SDLK_c is A plus 2. Reordering those enumerators would break the
// mapping. A key not listed gives nullopt, and handle() ignores it.
std::optional<engine::Key> keyOf(SDL_Keycode k) {
    using engine::Key;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_AC_BACK: return Key::Escape;  // a phone's back button
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_MINUS: return Key::Minus;
        case SDLK_EQUALS: return Key::Equals;
        case SDLK_COMMA: return Key::Comma;
        case SDLK_PERIOD: return Key::Period;
        case SDLK_SLASH: return Key::Slash;
        default: return std::nullopt;
    }
}

std::optional<engine::PadButton> padButtonOf(Uint8 b) {
    using engine::PadButton;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return std::nullopt;
    }
}

std::optional<engine::PadAxis> padAxisOf(Uint8 a) {
    using engine::PadAxis;
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

}  // namespace

// The result is kept so that the destructor undoes only a start that succeeded.
SdlInput::SdlInput() : controllersStarted_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

SdlInput::~SdlInput() {
    // The pads are closed before the subsystem they belong to is shut down.
    for (SDL_GameController* p : pads_) {
        if (p) SDL_GameControllerClose(p);
    }
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::handle(const SDL_Event& e, engine::InputSystem& input, int screenHeight) {
    // SDL counts y down from the top, the engine up from the bottom: at height 720, y 0 becomes
    // 719 and y 719 becomes 0.
    auto flipY = [&](int y) { return static_cast<float>(screenHeight - 1 - y); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A held key sends repeated key-downs; only the first press counts.
            if (e.key.repeat) break;
            if (auto k = keyOf(e.key.keysym.sym)) input.setKey(*k, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
            const engine::Vector2 at{static_cast<float>(e.button.x), flipY(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (e.type == SDL_MOUSEBUTTONDOWN) input.pointerDown(0, at);
                else input.pointerUp(0, at);
            } else {
                // Every button other than left and right, side buttons too, acts as Mouse2.
                const engine::Key k = e.button.button == SDL_BUTTON_RIGHT ? engine::Key::Mouse1 : engine::Key::Mouse2;
                input.setKey(k, e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also turns touches into mouse events; taking them would move pointer 0 along
            // with the finger.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.pointerMove(0, {static_cast<float>(e.motion.x), flipY(e.motion.y)});
            break;
        case SDL_MOUSEWHEEL: input.scrollMouse(static_cast<float>(e.wheel.y)); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Fingers start at id 1 because pointer 0 is the mouse.
            const int id = static_cast<int>(e.tfinger.fingerId % 1000) + 1;
            int w = 0, h = 0;
            SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID);
            if (win) SDL_GetWindowSize(win, &w, &h);
            // SDL gives touches as fractions of the window, so they are scaled by its size and
            // flipped: y 0.25 in a window 800 high becomes 600. If the window is not found, the
            // size stays 0 and so does the position.
            const engine::Vector2 at{e.tfinger.x * static_cast<float>(w), (1 - e.tfinger.y) * static_cast<float>(h)};
            if (e.type == SDL_FINGERDOWN) input.pointerDown(id, at);
            else if (e.type == SDL_FINGERUP) input.pointerUp(id, at);
            else input.pointerMove(id, at);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // In this event `which` is a device index; in the removal, button and axis events it
            // is the instance id, which is why slots_ is keyed by the latter.
            SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which);
            if (!p) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p));
            // SDL may announce a pad twice at start; each open counts, so the second is closed again.
            if (!slots_.padOf(id) && slots_.attach(id)) pads_.push_back(p);
            else SDL_GameControllerClose(p);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int pad = slots_.detach(e.cdevice.which);
            // A pad that got no slot was closed on arrival, so there is nothing to release.
            if (pad == 0) break;
            // What the pad held when it went stays held otherwise.
            for (int b = 0; b < engine::kPadButtonCount; ++b) input.setPadButton(pad, static_cast<engine::PadButton>(b), false);
            for (int a = 0; a < engine::kPadAxisCount; ++a) input.setPadAxis(pad, static_cast<engine::PadAxis>(a), 0);
            std::erase_if(pads_, [&](SDL_GameController* c) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
                SDL_GameControllerClose(c);
                return true;
            });
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: {
            const SDL_JoystickID id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
            const int pad = slots_.padOf(id);
            if (pad == 0) break;
            if (e.type == SDL_CONTROLLERAXISMOTION) {
                if (auto a = padAxisOf(e.caxis.axis)) {
                    // SDL's range is lopsided: -32768 gives slightly less than -1, which the clamp
                    // below brings back.
                    float v = static_cast<float>(e.caxis.value) / 32767.0f;
                    if (*a == engine::PadAxis::LeftY || *a == engine::PadAxis::RightY) v = -v;  // +Y is up
                    input.setPadAxis(pad, *a, std::clamp(v, -1.0f, 1.0f));
                }
            } else if (auto b = padButtonOf(e.cbutton.button)) {
                input.setPadButton(pad, *b, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        }
        default: break;
    }
}

}  // namespace desktop
