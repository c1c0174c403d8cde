#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace engine {

// Plays clips from its object's place. One main clip (play/stop/isPlaying) plus any number of
// overlapping one-shots. Only enabled sources on active objects play; disabling one stops it.
class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1;  // clamped to [0, 1] when played
    float pitch = 1;   // playback speed; 0 holds the clip forever
    bool loop = false;
    bool playOnAwake = false;  // plays the clip each time the source comes up
    bool mute = false;
    float spatialBlend = 0;  // 0: heard the same everywhere, 1: fully placed in the world
    float minDistance = 1;
    float maxDistance = 500;

    // Plays the clip from its start (restarting it when playing).
    void play();
    void stop();
    // Plays a clip once over whatever plays, at volume × volumeScale; isPlaying does not see it.
    void playOneShot(AudioClip* oneShot, float volumeScale = 1);
    // True from play() until stop(), or until the clip's length / pitch of game time has passed
    // (never ends while looping).
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<AudioSource>& t);
};

// Where the world is heard from. Only one is used at a time: the first to have come up of those
// enabled on active objects.
class AudioListener : public Component {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
