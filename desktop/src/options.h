#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class JavaBridge;
class World;
}  // namespace engine

namespace desktop {

// What the command line asked for.
struct Options {
    bool headless = false;
    std::string scene;          // name or build index; empty: build index 0
    std::optional<int> sceneIndex;  // when the scene is given by build index
    std::optional<int> frames;  // stop after this many frames
    std::optional<double> seconds;  // or after this much game time
    float fixedDt = 1.0f / 60.0f;   // frame time of a headless run
    bool fixedDtGiven = false;      // a window steps the fixed time too instead of the clock
    std::uint64_t seed = 1;
    bool seedGiven = false;
    std::string logFile;
    std::string contentDir;
    std::string scriptFile;
    std::string screenshotFile;
    std::string dataDir;           // where the saves live; empty: the user's data directory
    std::string platform;          // the Java-side stand-in's config, or "none"; empty: the default config
    std::string remoteSwitchUrl;
    std::string caFile;
    // Store entries written before the first scene starts, in the order given.
    std::vector<std::pair<std::string, int>> storeValues;
    std::optional<int> players;    // 1 to 4 players chosen as a lobby would; unset: what the scene or lobby says
    bool stats = false;            // print where the frame time went
    std::string recordFile;        // write the run's inputs here
    std::string replayFile;        // run the inputs of this record instead of the devices
    std::optional<double> censusEvery;  // print what the engine holds every this many game seconds
    bool autoplay = false;         // a bot plays every player slot through the inputs
    bool help = false;
    // Set by the Android entry, not the command line: the real Java side in place of the stand-in.
    std::function<std::unique_ptr<engine::JavaBridge>(engine::World&)> javaSide;
};

// Parses the arguments (without the program name). Throws std::invalid_argument with a message for
// the user on anything it does not understand.
Options parseOptions(const std::vector<std::string>& args);

const char* usage();

// Sets the first scene from a --scene value: a name, or all digits for a build index. Throws
// std::invalid_argument for an index out of range.
void setScene(Options& o, const std::string& scene);

}  // namespace desktop
