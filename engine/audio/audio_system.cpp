/*
 * Tracks which sources are playing and turns each start into a PlayRequest for the mixer. A voice,
 * keyed by the source's address, links the source to the id the mixer knows it by. The end of a
 * clip is worked out from game time when it starts; the mixer is not asked, so isPlaying gives the
 * same answer with a headless mixer.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"

namespace engine {

void RecordingMixer::play(const PlayRequest& r) { played.push_back(r); }

void RecordingMixer::stop(int sourceId) { stopped.push_back(sourceId); }

AudioSystem::AudioSystem(World& world) : WorldService(world), mixer_(std::make_unique<RecordingMixer>()) {}

AudioSystem::Voice& AudioSystem::voiceOf(const AudioSource& source) {
    Voice& v = voices_[&source];
    // A new voice has id 0, which is kept for sounds without a source, so it gets the next number
    // from 1 up.
    if (v.sourceId == 0) v.sourceId = nextSourceId_++;
    return v;
}

PlayRequest AudioSystem::request(const AudioSource& source, const AudioClip& clip, float volumeScale) const {
    PlayRequest r;
    r.clip = &clip;
    // Volume is clamped but the scale is only kept from going negative: volume 1.5 with scale 2
    // gives 2. A muted source still sends its request, at volume 0, and its clip runs its time.
    r.volume = source.mute ? 0.0f : mathf::clamp01(source.volume) * std::max(volumeScale, 0.0f);
    r.pitch = source.pitch;
    r.spatialBlend = mathf::clamp01(source.spatialBlend);
    r.position = source.transform().position();
    r.frame = world().time().frameCount;
    return r;
}

void AudioSystem::play(AudioSource& source) {
    if (!source.clip) return;
    const AudioClip& clip = *source.clip;
    Voice& v = voiceOf(source);
    if (v.playing) mixer_->stop(v.sourceId);
    v.playing = true;
    v.loop = source.loop;
    const float speed = std::fabs(source.pitch);
    // A 3 s clip started at time 10 with pitch -1.5 ends at 12, as the sign does not matter.
    v.endTime = speed > 0 ? world().time().time + clip.length() / speed : std::numeric_limits<double>::infinity();
    PlayRequest r = request(source, clip, 1);
    r.loop = source.loop;
    r.sourceId = v.sourceId;
    mixer_->play(r);
}

void AudioSystem::stop(AudioSource& source) {
    auto it = voices_.find(&source);
    if (it == voices_.end()) return;
    mixer_->stop(it->second.sourceId);
    // The next play makes a new voice with a new id.
    voices_.erase(it);
}

void AudioSystem::playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
    PlayRequest r = request(source, clip, volumeScale);
    r.oneShot = true;
    // Leaves playing unset, so isPlaying ignores the one-shot while stop still reaches it.
    r.sourceId = voiceOf(source).sourceId;
    mixer_->play(r);
}

bool AudioSystem::isPlaying(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (it == voices_.end() || !it->second.playing) return false;
    return it->second.loop || world().time().time < it->second.endTime;
}

void AudioSystem::playAtPoint(const AudioClip& clip, const Vector3& position, float volume) {
    PlayRequest r;
    r.clip = &clip;
    r.volume = std::max(volume, 0.0f);
    r.oneShot = true;
    r.spatialBlend = 1;
    r.position = position;
    r.frame = world().time().frameCount;
    mixer_->play(r);
}

void AudioSystem::addListener(AudioListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end()) return;
    listeners_.push_back(&listener);
    if (listeners_.size() == 2)
        world().log().warning("More than one audio listener is enabled; only the one on '" +
                              listeners_.front()->gameObject().name() + "' is heard");
}

void AudioSystem::removeListener(AudioListener& listener) { std::erase(listeners_, &listener); }

void playClipAtPoint(World& world, const AudioClip& clip, const Vector3& position, float volume) {
    world.service<AudioSystem>().playAtPoint(clip, position, volume);
}

}  // namespace engine
