/*
 * Checks what audio sources and listeners do, through the requests that reach the mixer. An
 * accepted play becomes a PlayRequest that AudioSystem passes to its Mixer; the default one is a
 * RecordingMixer, which keeps the requests and the ids of stopped sources for the tests to read.
 * Whether a source is still playing follows from game time, clip length and pitch, so tests about
 * it advance a world by fixed ticks.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"

namespace engine {
namespace {

// A clip of `seconds` at 100 samples per second.
std::unique_ptr<AudioClip> makeClip(const std::string& path, float seconds) {
    auto clip = std::make_unique<AudioClip>();
    clip->setPath(path);
    clip->channels = 1;
    clip->sampleRate = 100;
    // 0.5 s gives 50 samples. Silence will do, as the tests use a clip's length and path but not
    // its sound.
    clip->samples.assign(static_cast<std::size_t>(seconds * 100), 0.0f);
    return clip;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { registerAudioTypes(); }

    AudioSource& makeSource(const std::string& name, AudioClip* clip = nullptr) {
        GameObject& g = world.createObject(name);
        auto* s = g.addComponent<AudioSource>();
        s->clip = clip;
        return *s;
    }
    const std::vector<PlayRequest>& played() { return recorder().played; }
    // The cast holds while the default mixer is installed. With another type it throws
    // std::bad_cast, so the test that installs its own mixer must not call played().
    RecordingMixer& recorder() { return dynamic_cast<RecordingMixer&>(world.service<AudioSystem>().mixer()); }

    // Declared before world, the clips are destroyed after it and so outlive the sources that
    // point to them.
    std::unique_ptr<AudioClip> shot = makeClip("audio/shot", 0.15f);
    std::unique_ptr<AudioClip> door = makeClip("audio/door_slide", 0.5f);
    World world;
};

TEST_F(AudioTest, OneShotsAreRecordedWithTheirVolumeAndOverlap) {
    AudioSource& weapon = makeSource("WeaponR");
    weapon.volume = 0.5f;
    weapon.transform().setPosition({1, 2, 3});
    world.tick(0.1f);

    weapon.playOneShot(shot.get(), 0.8f);
    weapon.playOneShot(shot.get());

    ASSERT_EQ(played().size(), 2u);
    const PlayRequest& first = played()[0];
    EXPECT_EQ(first.clip->path(), "audio/shot");
    // The source's volume times the scale of the call, 0.5 * 0.8. The second shot uses the default
    // scale of 1.
    EXPECT_FLOAT_EQ(first.volume, 0.4f);
    EXPECT_TRUE(first.oneShot);
    EXPECT_FALSE(first.loop);
    EXPECT_EQ(first.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(first.frame, 1);
    EXPECT_NE(first.sourceId, 0);
    EXPECT_FLOAT_EQ(played()[1].volume, 0.5f);
    EXPECT_EQ(played()[1].sourceId, first.sourceId);
    EXPECT_FALSE(weapon.isPlaying()) << "one-shots are not the source's clip";
}

TEST_F(AudioTest, VolumeIsClampedMutedSourcesAreSilentAndSourcesHaveTheirOwnIds) {
    AudioSource& loud = makeSource("Loud");
    loud.volume = 3;
    AudioSource& muted = makeSource("Muted");
    muted.mute = true;

    loud.playOneShot(shot.get(), 1.5f);
    muted.playOneShot(shot.get());

    ASSERT_EQ(played().size(), 2u);
    // The volume of 3 counts as 1, and the scale of 1.5 then applies without a limit; with no
    // clamp this would be 4.5. The muted source still sends a request, at volume 0.
    EXPECT_FLOAT_EQ(played()[0].volume, 1.5f);
    EXPECT_EQ(played()[1].volume, 0);
    EXPECT_NE(played()[0].sourceId, played()[1].sourceId);
}

TEST_F(AudioTest, IsPlayingEndsAfterTheClipLengthOverPitchOfGameTime) {
    struct Case {
        float pitch;
        int playingTicks;  // ticks of 0.125 s after which it still plays
    };
    // At pitch 1 the 0.5 s last 4 ticks and the source has stopped after the 4th, which leaves 3.
    // Pitch 2 takes 2 ticks, leaving 1; pitch 0.5 takes 8, leaving 7.
    for (const Case& c : {Case{1, 3}, Case{2, 1}, Case{0.5f, 7}}) {
        World w;
        auto* source = w.createObject("Door").addComponent<AudioSource>();
        source->clip = door.get();  // 0.5 s
        source->pitch = c.pitch;
        source->play();
        int ticks = 0;
        while (source->isPlaying() && ticks < 100) {
            w.tick(0.125f);
            if (source->isPlaying()) ++ticks;
        }
        EXPECT_EQ(ticks, c.playingTicks) << "pitch " << c.pitch;
    }
}

TEST_F(AudioTest, LoopingPlaysUntilStoppedAndFrozenTimeHoldsAClip) {
    AudioSource& hum = makeSource("Hum", door.get());
    hum.loop = true;
    hum.play();
    // 3 s is six times the clip's length, yet one request is recorded: repeating is left to the
    // mixer, which sees the loop flag.
    world.run(30, 0.1f);
    EXPECT_TRUE(hum.isPlaying());
    ASSERT_EQ(played().size(), 1u);
    EXPECT_TRUE(played()[0].loop);

    hum.stop();
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_EQ(recorder().stopped, (std::vector<int>{played()[0].sourceId}));

    AudioSource& door2 = makeSource("Door", door.get());
    door2.play();
    // At time scale 0 the 30 ticks add no game time, so the 0.5 s clip cannot run out.
    world.setTimeScale(0);
    world.run(30, 0.1f);
    EXPECT_TRUE(door2.isPlaying());
}

TEST_F(AudioTest, DisablingASourceStopsItAndADisabledSourcePlaysNothing) {
    AudioSource& source = makeSource("Door", door.get());
    source.play();
    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    ASSERT_EQ(recorder().stopped.size(), 1u);

    source.play();
    source.playOneShot(shot.get());
    EXPECT_EQ(played().size(), 1u);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 2);
    // Enabling the source again does not restart its clip, and a null clip sends nothing, so the
    // count stays at 1.
    source.setEnabled(true);
    source.playOneShot(nullptr);
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenTheSourceComesUp) {
    GameObject& g = world.createObject("Ambience");
    // While the object is inactive the source does not wake, which leaves time to set the clip and
    // the flag.
    g.setActive(false);
    auto* source = g.addComponent<AudioSource>();
    source->clip = door.get();
    source->playOnAwake = true;
    EXPECT_TRUE(played().empty());
    g.setActive(true);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_EQ(played().size(), 1u);
    EXPECT_FALSE(played()[0].oneShot);
}

TEST_F(AudioTest, ClipAtAPointIsASpatialOneShotWithoutSource) {
    playClipAtPoint(world, *shot, {4, 0, -2}, 0.7f);
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].position, (Vector3{4, 0, -2}));
    EXPECT_FLOAT_EQ(played()[0].volume, 0.7f);
    EXPECT_EQ(played()[0].spatialBlend, 1);
    EXPECT_EQ(played()[0].sourceId, 0);
}

TEST_F(AudioTest, OnlyTheFirstEnabledListenerHears) {
    AudioSystem& audio = world.service<AudioSystem>();
    EXPECT_EQ(audio.activeListener(), nullptr);
    auto* player1 = world.createObject("Camera1").addComponent<AudioListener>();
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
    auto* player2 = world.createObject("Camera2").addComponent<AudioListener>();
    EXPECT_EQ(audio.activeListener(), player1);
    EXPECT_TRUE(world.log().contains("only the one on 'Camera1' is heard"));

    // With player2 disabled, no listener is left once Camera1 goes inactive. Enabling it again
    // then makes it the active one.
    player2->setEnabled(false);
    EXPECT_EQ(audio.activeListener(), player1);
    player1->gameObject().setActive(false);
    EXPECT_EQ(audio.activeListener(), nullptr);
    player2->setEnabled(true);
    EXPECT_EQ(audio.activeListener(), player2);
}

TEST_F(AudioTest, AnInstalledMixerReceivesTheRequests) {
    struct CountingMixer : Mixer {
        int plays = 0;
        int stops = 0;
        // A request without a clip would add 100, so a total of 2 proves that both carried one.
        void play(const PlayRequest& r) override { plays += r.clip ? 1 : 100; }
        void stop(int) override { ++stops; }
    };
    auto mixer = std::make_unique<CountingMixer>();
    // Taken before the move. Ownership passes to the audio system but the object keeps its
    // address, so the reference stays usable.
    CountingMixer& counting = *mixer;
    world.service<AudioSystem>().setMixer(std::move(mixer));
    AudioSource& source = makeSource("Door", door.get());
    source.play();
    source.play();  // a restart stops the running clip first
    EXPECT_EQ(counting.plays, 2);
    EXPECT_EQ(counting.stops, 1);
}

TEST_F(AudioTest, CloneOfAPlayingSourceStartsStopped) {
    AudioSource& live = makeSource("Live", door.get());
    live.loop = true;
    live.play();
    AudioSource& copy = world.instantiate(live);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_TRUE(copy.loop);
    EXPECT_EQ(copy.clip.get(), door.get());
}

}  // namespace
}  // namespace engine
