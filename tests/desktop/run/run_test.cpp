// Runs the outpost program itself: screenshots show the scene and its UI; runs repeat exactly.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    fs::path d = fs::temp_directory_path() / ("outpost-run-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a run printed.
struct Printed {
    std::string out, err;
};

// Runs the program with its saves in a folder of the test's own (a later --data-dir wins), with
// `env` (NAME=value ...) before it.
int run(const std::string& args, Printed* printed = nullptr, const std::string& env = "") {
    static const fs::path saves = tempDir() / "saves";
    const fs::path out = tempDir() / "stdout.txt", err = tempDir() / "stderr.txt";
    // Mesa and the display libraries leak by design; a sanitized build must not fail on that.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + env + " " + std::string(OUTPOST_BINARY) + " --data-dir " +
                            saves.string() + " " + args + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    if (printed) *printed = {readAll(out), readAll(err)};
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Mean luminance (0..255) and its spread over a box given from the top left.
    void stats(int x0, int y0, int x1, int y1, double& mean, double& spread) const {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
                const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                sum += l;
                sq += l * l;
                ++n;
            }
        }
        mean = sum / n;
        spread = std::sqrt(std::max(0.0, sq / n - mean * mean));
    }
};

Picture load(const fs::path& file) {
    Picture pic;
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &pic.width, &pic.height, &channels, 4);
    if (data) {
        pic.rgba.assign(data, data + static_cast<std::size_t>(pic.width * pic.height * 4));
        stbi_image_free(data);
    }
    return pic;
}

TEST(DesktopRun, ScreenshotOfTheDemoShowsTheSceneAndItsTitle) {
    const fs::path dir = tempDir();
    const fs::path shot = dir / "demo.png";
    ASSERT_EQ(run("--headless --scene Demo --seconds 1 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    ASSERT_EQ(pic.height, 720);
    double whole, wholeSpread, title, titleSpread, floor, floorSpread;
    pic.stats(0, 0, pic.width, pic.height, whole, wholeSpread);
    pic.stats(20, 20, 540, 80, title, titleSpread);     // the dark title box with white text
    pic.stats(560, 420, 720, 500, floor, floorSpread);  // the lit floor in the middle
    EXPECT_GT(wholeSpread, 20) << "the picture is nearly blank";
    EXPECT_LT(title, floor - 60) << "the title box is not drawn over the scene";
    EXPECT_GT(titleSpread, 10) << "the title has no text";
    fs::remove_all(dir);
}

TEST(DesktopRun, TheStartSceneShowsTheConsentPage) {
    const fs::path dir = tempDir();
    const fs::path shot = dir / "start.png";
    ASSERT_EQ(run("--headless --seconds 1 --data-dir " + (dir / "fresh").string() + " --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    double page, pageSpread, border, borderSpread;
    pic.stats(40, 320, 1240, 540, page, pageSpread);  // the empty lower part of the agreement page
    pic.stats(0, 0, 1280, 30, border, borderSpread);   // the dark band above it
    EXPECT_GT(page, 200) << "no light agreement page";
    EXPECT_LT(border, 60) << "no dark backdrop";
    double text, textSpread;
    pic.stats(40, 140, 1000, 300, text, textSpread);   // the agreement's lines of text
    EXPECT_GT(textSpread, 20) << "the agreement has no text";
    fs::remove_all(dir);
}

TEST(DesktopRun, AScriptWalksTheConsentDialogToTheMenu) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "consent.script") << "at 0.2 expect-scene Start\n"
                                             "at 0.5 expect-active pag_Protocol\n"
                                             "at 0.5 expect-store IsAgree none\n"
                                             "at 0.6 click btn_ok\n"
                                             "at 0.7 expect-store IsAgree 1\n"
                                             "at 0.7 expect-inactive pag_Protocol\n"
                                             "at 0.7 expect-log SendYundoMessageToPlatform in yundo:201\n"
                                             "at 8 expect-scene my001\n"
                                             "at 8 quit\n";
    EXPECT_EQ(run("--headless --data-dir " + (dir / "fresh").string() + " --script " + (dir / "consent.script").string()), 0);
    // The consent is saved: a second start goes straight into the channel's start-up chain.
    std::ofstream(dir / "again.script") << "at 0.5 expect-inactive pag_Protocol\n"
                                           "at 0.5 expect-log SendYundoMessageToPlatform in yundo:201\n"
                                           "at 8 expect-scene my001\n"
                                           "at 8 quit\n";
    EXPECT_EQ(run("--headless --data-dir " + (dir / "fresh").string() + " --script " + (dir / "again.script").string()), 0);
    fs::remove_all(dir);
}

TEST(DesktopRun, TheSameSeedGivesTheSameLog) {
    const fs::path dir = tempDir();
    ASSERT_EQ(run("--headless --scene Demo --seconds 3 --seed 5 --log-file " + (dir / "a.log").string()), 0);
    ASSERT_EQ(run("--headless --scene Demo --seconds 3 --seed 5 --log-file " + (dir / "b.log").string()), 0);
    const std::string a = readAll(dir / "a.log");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readAll(dir / "b.log"));
    EXPECT_NE(a.find(" info spawned Crate_1"), std::string::npos);
    fs::remove_all(dir);
}

TEST(DesktopRun, BadCommandLinesAndScriptsAreRefused) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "bad.script") << "at soon quit\n";
    std::ofstream(dir / "fails.script") << "at 0.5 expect-scene Elsewhere\nat 1 quit\n";
    std::ofstream(dir / "holds.script") << "at 0.5 expect-scene Demo\nat 1 expect-log spawned Crate_2\nat 1 quit\n";
    EXPECT_EQ(run("--frames x"), 2);
    EXPECT_EQ(run("--headless --scene 99999999999"), 2);
    EXPECT_EQ(run("--headless --scene Demo --script " + (dir / "bad.script").string()), 2);
    EXPECT_EQ(run("--headless --scene Demo --script " + (dir / "fails.script").string()), 1);
    EXPECT_EQ(run("--headless --scene Demo --script " + (dir / "holds.script").string()), 0);
    fs::remove_all(dir);
}

TEST(DesktopRun, EveryScriptCommandTheRunNeverReachesIsAFailure) {
    const fs::path dir = tempDir();
    struct Case {
        const char* what;
        std::string args;
        const char* script;
        int exitCode;
        const char* named;  // the failure printed for line 2; line 1 always runs
    };
    const Case cases[] = {
        {"--seconds too short", "--headless --scene Demo --seconds 1",
         "at 0.5 expect-scene Demo\nat 2 expect-scene Demo\n", 1,
         "script line 2 (expect-scene): never run: --seconds ended the run at 1"},
        {"--frames too few", "--headless --scene Demo --frames 30",
         "at 0.2 expect-scene Demo\nat 1 expect-log spawned Crate_1\n", 1,
         "script line 2 (expect-log): never run: --frames ended the run at 0.5"},
        {"the script quits first", "--headless --scene Demo", "at 1 quit\nat 2 click btn_ok\n", 1,
         "script line 2 (click): never run: the script quit first"},
        {"the game quits first", "--headless --data-dir " + (dir / "refuses").string(),
         "at 0.5 click btn_no\nat 1 expect-scene Start\nat 2 quit\n", 1,
         "script line 2 (expect-scene): never run: the game quit first"},
        {"everything reached", "--headless --scene Demo --seconds 2",
         "at 0.5 expect-scene Demo\nat 1.5 expect-scene Demo\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "flow.script") << c.script;
        Printed printed;
        EXPECT_EQ(run(c.args + " --script " + (dir / "flow.script").string(), &printed), c.exitCode) << printed.err;
        EXPECT_EQ(printed.err.find("script line 1"), std::string::npos) << printed.err;
        if (c.named) EXPECT_NE(printed.err.find(c.named), std::string::npos) << printed.err;
        else EXPECT_EQ(printed.err, "");
    }
    fs::remove_all(dir);
}

TEST(DesktopRun, SecondsInAWindowAreGameSecondsAsHeadless) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "time.script") << "at 0.9 expect-scene Demo\nat 1.5 expect-scene Demo\n";
    Printed printed;
    EXPECT_EQ(run("--scene Demo --seconds 1 --script " + (dir / "time.script").string(), &printed), 1);
    EXPECT_EQ(printed.err.find("script line 1"), std::string::npos) << printed.err;
    EXPECT_NE(printed.err.find("script line 2 (expect-scene): never run: --seconds ended the run"), std::string::npos)
        << printed.err;
    fs::remove_all(dir);
}

TEST(DesktopRun, WhatCannotBeUsedIsAClearErrorAndAFailedRun) {
    const fs::path dir = tempDir();
    fs::create_directories(dir / "scripts");
    fs::copy(fs::path(OUTPOST_CONTENT), dir / "content", fs::copy_options::recursive);
    std::ofstream(dir / "content" / "input.json", std::ios::trunc) << R"({"axes": [ {"name": "Horizontal", "scale": }]})";
    std::ofstream(dir / "a-file") << "not a folder";
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        std::string named;  // what the error names
    };
    const Case cases[] = {
        {"too many frames", "--headless --scene Demo --frames 1e20", 2, "--frames"},
        {"a seed beyond 64 bits", "--headless --scene Demo --seed 1e30", 2, "--seed"},
        {"a folder as the script", "--headless --scene Demo --script " + (dir / "scripts").string(), 2,
         (dir / "scripts").string() + " is a folder"},
        {"a broken input map", "--headless --scene Demo --content " + (dir / "content").string(), 1,
         (dir / "content" / "input.json").string()},
        {"a file as the data folder", "--headless --scene Demo --data-dir " + (dir / "a-file").string(), 1,
         "the data folder " + (dir / "a-file").string() + " cannot hold the saves"},
        {"a data folder that cannot be made", "--headless --scene Demo --data-dir /proc/outpost-saves", 1,
         "the data folder /proc/outpost-saves cannot hold the saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printed printed;
        EXPECT_EQ(run(c.args, &printed), c.exitCode) << printed.err;
        EXPECT_NE(printed.err.find(c.named), std::string::npos) << printed.err;
    }
    fs::remove_all(dir);
}

TEST(DesktopRun, AnOrdinaryStartLogsNoErrorsAndPrintsNothingToStderr) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "start.script") << "at 0.5 click btn_ok\n"
                                           "at 4 expect-scene my001\n"
                                           "at 4 expect-log advertisement for request 206\n"
                                           "at 4 quit\n";
    // The sound library finds no device, so the program falls back to SDL's dummy output; without a
    // display SDL first probes for Wayland too.
    const std::string noSound = "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=/dev/null";
    for (const std::string& env : {noSound, "env -u DISPLAY -u XDG_RUNTIME_DIR " + noSound}) {
        SCOPED_TRACE(env);
        fs::remove_all(dir / "fresh");
        Printed printed;
        EXPECT_EQ(run("--fixed-dt 0.02 --data-dir " + (dir / "fresh").string() + " --log-file " + (dir / "start.log").string() +
                          " --script " + (dir / "start.script").string(),
                      &printed, env),
                  0);
        EXPECT_EQ(printed.err, "");
        const std::string log = readAll(dir / "start.log");
        EXPECT_EQ(log.find(" error "), std::string::npos) << log;
        EXPECT_EQ(log.find(" warning "), std::string::npos) << log;
        EXPECT_NE(log.find(" info No sound device: sounds play into SDL's dummy audio output\n"), std::string::npos) << log;
        EXPECT_NE(log.find(" info No remote switch address is configured"), std::string::npos) << log;
    }
    fs::remove_all(dir);
}

}  // namespace
