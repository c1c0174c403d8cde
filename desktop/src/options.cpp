#include "desktop/src/options.h"

#include <limits>
#include <stdexcept>

#include "engine/core/text_input.h"

namespace desktop {
namespace {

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
           "               [--set KEY=VALUE]... [--autoplay]\n";
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            o.scene = value();
            // A name never starts with a digit: all digits is a build index.
            if (!o.scene.empty() && o.scene.find_first_not_of("0123456789") == std::string::npos) {
                o.sceneIndex = engine::parseInt(o.scene);
                if (!o.sceneIndex) throw std::invalid_argument("--scene " + engine::excerpt(o.scene) + " is not a build index");
            }
        } else if (a == "--frames") {
            const std::int64_t n = toWholeNumber(a, value());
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
            if (s < 0) throw std::invalid_argument("--seed cannot be negative");
            o.seed = static_cast<std::uint64_t>(s);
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
            if (eq == std::string::npos || eq == 0) throw std::invalid_argument("--set needs KEY=VALUE, not \"" + engine::excerpt(entry) + "\"");
            const std::optional<int> v = engine::parseInt(entry.substr(eq + 1));
            if (!v) throw std::invalid_argument("--set needs a 32-bit whole number, not \"" + engine::excerpt(entry) + "\"");
            o.storeValues.emplace_back(entry.substr(0, eq), *v);
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--content") {
            o.contentDir = value();
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            throw std::invalid_argument("unknown option " + engine::excerpt(a));
        }
    }
    if (o.frames && o.seconds) throw std::invalid_argument("give --frames or --seconds, not both");
    return o;
}

}  // namespace desktop
