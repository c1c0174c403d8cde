#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "desktop/src/pad_slots.h"
#include "engine/audio/audio_system.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {
class InputSystem;
}

namespace desktop {

// Mixes one-shots and looping sources through the sound device.
class SdlMixer final : public engine::Mixer {
public:
    // Without a sound device it plays into SDL's dummy output (see dummy()); null only when even that
    // cannot be opened, and the caller keeps the world's recording mixer then.
    static std::unique_ptr<SdlMixer> open();
    ~SdlMixer() override;
    bool dummy() const { return dummy_; }

    void play(const engine::PlayRequest& request) override;
    void stop(int sourceId) override;

private:
    struct Voice {
        const engine::AudioClip* clip;
        double frame;
        float volume;
        float step;  // source frames per output frame
        bool loop;
        int sourceId;
    };
    SdlMixer() = default;
    static void callback(void* self, unsigned char* stream, int bytes);
    void mix(float* out, int frames);

    unsigned device_ = 0;
    bool dummy_ = false;
    int rate_ = 44100;
    std::mutex mutex_;
    std::vector<Voice> voices_;
};

// Turns window events into the input system's device calls: keyboard, mouse as pointer 0 (the
// mouse acts as a finger on the on-screen controls), touches, and up to four game controllers, each
// playing the player PadSlots gives it.
class SdlInput {
public:
    // Starts SDL's game controllers, so pads plugged in before and during the run are announced.
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;
    void handle(const SDL_Event& e, engine::InputSystem& input, int screenHeight);

private:
    std::vector<SDL_GameController*> pads_;
    PadSlots slots_;
    bool controllersStarted_ = false;
};

}  // namespace desktop
