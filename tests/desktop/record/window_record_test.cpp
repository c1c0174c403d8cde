// A run recorded in a window, whose frames follow the clock, replays headless frame for frame.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int run(const std::string& args) {
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(OUTPOST_BINARY) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log without what only a window logs before the record begins and the navigation bake's
// wall-clock time.
std::string comparableLog(const fs::path& file) {
    static const std::regex bakeTime("baked in [0-9.]+ ms"), sound("0 info No sound [^\n]*\n");
    return std::regex_replace(std::regex_replace(readAll(file), bakeTime, "baked in _ ms"), sound, "");
}

TEST(WindowRecord, AWindowedRunReplaysHeadlessFrameForFrame) {
    const fs::path dir = fs::temp_directory_path() / ("outpost-window-record-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "walk.script") << "at 0.3 axis Vertical 1\nat 0.8 press Fire\nat 1.5 release Fire\nat 2 axis Horizontal -1\n";
    ASSERT_EQ(run("--scene Mission01 --seconds 5 --seed 4 --data-dir " + (dir / "saves").string() + " --script " +
                  (dir / "walk.script").string() + " --record " + (dir / "walk.rec").string() + " --log-file " +
                  (dir / "walk.log").string()),
              0);
    const std::string record = readAll(dir / "walk.rec");
    // The window's own frame times, not one fixed step.
    std::ptrdiff_t frameTimes = 0;
    for (std::size_t at = record.find("\ndt "); at != std::string::npos; at = record.find("\ndt ", at + 1)) ++frameTimes;
    EXPECT_GT(frameTimes, 1);
    ASSERT_EQ(run("--headless --replay " + (dir / "walk.rec").string() + " --data-dir " + (dir / "again").string() + " --log-file " +
                  (dir / "again.log").string()),
              0);
    EXPECT_EQ(comparableLog(dir / "again.log"), comparableLog(dir / "walk.log"));
    EXPECT_NE(readAll(dir / "walk.log").find("Objective activated ReachTheYard"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
