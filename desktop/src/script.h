#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace desktop {

// A malformed automation script; the message names the line.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& what) : std::runtime_error(what) {}
};

struct ScriptCommand {
    double at = 0;
    int line = 0;
    std::string verb;
    std::vector<std::string> args;  // words after the verb
    std::string text;               // everything after the verb (for log texts), trimmed
    std::vector<float> numbers;     // the axis value, the pointer's x and y
    std::optional<int> whole;       // the count of expect-log-count, the value of expect-store
};

// Parses a script: one `at SECONDS VERB ...` a line, `#` starting a comment. Throws ScriptError.
std::vector<ScriptCommand> parseScript(std::string_view text);

// What the script drives outside the world's own objects; the program fills in what it has.
struct ScriptDevices {
    std::function<bool(engine::GameObject&, std::string& why)> click;
    std::function<bool(const std::string& name, float value)> axis;
    std::function<bool(const std::string& name, bool down)> button;  // press / release
    std::function<bool(const std::string& name)> tap;
    std::function<bool(const std::string& key)> key;
    std::function<bool(const std::string& phase, float x, float y)> pointer;
    // The store entry, or nothing when absent; false when there is no store.
    std::function<bool(const std::string& key, std::optional<int>& value)> store;
    std::function<bool(const std::string& key, int value)> setStore;
    std::function<bool(const std::string& file, std::string& why)> screenshot;
    // Presses the close button of the advertisement on screen; false when none shows.
    std::function<bool()> closeAdvertisement;
};

// Runs a parsed script against a world between frames.
class ScriptRunner {
public:
    ScriptRunner(engine::World& world, std::vector<ScriptCommand> commands, ScriptDevices devices);

    // Runs every command due by the world's real time (it goes on at time scale 0); call after each frame.
    void runDue();
    // The run is over: every command still waiting (a quit aside) is a failure, as its check or
    // action never took place. `why` says how the run ended.
    void endRun(const std::string& why);
    bool done() const { return next_ >= commands_.size() || quit_; }
    bool quitRequested() const { return quit_; }
    int failures() const { return failures_; }
    const std::vector<std::string>& failureTexts() const { return failureTexts_; }

private:
    void run(const ScriptCommand& c);
    void fail(const ScriptCommand& c, const std::string& why);
    engine::GameObject* object(const std::string& nameOrPath) const;

    engine::World& world_;
    std::vector<ScriptCommand> commands_;
    ScriptDevices devices_;
    std::size_t next_ = 0;
    bool quit_ = false;
    std::optional<engine::Vector2> pendingUp_;
    int failures_ = 0;
    std::vector<std::string> failureTexts_;
};

}  // namespace desktop
