/*
 * Turns command-line words into an Options value in one pass from left to right, then checks the
 * combinations that no single option can judge. An option that takes a value pulls the next word
 * through a lambda that also moves the loop index. Rejections are std::invalid_argument with text
 * meant for the user, so a caller gets either a fully checked result or none. A repeated option
 * replaces its earlier value, except --set, which adds an entry each time.
 */
#include "desktop/src/options.h"

#include <limits>
#include <stdexcept>

#include "engine/core/text_input.h"

namespace desktop {
namespace {

// The option's name is passed in only to begin the error text; what the user typed goes through
// engine::excerpt before it is quoted.
double toNumber(const std::string& option, const std::string& text) {
    const std::optional<double> v = engine::parseDouble(text);
    if (!v) throw std::invalid_argument(option + " needs a number, not \"" + engine::excerpt(text) + "\"");
    return *v;
}

std::int64_t toWholeNumber(const std::string& option, const std::string& text) {
    const std::optional<std::int64_t> v = engine::parseInt64(text);
    if (!v) throw std::invalid_argument(option + " needs a whole number, not \"" + engine::excerpt(text) + "\"");
    return *v;
}

}  // namespace

const char* usage() {
    return "usage: outpost [--headless] [--scene NAME|INDEX] [--frames N | --seconds S] [--fixed-dt S]\n"
           "               [--seed N] [--log-file FILE] [--content DIR] [--script FILE] [--screenshot FILE]\n"
           "               [--data-dir DIR] [--platform FILE|none] [--remote-switch-url URL] [--ca-file FILE] [--stats]\n"
           "               [--record FILE | --replay FILE] [--census SECONDS] [--set KEY=VALUE]... [--players N]\n"
           "               [--autoplay]\n";
}

// The earlier index is cleared first, so the last scene given wins: "3" and then "lobby" leaves no
// index behind. The text itself stays in scene in both cases.
void setScene(Options& o, const std::string& scene) {
    o.scene = scene;
    o.sceneIndex.reset();
    // A name never starts with a digit: all digits is a build index.
    if (!o.scene.empty() && o.scene.find_first_not_of("0123456789") == std::string::npos) {
        o.sceneIndex = engine::parseInt(o.scene);
        // A run of digits too large for an int, such as 99999999999, is refused here rather than
        // tried as a scene name.
        if (!o.sceneIndex) throw std::invalid_argument("--scene " + engine::excerpt(o.scene) + " is not a build index");
    }
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, so the word taken as a value is not read again as an option.
        // It takes whatever comes next: after "--scene --stats" the scene is "--stats". The
        // reference a was bound before the step and still names the option in errors.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            setScene(o, value());
        } else if (a == "--frames") {
            const std::int64_t n = toWholeNumber(a, value());
            // The count is read as 64 bits and narrowed only after this check, so 3000000000 is
            // refused instead of changing its value in the cast.
            if (n < 0 || n > std::numeric_limits<int>::max())
                throw std::invalid_argument("--frames needs a number of frames from 0 to " +
                                            std::to_string(std::numeric_limits<int>::max()));
            o.frames = static_cast<int>(n);
        } else if (a == "--seconds") {
            const double s = toNumber(a, value());
            // The run counts its frames in a long: a bound keeps seconds / frame time within it.
            if (s < 0 || s > 1e7) throw std::invalid_argument("--seconds needs a time from 0 to 10000000 seconds");
            o.seconds = s;
        } else if (a == "--fixed-dt") {
            const double dt = toNumber(a, value());
            if (dt <= 0 || dt > 1) throw std::invalid_argument("--fixed-dt must be between 0 and 1 second");
            o.fixedDt = static_cast<float>(dt);
            o.fixedDtGiven = true;
        } else if (a == "--seed") {
            const std::int64_t s = toWholeNumber(a, value());
            // The number is parsed as signed, so the largest seed is 2^63 - 1, the same ceiling
            // the record parser sets for its seed line.
            if (s < 0) throw std::invalid_argument("--seed cannot be negative");
            o.seed = static_cast<std::uint64_t>(s);
            o.seedGiven = true;
        } else if (a == "--log-file") {
            o.logFile = value();
        } else if (a == "--script") {
            o.scriptFile = value();
        } else if (a == "--screenshot") {
            o.screenshotFile = value();
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--platform") {
            o.platform = value();
        } else if (a == "--remote-switch-url") {
            o.remoteSwitchUrl = value();
        } else if (a == "--ca-file") {
            o.caFile = value();
        } else if (a == "--set") {
            const std::string& entry = value();
            const std::size_t eq = entry.find('=');
            // Only the first '=' splits the entry: "coins=5" gives the key "coins" and the value
            // 5, while "=5" is refused here for its empty key.
            if (eq == std::string::npos || eq == 0) throw std::invalid_argument("--set needs KEY=VALUE, not \"" + engine::excerpt(entry) + "\"");
            const std::optional<int> v = engine::parseInt(entry.substr(eq + 1));
            if (!v) throw std::invalid_argument("--set needs a 32-bit whole number, not \"" + engine::excerpt(entry) + "\"");
            o.storeValues.emplace_back(entry.substr(0, eq), *v);
        } else if (a == "--players") {
            const std::int64_t n = toWholeNumber(a, value());
            if (n < 1 || n > 4) throw std::invalid_argument("--players needs 1 to 4 players");
            o.players = static_cast<int>(n);
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--record") {
            o.recordFile = value();
        } else if (a == "--replay") {
            o.replayFile = value();
        } else if (a == "--census") {
            const double s = toNumber(a, value());
            if (s <= 0) throw std::invalid_argument("--census needs a time above 0 seconds");
            o.censusEvery = s;
        } else if (a == "--content") {
            o.contentDir = value();
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad word later in the line still ends in an error
            // and not in the help text.
            o.help = true;
        } else {
            throw std::invalid_argument("unknown option " + engine::excerpt(a));
        }
    }
    // This asks whether the options were given, not what they hold, so --frames 0 together with
    // --seconds 0 is refused too.
    if (o.frames && o.seconds) throw std::invalid_argument("give --frames or --seconds, not both");
    if (!o.replayFile.empty()) {
        // The record says how the run began and what was pressed; nothing else may steer a replay.
        const std::pair<bool, const char*> steering[] = {
            {!o.recordFile.empty(), "--record"}, {!o.scene.empty(), "--scene"}, {o.frames.has_value(), "--frames"},
            {o.seconds.has_value(), "--seconds"}, {o.fixedDtGiven, "--fixed-dt"}, {o.seedGiven, "--seed"},
            {!o.scriptFile.empty(), "--script"}, {!o.platform.empty(), "--platform"}, {!o.storeValues.empty(), "--set"},
            {!o.remoteSwitchUrl.empty(), "--remote-switch-url"}, {o.players.has_value(), "--players"},
            {o.autoplay, "--autoplay"}};
        // Stops at the first match in table order, so --seed and --scene together name only
        // --scene.
        for (const auto& [given, name] : steering) {
            if (given) throw std::invalid_argument(std::string("--replay takes the run from the record: give no ") + name);
        }
    }
    // The remote switch's answer comes over the network on the wall clock: a record cannot hold it.
    if (!o.recordFile.empty() && !o.remoteSwitchUrl.empty())
        throw std::invalid_argument("--record cannot keep what --remote-switch-url downloads: give one of them");
    // The players' choice is not part of a record; a recorded run takes its players from the lobby.
    if (!o.recordFile.empty() && o.players)
        throw std::invalid_argument("--record does not keep --players: join the players in the lobby");
    return o;
}

}  // namespace desktop
