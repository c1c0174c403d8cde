/*
 * Passes play, stop and one-shot requests on to the world's AudioSystem, which keeps the playing
 * state, while a source holds settings alone. Without a world these calls do nothing, and starting
 * a sound also needs the source to be enabled on an active object. Coming up and going down use
 * the same play and stop, so a disabled source falls silent. Listeners add and remove themselves
 * in the same way.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume, {0, 1});
    t.field("pitch", &AudioSource::pitch, {-3, 3});
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("mute", &AudioSource::mute);
    t.field("spatialBlend", &AudioSource::spatialBlend, {0, 1});
    t.field("minDistance", &AudioSource::minDistance, {0});
    t.field("maxDistance", &AudioSource::maxDistance, {0});
    t.operation("Play", &AudioSource::play);
    t.operation("Stop", &AudioSource::stop);
}

void AudioSource::play() {
    if (!hasWorld()) return;
    if (!isActiveAndEnabled()) {
        log().warning("Cannot play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    if (clip) world().service<AudioSystem>().play(*this);
}

void AudioSource::stop() {
    if (hasWorld()) world().service<AudioSystem>().stop(*this);
}

void AudioSource::playOneShot(AudioClip* oneShot, float volumeScale) {
    if (!hasWorld()) return;
    if (!oneShot) {
        log().warning("A one-shot without a clip was asked of the audio source on '" + gameObject().name() + "'");
        return;
    }
    if (!isActiveAndEnabled()) {
        log().warning("Cannot play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    world().service<AudioSystem>().playOneShot(*this, *oneShot, volumeScale);
}

bool AudioSource::isPlaying() const {
    if (!hasWorld()) return false;
    // Uses the lookup that may find nothing, so a world without an audio system answers false.
    const AudioSystem* system = world().findService<AudioSystem>();
    return system && system->isPlaying(*this);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// Also drops the voice, which AudioSystem keys by this source's address.
void AudioSource::onDisable() { stop(); }

void AudioListener::onEnable() { world().service<AudioSystem>().addListener(*this); }

void AudioListener::onDisable() { world().service<AudioSystem>().removeListener(*this); }

}  // namespace engine
