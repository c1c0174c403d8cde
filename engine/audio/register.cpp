/*
 * Registers the audio types and the WAV loader once; the static local makes later calls do
 * nothing.
 */
#include "engine/audio/register.h"

#include "engine/audio/audio_source.h"

namespace engine {

void registerAudioTypes() {
    static const bool done = [] {
        registerType<AudioClip>("AudioClip");
        registerWavLoader();
        registerType<AudioSource>("AudioSource");
        registerType<AudioListener>("AudioListener");
        return true;
    }();
    (void)done;
}

}  // namespace engine
