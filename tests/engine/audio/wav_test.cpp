/*
 * Tests the WAV reader on files built in memory, then how Content finds and keeps clips. makeWav
 * turns a WavLayout into the bytes of a file, and the tests vary a field or a byte to reach one
 * rule of parseWav at a time. The content tests work in a temporary root that has the project's
 * audio directory linked in, and ask for clips by path without extension. Bad input is expected to
 * raise a ContentError that names the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/register.h"
#include "engine/content/content.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV numbers are little-endian, so the low byte goes first: 0x1234 becomes 0x34, 0x12.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The defaults describe 16-bit mono PCM without samples, so a test names just what differs.
// extraChunk is inserted as it is and must bring its own tag, size and pad byte.
struct WavLayout {
    unsigned format = 1;
    unsigned channels = 1;
    std::uint32_t rate = 22050;
    unsigned bits = 16;
    Bytes data;
    Bytes extraChunk;  // a whole chunk put between format and data
};

// Tests patch and expect fixed offsets, which hold when there is no extra chunk: format at byte
// 20, block size at 32, the data chunk at 36 and its samples from 44.
Bytes makeWav(const WavLayout& s) {
    Bytes fmt;
    put16(fmt, s.format);
    put16(fmt, s.channels);
    put32(fmt, s.rate);
    // Bytes per second, followed by bytes per frame: 16-bit mono at 22050 gives 44100 and 2.
    put32(fmt, s.rate * s.channels * s.bits / 8);
    put16(fmt, s.channels * s.bits / 8);
    put16(fmt, s.bits);
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 0);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, static_cast<std::uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), s.extraChunk.begin(), s.extraChunk.end());
    putTag(b, "data");
    put32(b, static_cast<std::uint32_t>(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    // The RIFF size leaves out the first 8 bytes. It is known only at this point and replaces the
    // zero written at bytes 4 to 7.
    const auto riffSize = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return b;
}

TEST(WavTest, SixteenBitMonoSamplesAndLength) {
    WavLayout s;
    s.rate = 4;
    for (unsigned v : {0x0000u, 0x7FFFu, 0x8000u, 0xC000u, 0x4000u, 0x0001u}) put16(s.data, v);
    const auto clip = parseWav(makeWav(s), "clip.wav");

    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 4);
    EXPECT_EQ(clip->frameCount(), 6);
    EXPECT_FLOAT_EQ(clip->length(), 1.5f);
    // Samples are signed and divided by 32768: 0xC000 is -16384 and gives -0.5. These quotients
    // are exact in float, so the vectors can be compared with ==.
    const std::vector<float> expected = {0, 32767 / 32768.0f, -1, -0.5f, 0.5f, 1 / 32768.0f};
    EXPECT_EQ(clip->samples, expected);
}

TEST(WavTest, EightBitStereoWithAPaddedChunkBeforeTheData) {
    WavLayout s;
    s.channels = 2;
    s.bits = 8;
    // 8-bit samples are unsigned around 128, so each becomes (v - 128) / 128: 64 gives -0.5. Four
    // of them make two stereo frames.
    s.data = {0, 255, 128, 64};
    putTag(s.extraChunk, "LIST");
    // The size says 3 but 4 bytes follow. A reader that skipped just 3 would take the pad byte for
    // the start of the data tag.
    put32(s.extraChunk, 3);
    s.extraChunk.insert(s.extraChunk.end(), {'a', 'b', 'c', 0});  // odd size, one pad byte
    const auto clip = parseWav(makeWav(s), "stereo.wav");

    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frameCount(), 2);
    EXPECT_EQ(clip->samples, (std::vector<float>{-1, 127 / 128.0f, 0, -0.5f}));
}

TEST(WavTest, BadFilesAreRefusedWithFileAndPlace) {
    const WavLayout good{.data = {1, 0, 2, 0}};
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        const char* message;
    };
    // The changed files stay whole in other respects. The 24-bit and six-channel rows hold one
    // full frame, 3 and 12 bytes, so a frame-size error cannot stand in for the expected one. The
    // cut file has 46 bytes, so the chunk at byte 36 promises 4 bytes and finds 2; cutting at 36
    // removes that chunk altogether.
    const std::vector<Case> cases = {
        {"empty", [] { return Bytes{}; }, "byte 0: not a RIFF WAVE file"},
        {"other format", [&] { Bytes b = makeWav(good); b[8] = 'X'; return b; }, "not a RIFF WAVE file"},
        {"float samples", [&] { WavLayout s = good; s.format = 3; s.bits = 32; return makeWav(s); }, "byte 20: format 3 is not PCM"},
        {"24-bit", [&] { WavLayout s = good; s.bits = 24; s.data = {0, 0, 0}; return makeWav(s); }, "24 bits per sample"},
        {"six channels", [&] { WavLayout s = good; s.channels = 6; s.data.assign(12, 0); return makeWav(s); }, "6 channels"},
        {"cut short", [&] { Bytes b = makeWav(good); b.resize(b.size() - 2); return b; }, "byte 36: chunk 'data' of 4 bytes runs past the end"},
        {"half a frame", [&] { WavLayout s = good; s.data = {1, 0, 2}; return makeWav(s); }, "not a whole number of 2-byte frames"},
        {"block size", [&] { Bytes b = makeWav(good); b[32] = 4; return b; }, "byte 32: block size 4 does not match 2"},
        {"no data", [&] { Bytes b = makeWav(good); b.resize(36); return b; }, "no sample data chunk"},
        {"data first", [] {
             Bytes b;
             putTag(b, "RIFF");
             // This file has 20 bytes, and the size leaves out the first 8.
             put32(b, 12);
             putTag(b, "WAVE");
             putTag(b, "data");
             put32(b, 0);
             return b;
         }, "byte 12: sample data comes before the format chunk"},
    };
    for (const Case& c : cases) {
        try {
            parseWav(c.make(), "audio/bad.wav");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ContentError& e) {
            const std::string m = e.what();
            // A search limited to position 0 can match only there, so this tests for a prefix.
            EXPECT_EQ(m.rfind("audio/bad.wav: ", 0), 0u) << c.what << ": " << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
        }
    }
}

class WavContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAudioTypes();
        // The process id and the test's name keep runs in parallel out of each other's directory.
        root = std::filesystem::temp_directory_path() /
               ("outpost-audio-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "local");
        std::ofstream(root / "build.json") << "{}";
        // The link makes the project's clips loadable under this root without a copy, while files
        // written by tests go to local.
        std::filesystem::create_directory_symlink(defaultContentRoot() / "audio", root / "audio");
        content.install(root);
    }
    // remove_all deletes the link itself and does not follow it, so the project's clips remain.
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& path, const Bytes& bytes) {
        std::ofstream(root / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path root;
    World world;
    Content& content = world.service<Content>();
};

TEST_F(WavContentTest, ContentLoadsClipsFromWavFilesOnce) {
    // 1600 bytes are 800 frames of 2 bytes, 0.1 s at a rate of 8000. The equal address on the
    // second call shows that the clip is kept, not loaded again.
    write("local/beep.wav", makeWav({.rate = 8000, .data = Bytes(1600, 0)}));
    auto& clip = content.asset<AudioClip>("local/beep");
    EXPECT_EQ(clip.path(), "local/beep");
    EXPECT_FLOAT_EQ(clip.length(), 0.1f);
    EXPECT_EQ(&content.asset<AudioClip>("local/beep"), &clip);
}

TEST_F(WavContentTest, BrokenOrMissingFileIsAContentErrorNamingIt) {
    Bytes broken = makeWav({.data = {1, 0}});
    // Without its last byte the data chunk runs past the end, while the other path has no file at
    // all. Both errors must give the name with .wav, which the caller did not write.
    broken.resize(broken.size() - 1);
    write("local/broken.wav", broken);
    for (const char* path : {"local/broken", "local/missing"}) {
        try {
            content.asset<AudioClip>(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(path) + ".wav"), std::string::npos) << e.what();
        }
    }
}

TEST_F(WavContentTest, ProjectClipsAreShortMonoClips) {
    for (const char* name : {"shot", "reload", "footstep", "roll", "door_slide", "explosion", "click"}) {
        auto& clip = content.asset<AudioClip>(std::string("audio/") + name);
        EXPECT_EQ(clip.channels, 1) << name;
        EXPECT_EQ(clip.sampleRate, 22050) << name;
        EXPECT_GT(clip.length(), 0.01f) << name;
        EXPECT_LT(clip.length(), 1.5f) << name;
    }
    // Everything in the directory is requested by its name without extension, so an entry with no
    // loadable clip of that name fails here.
    for (const auto& entry : std::filesystem::directory_iterator(root / "audio"))
        EXPECT_NO_THROW(content.asset<AudioClip>("audio/" + entry.path().stem().string())) << entry.path();
}

TEST_F(WavContentTest, SceneSourcesTakeTheirClipFromContent) {
    SceneContent scene = content.buildSceneFromText("scene", R"({"objects": [{"name": "Door", "components": [
        {"type": "AudioSource", "fields": {"clip": {"asset": "audio/door_slide"}, "volume": 0.25, "spatialBlend": 1}},
        {"type": "AudioListener"}]}]})");
    auto* source = scene.roots.at(0)->getComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    // The scene must refer to the same object that content returns for this path, not to a second
    // copy.
    EXPECT_EQ(source->clip.get(), &content.asset<AudioClip>("audio/door_slide"));
    EXPECT_FLOAT_EQ(source->volume, 0.25f);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1);
    EXPECT_NE(scene.roots.at(0)->getComponent<AudioListener>(), nullptr);
}

}  // namespace
}  // namespace engine
