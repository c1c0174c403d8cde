// Runs the outpost program itself: screenshots show the scene and its UI; runs repeat exactly.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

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

// The bot plays the mission to its end headless; the same seed plays it the same way.
TEST(DesktopRun, AutoplayCompletesTheMissionTheSameWayEachTime) {
    const fs::path dir = tempDir();
    // A bake's line carries its wall time.
    auto withoutBakeTimes = [](std::string log) {
        for (std::size_t at = log.find("baked in "); at != std::string::npos; at = log.find("baked in ", at + 1)) {
            log.erase(at + 9, log.find(" ms", at) - (at + 9));
        }
        return log;
    };
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path file = dir / ("autoplay" + std::to_string(i) + ".log");
        ASSERT_EQ(run("--headless --scene Mission01 --seconds 140 --seed 1 --platform none --autoplay --log-file " + file.string()), 0);
        logs[i] = withoutBakeTimes(readAll(file));
    }
    EXPECT_NE(logs[0].find("All Objectives Compeleted"), std::string::npos);
    EXPECT_NE(logs[0].find("Level Complete - Loading Next Level"), std::string::npos);
    EXPECT_EQ(logs[0].find(" error "), std::string::npos);
    EXPECT_EQ(logs[0], logs[1]);
    fs::remove_all(dir);
}

// From the first scene on the live-server stand-in (advertisements on button presses), the bot agrees,
// starts, picks a mode and taps a build point in the base.
TEST(DesktopRun, AutoplayGoesFromTheStartIntoTheBase) {
    const fs::path dir = tempDir();
    const fs::path log = dir / "start.log";
    ASSERT_EQ(run("--headless --seconds 20 --seed 1 --autoplay --data-dir " + (dir / "fresh").string() + " --log-file " + log.string()), 0);
    const std::string text = readAll(log);
    EXPECT_NE(text.find("simulated advertisement"), std::string::npos);
    EXPECT_NE(text.find("PlayerCharacter(Clone)"), std::string::npos) << "a level started";
    EXPECT_NE(text.find("点击建筑点"), std::string::npos) << "a build point was tapped";
    EXPECT_EQ(text.find(" error "), std::string::npos);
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

// Pixels of a box (from the top left) that `pick` accepts, as a fraction of the box.
template <class Pick>
double share(const Picture& pic, int x0, int y0, int x1, int y1, Pick pick) {
    int n = 0, hits = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++n) {
            const unsigned char* p = &pic.rgba[static_cast<std::size_t>((y * pic.width + x) * 4)];
            hits += pick(int{p[0]}, int{p[1]}, int{p[2]}) ? 1 : 0;
        }
    }
    return static_cast<double>(hits) / n;
}

// The Sandbox as its camera first frames it: the character in the middle on its blue marker, the three
// orange dummies along the top, the low roof on the right casting its shadow to the left of it, and the
// roll and crouch buttons in the lower right.
class SandboxPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(tempDir() / "look");
        fs::create_directories(*dir_);
        const fs::path shot = *dir_ / "sandbox.png";
        ASSERT_EQ(run("--headless --scene Sandbox --seconds 1 --screenshot " + shot.string()), 0);
        pic_ = new Picture(load(shot));
        ASSERT_EQ(pic_->width, 1280);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete pic_;
        delete dir_;
    }
    static Picture* pic_;
    static fs::path* dir_;
};
Picture* SandboxPicture::pic_ = nullptr;
fs::path* SandboxPicture::dir_ = nullptr;

TEST_F(SandboxPicture, PlayerAndEnemiesShowTheirOwnColoursWhereTheyStand) {
    auto blue = [](int r, int g, int b) { return b > r + 80 && b > g + 20; };
    auto orange = [](int r, int g, int b) { return r > 150 && r > g + 50 && g > b + 20; };
    EXPECT_GT(share(*pic_, 610, 360, 670, 400, blue), 0.3) << "no player marker under the character";
    EXPECT_GT(share(*pic_, 462, 8, 486, 45, orange), 0.3) << "no dummy at the upper left";
    EXPECT_GT(share(*pic_, 796, 8, 820, 45, orange), 0.3) << "no dummy at the upper right";
    EXPECT_LT(share(*pic_, 610, 360, 670, 400, orange), 0.05) << "the player looks like an enemy";
    EXPECT_LT(share(*pic_, 462, 8, 486, 45, blue), 0.05) << "an enemy looks like the player";
}

TEST_F(SandboxPicture, TheRoofShadowsTheFloorBesideIt) {
    double shade, shadeSpread, lit, litSpread;
    pic_->stats(860, 300, 900, 400, shade, shadeSpread);  // floor under the roof's shadow
    pic_->stats(740, 300, 820, 400, lit, litSpread);      // open floor just left of it
    EXPECT_LT(shade, lit * 0.6) << "no shadow beside the lit roof";
    EXPECT_GT(shade, 5) << "the shadow is black: no ambient light";
}

TEST_F(SandboxPicture, TheButtonsShowWhatTheyDo) {
    struct Box {
        const char* name;
        int x0, y0, x1, y1;
    };
    // Inside the buttons' frames, from the top left.
    for (const Box& b : {Box{"roll", 1065, 505, 1195, 635}, Box{"crouch", 915, 565, 1005, 655}}) {
        auto dark = [](int r, int g, int bl) { return r + g + bl < 200; };
        const double ink = share(*pic_, b.x0, b.y0, b.x1, b.y1, dark);
        EXPECT_GT(ink, 0.04) << b.name << " button shows neither icon nor label";
        EXPECT_LT(ink, 0.5) << b.name << " button is a dark block";
    }
}

// The HUD's weapon picture (inside its grey slot, from the top left) and the slot's own colour.
constexpr int kPictureX0 = 36, kPictureY0 = 111, kPictureX1 = 154, kPictureY1 = 138;
bool slotColour(int r, int g, int b) { return std::abs(r - 77) + std::abs(g - 89) + std::abs(b - 102) < 30; }

// Colours in the box, each channel cut to 16 levels.
int distinctColours(const Picture& pic, int x0, int y0, int x1, int y1) {
    std::set<int> seen;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &pic.rgba[static_cast<std::size_t>((y * pic.width + x) * 4)];
            seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4);
        }
    }
    return static_cast<int>(seen.size());
}

TEST_F(SandboxPicture, AnUnarmedCharactersWeaponSlotIsEmpty) {
    EXPECT_GT(share(*pic_, kPictureX0, kPictureY0, kPictureX1, kPictureY1, slotColour), 0.95)
        << "the empty weapon slot shows something";
}

// The weapon chosen in the menu is pictured from its model in the level's HUD: the pistol (the first
// weapon) and the rifle (unlocked, then picked with the weapon button), each over its empty slot.
TEST(DesktopRun, TheWeaponPictureShowsTheChosenWeaponsModel) {
    const fs::path dir = tempDir() / "weapons";
    fs::create_directories(dir);
    struct Case {
        const char* weapon;
        const char* unlock;
        const char* picks;
    };
    std::vector<Picture> shots;
    for (const Case& c : {Case{"pistol", "", ""}, Case{"rifle", "--set LocalData_Weapon1=1", "at 0.7 click BtnWeape\n"}}) {
        SCOPED_TRACE(c.weapon);
        const fs::path shot = dir / (std::string(c.weapon) + ".png");
        std::ofstream(dir / "pick.script") << "at 0.5 expect-scene my001\nat 0.6 click BtnStartGame\n" << c.picks
                                           << "at 0.9 click mode0\nat 3 screenshot " << shot.string() << "\nat 3.1 quit\n";
        Printed printed;
        ASSERT_EQ(run("--headless --scene my001 --data-dir " + (dir / c.weapon).string() + " " + c.unlock + " --script " +
                          (dir / "pick.script").string(), &printed),
                  0)
            << printed.err;
        shots.push_back(load(shot));
        const Picture& pic = shots.back();
        ASSERT_EQ(pic.width, 1280);
        EXPECT_GT(distinctColours(pic, kPictureX0, kPictureY0, kPictureX1, kPictureY1), 12) << "a flat weapon picture";
        const double cover = 1 - share(pic, kPictureX0, kPictureY0, kPictureX1, kPictureY1, slotColour);
        EXPECT_GT(cover, 0.15) << "the weapon picture is blank";
        EXPECT_LT(cover, 0.8) << "the weapon picture is a block, not a weapon";
    }
    ASSERT_EQ(shots.size(), 2U);
    int differ = 0, all = 0;
    for (int y = kPictureY0; y < kPictureY1; ++y) {
        for (int x = kPictureX0; x < kPictureX1; ++x, ++all) {
            const auto at = static_cast<std::size_t>((y * 1280 + x) * 4);
            int d = 0;
            for (std::size_t k = 0; k < 3; ++k) d += std::abs(shots[0].rgba[at + k] - shots[1].rgba[at + k]);
            differ += d > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(static_cast<double>(differ) / all, 0.1) << "the pistol and the rifle look the same";
    fs::remove_all(dir);
}

// Mean red, green and blue over a box from the top left.
std::array<double, 3> meanColour(const Picture& pic, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            for (std::size_t k = 0; k < 3; ++k) sum[k] += pic.rgba[static_cast<std::size_t>((y * pic.width + x) * 4) + k];
        }
    }
    const double n = static_cast<double>((x1 - x0) * (y1 - y0));
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// The Sandbox's hostile dummy shoots the character once a second once it walks into range: a hit
// reddens the screen's edges (here a strip at the left, clear of the HUD) and leaves the middle, where
// the fight is, almost as it was; between hits the flash is gone.
TEST(DesktopRun, AHitFlashesRedAtTheScreensEdges) {
    const fs::path dir = tempDir() / "hit";
    fs::create_directories(dir);
    constexpr int kShots = 21;  // every 0.05 s for a second, so at least one lands just after a hit
    std::ofstream script(dir / "hit.script");
    script << "at 0.5 axis Horizontal -1\nat 0.5 axis Vertical -1\nat 2.5 axis Horizontal 0\nat 2.5 axis Vertical 0\n";
    for (int i = 0; i < kShots; ++i) script << "at " << 2.6 + 0.05 * i << " screenshot " << (dir / (std::to_string(i) + ".png")).string() << "\n";
    script << "at 3.7 quit\n";
    script.close();
    ASSERT_EQ(run("--headless --scene Sandbox --script " + (dir / "hit.script").string()), 0);
    int flashed = -1, calm = -1;
    double reddest = 0;
    for (int i = 0; i < kShots; ++i) {
        const Picture pic = load(dir / (std::to_string(i) + ".png"));
        ASSERT_EQ(pic.width, 1280);
        const auto edge = meanColour(pic, 0, 240, 10, 400);
        const double red = edge[0] - edge[1];
        if (red > reddest) {
            reddest = red;
            flashed = i;
        }
        if (red < 10) calm = i;
    }
    ASSERT_GE(flashed, 0) << "no red hit flash at all";
    EXPECT_GT(reddest, 40) << "the hit flash is too faint, or not red";
    ASSERT_GE(calm, 0) << "the flash never fades";
    const auto middle = [&](int shot) { return meanColour(load(dir / (std::to_string(shot) + ".png")), 600, 200, 680, 260); };
    const auto hit = middle(flashed), before = middle(calm);
    EXPECT_LT(std::abs(hit[0] - before[0]) + std::abs(hit[1] - before[1]) + std::abs(hit[2] - before[2]), 30)
        << "the flash hides the middle of the screen";
    fs::remove_all(dir);
}

// Mission01 opens with "Reach the yard", straight ahead of the character: once the objective is on, the
// compass over the character's head is a yellow arrow pointing up the screen with the distance under it;
// before, nothing is there.
TEST(DesktopRun, TheCompassPointsAtTheObjectiveAboveTheCharacter) {
    const fs::path dir = tempDir() / "compass";
    fs::create_directories(dir);
    std::ofstream(dir / "compass.script") << "at 1 screenshot " << (dir / "before.png").string() << "\n"
                                          << "at 4.5 expect-log Compass activated ReachZone\n"
                                          << "at 4.5 screenshot " << (dir / "on.png").string() << "\nat 4.6 quit\n";
    Printed printed;
    ASSERT_EQ(run("--headless --scene Mission01 --script " + (dir / "compass.script").string(), &printed), 0) << printed.err;
    auto yellow = [](int r, int g, int b) { return r > 180 && g > 150 && b < 100; };
    const Picture before = load(dir / "before.png"), on = load(dir / "on.png");
    ASSERT_EQ(on.width, 1280);
    EXPECT_GT(share(on, 620, 222, 664, 258, yellow), 0.25) << "no arrow above the character, ahead";
    EXPECT_GT(share(on, 600, 278, 680, 294, yellow), 0.05) << "no distance under the arrow";
    EXPECT_LT(share(on, 620, 296, 664, 332, yellow), 0.02) << "the arrow points down, away from the objective";
    EXPECT_LT(share(before, 600, 222, 680, 294, yellow), 0.01) << "a compass before any objective";
    fs::remove_all(dir);
}

// A content folder holding one scene of a test's own (`name`, from `sceneJson`) beside the game's
// materials, models, templates and settings.
fs::path sceneOfItsOwn(const std::string& name, const std::string& sceneJson) {
    const fs::path dir = tempDir() / name;
    fs::create_directories(dir / "scenes");
    const fs::path content = fs::absolute("content");
    for (const char* linked : {"materials", "meshes", "templates", "animators", "settings", "audio", "platform", "sprites"})
        fs::create_directory_symlink(content / linked, dir / linked);
    fs::copy_file(content / "input.json", dir / "input.json");
    std::ofstream(dir / "build.json") << R"({"scenes": [{"name": ")" << name << R"(", "path": "scenes/scene.json"}]})";
    std::ofstream(dir / "scenes/scene.json") << sceneJson;
    return dir;
}

// A scene of its own, seen from straight above (10 m up, 60 degrees): 1 m on the ground is about 62
// pixels, world +X to the right and +Z up the picture. A health pickup lies 3 m left of the middle;
// a world-space health bar floats 1 m up, 3 m ahead.
TEST(DesktopRun, WorldCanvasesAndModelsShowWhereTheyStand) {
    const fs::path dir = sceneOfItsOwn("Known", R"({"name": "Known", "objects": [
      {"name": "Sun", "transform": {"rotation": [50, -30, 0]}, "components": [{"type": "Light", "fields": {"type": "Directional"}}]},
      {"name": "Eye", "tag": "MainCamera", "transform": {"position": [0, 10, 0], "rotation": [90, 0, 0]},
       "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}}]},
      {"name": "Floor", "transform": {"position": [0, -0.5, 0], "scale": [30, 1, 30]},
       "components": [{"type": "MeshRenderer", "fields": {"shape": "Cube", "materials": [{"asset": "materials/ground"}]}}]},
      {"name": "Pickup", "transform": {"position": [-3, 0, 0]},
       "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "meshes/pickup_health"}, "materials": [{"asset": "materials/default"}]}}]},
      {"name": "HealthBar", "layer": 5, "transform": {"position": [0, 1, 3], "rotation": [90, 0, 0], "scale": [0.01, 0.01, 0.01]},
       "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 40]}}, {"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}],
       "children": [{"name": "Fill", "layer": 5, "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
         {"type": "Image", "fields": {"color": [0.1, 0.9, 0.2, 1]}}]}]}]})");
    const fs::path shot = dir / "known.png";
    ASSERT_EQ(run("--headless --content " + dir.string() + " --scene Known --seconds 0.3 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    auto red = [](int r, int g, int b) { return r > 150 && g < 110 && b < 110; };
    auto green = [](int r, int g, int b) { return g > 150 && r < 120 && b < 120; };
    // The bar: 2 m wide at 9 m from the eye, about 140 x 28 pixels around (640, 152) from the top.
    EXPECT_GT(share(pic, 590, 145, 690, 160, green), 0.9) << "no health bar where it floats";
    EXPECT_LT(share(pic, 590, 195, 690, 215, green), 0.05) << "the bar is drawn too large or in the wrong place";
    EXPECT_GT(share(pic, 435, 350, 455, 370, red), 0.3) << "no red cross where the pickup lies";
    EXPECT_LT(share(pic, 820, 350, 840, 370, red), 0.05) << "a red cross where nothing lies";
    fs::remove_all(dir);
}

// The pickup kinds as the game's camera sees them (8 m up, 6 m back, 55 degrees down): in a row along
// world X, 1 m there about 64 pixels, the row about 318 pixels from the top. Each shows its own colour
// where it lies and none of the others'.
TEST(DesktopRun, EachPickupKindShowsItsOwnColourWhereItLies) {
    using Pick = bool (*)(int, int, int);
    struct Kind {
        const char* name;
        const char* tmpl;
        float x;  // metres along the row
        Pick colour;
    };
    const Kind kinds[] = {
        {"health", "pickups/health", -4.5f, [](int r, int g, int b) { return r > 130 && r > g + 80 && b < 100; }},
        {"ammunition", "pickups/ammo_full", -1.5f,
         [](int r, int g, int b) { return r > 60 && r > g + 15 && g > b + 30 && b < 40; }},
        {"grenades", "pickups/grenades", 1.5f, [](int r, int g, int b) { return g > r + 25 && g > b + 30; }},
        {"blue key", "pickups/key_blue", 4.5f, [](int r, int g, int b) { return b > 150 && b > r + 100 && b > g + 100; }},
    };
    std::string objects;
    for (const Kind& k : kinds) {
        objects += R"(, {"template": ")" + std::string(k.tmpl) + R"(", "transform": {"position": [)" + std::to_string(k.x) +
                   ", 0, 0]}}";
    }
    const fs::path dir = sceneOfItsOwn("Pickups", R"({"name": "Pickups", "objects": [
      {"name": "Sun", "transform": {"rotation": [50, -30, 0]}, "components": [{"type": "Light", "fields": {"type": "Directional"}}]},
      {"name": "Eye", "tag": "MainCamera", "transform": {"position": [0, 8, -6], "rotation": [55, 0, 0]},
       "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}}]},
      {"name": "Floor", "transform": {"position": [0, -0.5, 0], "scale": [30, 1, 30]},
       "components": [{"type": "MeshRenderer", "fields": {"shape": "Cube", "materials": [{"asset": "materials/ground"}]}}]})" +
                                                      objects + "]}");
    const fs::path shot = dir / "pickups.png";
    ASSERT_EQ(run("--headless --content " + dir.string() + " --scene Pickups --seconds 0.3 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const int x = 640 + static_cast<int>(64 * k.x);
        EXPECT_GT(share(pic, x - 14, 306, x + 14, 330, k.colour), 0.2) << "not where it lies, or not in its colour";
        EXPECT_LT(share(pic, 626, 306, 654, 330, k.colour), 0.01) << "its colour where nothing lies";
        for (const Kind& other : kinds) {
            if (&other == &k) continue;
            EXPECT_LT(share(pic, x - 14, 306, x + 14, 330, other.colour), 0.02) << "looks like " << other.name;
        }
    }
    fs::remove_all(dir);
}

// A text whose lines carry colours of their own (the base's floating gold and oil lines): each line is
// drawn in its colour, centred by itself.
TEST(DesktopRun, EachLineOfARichTextTakesItsOwnColour) {
    const fs::path dir = sceneOfItsOwn("Lines", R"({"name": "Lines", "objects": [
      {"name": "Eye", "tag": "MainCamera", "transform": {"position": [0, 10, 0], "rotation": [90, 0, 0]},
       "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}}]},
      {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas", "fields": {"scaleMode": "ConstantPixelSize"}}],
       "children": [{"name": "Lines", "layer": 5, "transform": {"position": [0, -150, 0]}, "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 0.5], "sizeDelta": [600, 300]}},
         {"type": "Text", "fields": {"text": "<color=yellow>MMMM</color>\n<color=cyan>MMMMMMMM</color>", "fontSize": 60,
                                     "alignment": "UpperCenter", "color": [1, 1, 1, 1]}}]}]}]})");
    const fs::path shot = dir / "lines.png";
    ASSERT_EQ(run("--headless --content " + dir.string() + " --scene Lines --seconds 0.1 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    auto yellow = [](int r, int g, int b) { return r > 180 && g > 160 && b < 90; };
    auto cyan = [](int r, int g, int b) { return r < 90 && g > 160 && b > 160; };
    // The text block's top is at 0 from the top of the screen; a line is about 60 pixels high.
    EXPECT_GT(share(pic, 560, 5, 720, 55, yellow), 0.1) << "the first line is not yellow";
    EXPECT_LT(share(pic, 340, 5, 940, 55, cyan), 0.01) << "the first line took the second line's colour";
    EXPECT_GT(share(pic, 500, 65, 780, 115, cyan), 0.1) << "the second line is not cyan";
    EXPECT_LT(share(pic, 340, 65, 940, 115, yellow), 0.01) << "the second line took the first line's colour";
    EXPECT_LT(share(pic, 480, 5, 545, 55, yellow), 0.01) << "the short first line is not centred by itself";
    fs::remove_all(dir);
}

// World labels seen from straight above (10 m up): a yellow one 3 m up over a cyan one on the ground
// hides it, and a cyan one 5 m to the right (about 310 pixels), apart from both, still shows.
TEST(DesktopRun, ANearerWorldLabelHidesTheOneUnderItAndLabelsApartShow) {
    auto label = [](const char* name, const char* position, const char* color) {
        return std::string(R"(, {"name": ")") + name + R"(", "transform": {"position": [)" + position +
               R"(], "rotation": [90, 0, 0]}, "components": [{"type": "TextMesh", "fields": {"text": "MMMM", "characterSize": 2, "color": [)" +
               color + "]}}]}";
    };
    const fs::path dir = sceneOfItsOwn("Labels", std::string(R"({"name": "Labels", "objects": [
      {"name": "Eye", "tag": "MainCamera", "transform": {"position": [0, 10, 0], "rotation": [90, 0, 0]},
       "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}}]})") +
                                                     label("Under", "0, 0, 0", "0, 1, 1, 1") +
                                                     label("Over", "0, 3, 0", "1, 0.92, 0.016, 1") +
                                                     label("Apart", "5, 0, 0", "0, 1, 1, 1") + "]}");
    const fs::path shot = dir / "labels.png";
    ASSERT_EQ(run("--headless --content " + dir.string() + " --scene Labels --seconds 0.1 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    auto yellow = [](int r, int g, int b) { return r > 180 && g > 160 && b < 90; };
    auto cyan = [](int r, int g, int b) { return r < 90 && g > 160 && b > 160; };
    EXPECT_GT(share(pic, 580, 340, 700, 380, yellow), 0.1) << "the nearer label is not drawn";
    EXPECT_LT(share(pic, 580, 340, 700, 380, cyan), 0.005) << "the label under the nearer one shows through it";
    EXPECT_GT(share(pic, 900, 345, 1000, 375, cyan), 0.1) << "the label standing apart is left out";
    fs::remove_all(dir);
}

// World labels seen from straight above (10 m up), the screen HUD's translucent grey panel (320 x 160
// pixels) over the middle of the view: the cyan label on the ground under the panel is left out rather
// than showing through it, one 5 m to the right (about 310 pixels), in the open, shows, and one 5 m to
// the left, under a wholly clear panel, shows too.
TEST(DesktopRun, AWorldLabelUnderTheScreenHudIsLeftOutAndOneInTheOpenShows) {
    auto label = [](const char* name, const char* position) {
        return std::string(R"(, {"name": ")") + name + R"(", "transform": {"position": [)" + position +
               R"(], "rotation": [90, 0, 0]}, "components": [{"type": "TextMesh", "fields": {"text": "MMMM", "characterSize": 2, "color": [0, 1, 1, 1]}}]})";
    };
    const fs::path dir = sceneOfItsOwn("HudLabels", std::string(R"({"name": "HudLabels", "objects": [
      {"name": "Eye", "tag": "MainCamera", "transform": {"position": [0, 10, 0], "rotation": [90, 0, 0]},
       "components": [{"type": "Camera", "fields": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}}]},
      {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas", "fields": {"scaleMode": "ConstantPixelSize"}}],
       "children": [{"name": "Panel", "layer": 5, "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": [320, 160]}},
         {"type": "Image", "fields": {"color": [0.3, 0.3, 0.3, 0.5]}}]},
        {"name": "Clear", "layer": 5, "transform": {"position": [-310, 0, 0]}, "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": [200, 100]}},
         {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}]}]})") +
                                                        label("Under", "0, 0, 0") + label("Open", "5, 0, 0") +
                                                        label("UnderClear", "-5, 0, 0") + "]}");
    const fs::path shot = dir / "hudlabels.png";
    ASSERT_EQ(run("--headless --content " + dir.string() + " --scene HudLabels --seconds 0.1 --screenshot " + shot.string()), 0);
    const Picture pic = load(shot);
    ASSERT_EQ(pic.width, 1280);
    // Cyan as it shows in the open and as it would show through the half-clear panel.
    auto cyan = [](int r, int g, int b) { return g > r + 60 && b > r + 60; };
    auto panel = [](int r, int g, int b) { return r > 25 && r < 60 && std::abs(r - g) < 12 && std::abs(r - b) < 12; };
    EXPECT_GT(share(pic, 500, 300, 780, 320, panel), 0.9) << "no HUD panel over the middle of the view";
    EXPECT_LT(share(pic, 560, 330, 720, 390, cyan), 0.005) << "the label under the HUD panel shows through it";
    EXPECT_GT(share(pic, 900, 345, 1000, 375, cyan), 0.1) << "the label in the open is left out";
    EXPECT_GT(share(pic, 280, 345, 380, 375, cyan), 0.1) << "the label under a wholly clear panel is left out";
    fs::remove_all(dir);
}

}  // namespace
