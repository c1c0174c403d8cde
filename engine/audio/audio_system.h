#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/world.h"
#include "engine/math/vector3.h"

namespace engine {

class AudioSource;
class AudioListener;

// One sound to start. Sources get ids of their own; 0 is a sound played at a point with no source.
struct PlayRequest {
    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
    float spatialBlend = 0;
    Vector3 position;
    int sourceId = 0;
    std::int64_t frame = 0;
};

// What turns requests into sound. The desktop installs one that mixes through the sound device.
class Mixer {
public:
    virtual ~Mixer() = default;
    virtual void play(const PlayRequest& request) = 0;
    // Silences everything the source started, one-shots included.
    virtual void stop(int sourceId) = 0;
};

// The headless mixer: it only writes down what it was asked to do.
class RecordingMixer : public Mixer {
public:
    std::vector<PlayRequest> played;  // clips are assets, alive as long as the world
    std::vector<int> stopped;  // source ids

    void play(const PlayRequest& request) override;
    void stop(int sourceId) override;
};

// The audio of one world: which sources play, which listener hears, and the mixer they go to.
class AudioSystem : public WorldService {
public:
    // Starts with a RecordingMixer.
    explicit AudioSystem(World& world);

    Mixer& mixer() { return *mixer_; }
    void setMixer(std::unique_ptr<Mixer> mixer) { mixer_ = std::move(mixer); }

    void play(AudioSource& source);
    void stop(AudioSource& source);
    void playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale);
    bool isPlaying(const AudioSource& source) const;
    // A spatial one-shot with no source.
    void playAtPoint(const AudioClip& clip, const Vector3& position, float volume);

    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);
    // The listener in use, or null.
    AudioListener* activeListener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

private:
    struct Voice {
        int sourceId = 0;
        bool playing = false;
        bool loop = false;
        double endTime = 0;  // game time
    };

    Voice& voiceOf(const AudioSource& source);
    PlayRequest request(const AudioSource& source, const AudioClip& clip, float volumeScale) const;

    std::unique_ptr<Mixer> mixer_;
    std::unordered_map<const AudioSource*, Voice> voices_;
    std::vector<AudioListener*> listeners_;
    int nextSourceId_ = 1;
};

// Plays a clip once at a place in the world, fully spatial.
void playClipAtPoint(World& world, const AudioClip& clip, const Vector3& position, float volume = 1);

}  // namespace engine
