#include "desktop/src/options.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace desktop {
namespace {

double toNumber(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(v)) throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    return v;
}

}  // namespace

const char* usage() {
    return "usage: outpost [--headless] [--scene NAME|INDEX] [--frames N | --seconds S] [--fixed-dt S]\n"
           "               [--seed N] [--log-file FILE] [--content DIR] [--script FILE] [--screenshot FILE]\n"
           "               [--data-dir DIR] [--platform FILE|none] [--remote-switch-url URL] [--ca-file FILE] [--stats]\n"
           "               [--set KEY=VALUE]...\n";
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
        } else if (a == "--frames") {
            const double n = toNumber(a, value());
            if (n < 0 || n != std::floor(n) || n > std::numeric_limits<int>::max())
                throw std::invalid_argument("--frames needs a whole number of frames from 0 to " +
                                            std::to_string(std::numeric_limits<int>::max()));
            o.frames = static_cast<int>(n);
        } else if (a == "--seconds") {
            const double s = toNumber(a, value());
            if (s < 0) throw std::invalid_argument("--seconds cannot be negative");
            o.seconds = s;
        } else if (a == "--fixed-dt") {
            const double dt = toNumber(a, value());
            if (dt <= 0 || dt > 1) throw std::invalid_argument("--fixed-dt must be between 0 and 1 second");
            o.fixedDt = static_cast<float>(dt);
            o.fixedDtGiven = true;
        } else if (a == "--seed") {
            const double s = toNumber(a, value());
            // 2^64: the first value a 64-bit seed cannot hold.
            if (s < 0 || s != std::floor(s) || s >= 18446744073709551616.0)
                throw std::invalid_argument("--seed needs a whole number from 0 to 18446744073709551615");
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
            if (eq == std::string::npos || eq == 0) throw std::invalid_argument("--set needs KEY=VALUE, not \"" + entry + "\"");
            const double v = toNumber(a, entry.substr(eq + 1));
            if (v != std::floor(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                throw std::invalid_argument("--set needs a whole number that fits an int, not \"" + entry + "\"");
            o.storeValues.emplace_back(entry.substr(0, eq), static_cast<int>(v));
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--content") {
            o.contentDir = value();
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.frames && o.seconds) throw std::invalid_argument("give --frames or --seconds, not both");
    return o;
}

}  // namespace desktop
