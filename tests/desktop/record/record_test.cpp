// The record file of a run: what is written reads back the same, and a damaged or malformed record
// is refused with a message that says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/src/options.h"
#include "desktop/src/run_record.h"
#include "engine/input/devices.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using K = engine::DeviceCall::Kind;

// The checksum the README documents: FNV-1a (64 bits) of every byte before the end line, in hex.
std::string checksum(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    // The cast matters where plain char is signed: a byte of 0x80 or above would be sign-extended
    // and flip all the upper bits of h. The product wraps modulo 2^64, which unsigned arithmetic
    // defines.
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::ostringstream s;
    // No padding is added, so a hash whose top digits are zero prints with fewer than 16 digits.
    s << std::hex << h;
    return s.str();
}

// A record with one of every input and a name that needs escaping.
RunRecord sample() {
    RunRecord r;
    r.start.build = "0123abcd";
    r.start.content = "feed";
    r.start.seed = 7;
    r.start.scene = "Survival01";
    r.start.screenWidth = 800;
    r.start.screenHeight = 600;
    r.start.platformConfig = "{ \"adSeconds\": 2 }\nsecond line\n";
    // The second key holds spaces and a line break, both of which also separate things in this
    // line-based text, so it survives only if it is escaped.
    r.start.saves = {{"IsAgree", 1}, {"odd key\nwith a break", -5}};
    // Each step is its inputs, a frame time and a number of frames. The last step has no inputs
    // and the same frame time as the second, so nothing in the text can tell the two apart. Values
    // such as -0.3f and 1e-7f are compared exactly later, so the text must carry floats without
    // rounding.
    r.steps = {
        {{engine::DeviceCall{K::Key, static_cast<int>(engine::Key::W), 0, true, {}, {}},
          engine::DeviceCall{K::PadButton, static_cast<int>(engine::PadButton::RightShoulder), 2, true, {}, {}},
          engine::DeviceCall{K::PadAxis, static_cast<int>(engine::PadAxis::LeftY), 4, false, {-0.3f, 0}, {}},
          engine::DeviceCall{K::Scroll, 0, 0, false, {1.5f, 0}, {}},
          engine::DeviceCall{K::PointerDown, 4242, 0, false, {100.25f, 1e-7f}, {}}},
         1.0f / 60, 3},
        {{engine::DeviceCall{K::PointerMove, 0, 0, false, {3, 4}, {}}, engine::DeviceCall{K::PointerUp, 1, 0, false, {5, 6}, {}},
          engine::DeviceCall{K::Press, 0, 0, true, {}, "Mouse X"}, engine::DeviceCall{K::Release, 0, 0, false, {}, "Fire"},
          engine::DeviceCall{K::Axis, 0, 0, false, {-1, 0}, "Horizontal"}, ClickInput{12, "BtnStartGame"},
          CloseAdvertisementInput{}, StoreInput{"LocalData_Gold", 150}, ScreenInput{1024, 768}},
         0.0731f, 2},
        {{}, 0.0731f, 1},
    };
    // Each checkpoint begins with the frame it follows: 3 ends the first step and 6 ends the run.
    // The all-ones value would not survive being read as a signed 64-bit number.
    r.checkpoints = {{3, 0xffffffffffffffffull, 12, 3, 0x1234}, {6, 1, 2, 3, 4}};
    r.endSaves = {{"IsAgree", 1}, {"LocalData_Gold", 150}};
    // Must equal the sum over the steps: 3 + 2 + 1.
    r.frames = 6;
    return r;
}

// Feeds a record to the writer in the order of a live run: the start, then the inputs of a step
// before its first frame, each checkpoint right after its frame, and the saves last.
std::string written(const RunRecord& r) {
    std::ostringstream out;
    RecordWriter w(out, r.start);
    // Index of the next checkpoint to write. It only moves forward, so checkpoints must be sorted
    // by frame; one whose frame has already passed would hold back all those after it.
    std::size_t check = 0;
    for (const RunStep& s : r.steps) {
        for (const RunInput& in : s.inputs) w.input(in);
        for (std::int64_t i = 0; i < s.frames; ++i) {
            w.frame(s.dt);
            // The count is compared after the frame is added, so the checkpoint for frame 3 lands
            // between the third and fourth frames.
            if (check < r.checkpoints.size() && r.checkpoints[check].frame == w.frames()) w.checkpoint(r.checkpoints[check++]);
        }
    }
    w.finish(r.endSaves);
    return out.str();
}

// Turns a refusal into its message. Only RecordError is caught, so another exception type fails
// the calling test. The word for success contains none of the phrases searched for, so a wrongly
// accepted record fails those checks too.
std::string refusal(std::string_view text) {
    try {
        parseRecord(text);
    } catch (const RecordError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(RunRecordFile, WhatIsWrittenReadsBackTheSame) {
    const RunRecord r = sample();
    const std::string text = written(r);
    const RunRecord back = parseRecord(text);
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.checkpoints, r.checkpoints);
    EXPECT_EQ(back.endSaves, r.endSaves);
    EXPECT_EQ(back.frames, 6);
    // Frames without input between them share a step: the second and third steps join.
    ASSERT_EQ(back.steps.size(), 2u);
    EXPECT_EQ(back.steps[0], r.steps[0]);
    // This step is compared field by field because its frame count differs from the sample's: 2 +
    // 1 joined frames make 3.
    EXPECT_EQ(back.steps[1].inputs, r.steps[1].inputs);
    EXPECT_EQ(back.steps[1].frames, 3);
    EXPECT_EQ(back.steps[1].dt, 0.0731f);
    // Three equal frames become one counted line, and that line is closed before the check that
    // belongs to frame 3.
    EXPECT_NE(text.find("\nf 3\ncheck 3 "), std::string::npos);
}

TEST(RunRecordFile, EveryCutIsATruncatedRecord) {
    const std::string text = written(sample());
    // Cuts start after the complete first line, since a shorter text cannot be told to be a record
    // at all and gets the other message, tested below. The last cut drops a single byte, so even a
    // nearly whole end line must be refused.
    const std::size_t header = std::string("outpost-record 1\n").size();
    for (std::size_t cut = header; cut < text.size(); ++cut) {
        const std::string why = refusal(text.substr(0, cut));
        EXPECT_NE(why.find("truncated"), std::string::npos) << "cut at " << cut << ": " << why;
    }
    EXPECT_NE(refusal("").find("not an outpost record"), std::string::npos);
    EXPECT_NE(refusal("outpost-rec").find("not an outpost record"), std::string::npos);
}

TEST(RunRecordFile, EveryChangedByteIsACorruptOrTruncatedRecord) {
    const std::string text = written(sample());
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string bad = text;
        // Flipping the lowest bit changes every byte but often leaves a line well formed: a 0
        // becomes a 1, for instance, and then only the checksum can tell.
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        const std::string why = refusal(bad);
        const bool said = why.find("corrupt") != std::string::npos || why.find("truncated") != std::string::npos ||
                          why.find("not an outpost record") != std::string::npos;
        EXPECT_TRUE(said) << "byte " << at << ": " << why;
    }
}

// Records whose checksum holds but whose lines do not: each refused, naming its line.
TEST(RunRecordFile, MalformedLinesAreRefusedByLine) {
    const std::string head = "outpost-record 1\nbuild b\ncontent c\nseed 1\nscene \nscreen 1280 720\nplatform none\nsaves 0\nbegin\n";
    // The checksum covers exactly the body, so it holds for each case. The end line claims 0
    // frames whatever the body has, so a malformed line must be reported ahead of the wrong count.
    auto signedRecord = [](const std::string& body) { return body + "end " + std::to_string(0) + " " + checksum(body) + "\n"; };
    struct Case {
        std::string body;
        const char* says;
    };
    const Case cases[] = {
        {head + "key Hyper 1\ndt 1p-6\nf 1\nsaves 0\n", "line 10: unknown key \"Hyper\""},
        {head + "pad 5 A 1\ndt 1p-6\nf 1\nsaves 0\n", "line 10: \"5\" is not a whole number from 1 to 4"},
        {head + "pointer sideways 0 1p+0 1p+0\ndt 1p-6\nf 1\nsaves 0\n", "line 10: pointer takes down, move or up"},
        {head + "axis nan Horizontal\ndt 1p-6\nf 1\nsaves 0\n", "line 10: \"nan\" is not a number"},
        {head + "press\ndt 1p-6\nf 1\nsaves 0\n", "line 10: wrong arguments for press"},
        {head + "jump 3\ndt 1p-6\nf 1\nsaves 0\n", "line 10: unknown line \"jump 3\""},
        {head + "dt -1p+0\nf 1\nsaves 0\n", "line 10: a frame time is from 0 to 1 second"},
        {head + "f 1\nsaves 0\n", "line 10: frames before any frame time"},
        {head + "dt 1p-6\nf 0\nsaves 0\n", "line 11: \"0\" is not a whole number from 1"},
        {head + "dt 1p-6\nf 2\ncheck 1 0 0 0 0\nsaves 0\n", "line 12: a check belongs right after the frame it names"},
        {head + "dt 1p-6\nf 1\nclick 3 Btn\nsaves 0\n", "line 13: inputs after the last frame"},
        {head + "dt 1p-6\nf 1\nset 1 bad\\q\nsaves 0\n", "line 12: a bad escape"},
        {head + "dt 1p-6\nf 1\n", "line 12: the saves at the end are missing"},
        {head + "press Fire\\n1 error forged\ndt 1p-6\nf 1\nsaves 0\n", "line 10: a name with control bytes: \"Fire\\n1 error forged\""},
        {head + "dt 1p-6\nf 1\nsaves 2\ns 1 a\n", "line 14: expected \"s ...\""},
    };
    for (const Case& c : cases) {
        const std::string why = refusal(signedRecord(c.body));
        EXPECT_NE(why.find(c.says), std::string::npos) << c.body << "\n-> " << why;
    }
    // The body is well formed with two frames and a valid checksum, leaving the end line's count
    // of 0 as the only reason to refuse.
    EXPECT_NE(refusal(signedRecord(head + "dt 1p-6\nf 2\nsaves 0\n")).find("counts other frames"), std::string::npos);
    // The same body with the right count is accepted, which shows that the shared head is not what
    // gets the other cases refused.
    EXPECT_EQ(refusal(head + "dt 1p-6\nf 2\nsaves 0\nend 2 " + checksum(head + "dt 1p-6\nf 2\nsaves 0\n") + "\n"), "accepted");
}

TEST(RunRecordFile, AFileThatIsNoRecordIsRefusedByName) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("outpost-record-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before it is read.
    std::ofstream(dir / "notes.txt") << "hello\n";
    struct Case {
        fs::path file;
        const char* says;
    };
    const Case cases[] = {{dir / "missing.rec", "cannot be read"}, {dir, "is not a plain file"}, {dir / "notes.txt", "not an outpost record"}};
    for (const Case& c : cases) {
        try {
            readRecord(c.file);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining files are still tried.
            ADD_FAILURE() << c.file << " was read";
        } catch (const RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

TEST(RunRecordFile, TheContentHashFollowsEveryNameAndByte) {
    const fs::path dir = fs::temp_directory_path() / ("outpost-content-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/a.json") << "{}";
    std::ofstream(dir / "input.json") << "{\"axes\": []}";
    const std::string first = contentHash(dir);
    EXPECT_EQ(contentHash(dir), first);
    std::ofstream(dir / "scenes/a.json") << "{ }";
    const std::string edited = contentHash(dir);
    EXPECT_NE(edited, first);
    // The bytes stay the same and only the name changes, so a hash of contents alone would fail
    // here.
    fs::rename(dir / "scenes/a.json", dir / "scenes/b.json");
    const std::string renamed = contentHash(dir);
    EXPECT_NE(renamed, edited);
    // An empty file adds no bytes, so only its name can change the hash.
    std::ofstream(dir / "extra.json") << "";
    EXPECT_NE(contentHash(dir), renamed);
    fs::remove_all(dir);
}

TEST(RunRecordFile, TheBuildIdentityIsTheExecutablesOwnAndSteady) {
    const std::string id = buildIdentity();
    EXPECT_EQ(id, buildIdentity());
    EXPECT_GE(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
}

TEST(RunRecordOptions, RecordReplayAndCensusParseAndNothingSteersAReplay) {
    const Options rec = parseOptions({"--record", "run.rec", "--census", "60", "--seed", "4"});
    EXPECT_EQ(rec.recordFile, "run.rec");
    EXPECT_EQ(rec.censusEvery, 60.0);
    // These options choose where output goes and how the replay is shown, not what happens in it,
    // so they may accompany a replay.
    const Options rep = parseOptions({"--replay", "run.rec", "--headless", "--data-dir", "fresh", "--log-file", "a.log", "--stats"});
    EXPECT_EQ(rep.replayFile, "run.rec");
    // Besides options that would steer a replay, the list has a remote switch address given while
    // recording, a census interval of zero, one that is no number, and an option without its
    // value.
    const std::vector<std::vector<std::string>> bad = {
        {"--replay", "r", "--seed", "1"},      {"--replay", "r", "--scene", "Demo"},     {"--replay", "r", "--set", "A=1"},
        {"--replay", "r", "--frames", "3"},    {"--replay", "r", "--seconds", "3"},      {"--replay", "r", "--fixed-dt", "0.1"},
        {"--replay", "r", "--script", "s"},    {"--replay", "r", "--platform", "none"},  {"--replay", "r", "--record", "b"},
        {"--replay", "r", "--remote-switch-url", "https://a"}, {"--record", "r", "--remote-switch-url", "https://a"},
        {"--census", "0"},                     {"--census", "soon"},                     {"--record"}};
    for (const auto& args : bad) EXPECT_THROW(parseOptions(args), std::invalid_argument) << args[0] << " " << args.back();
}

}  // namespace
}  // namespace desktop
