#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/android_bridge.h"

namespace desktop {

// A stand-in configuration that cannot be used; the text says what is wrong and where.
class StandInConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the stand-in answers one request number.
struct StandInAnswer {
    std::optional<int> code = 1;  // empty: the request gets no answer
    double delay = 0;             // real seconds
};

// The desktop's Java side, read from a JSON file:
//   { "info": {...} or "text",                        what "getInfo" returns (a string verbatim)
//     "answers": { "default": {"code": 1, "delay": 0.5}, "307": {"code": 0, "delay": 0.2},
//                  "106": {"code": null} },           null: no answer
//     "adSeconds": 2 }                                 how long a simulated advertisement lasts
// A request number without an entry of its own is answered as "default" when the channel's Java side
// answers that request at all (see answerFor); members missing from an entry are taken from "default"
// (code 1, delay 0 when that is missing too).
struct StandInConfig {
    std::string info;
    StandInAnswer fallback;
    std::map<int, StandInAnswer> answers;
    double adSeconds = 2;

    static StandInConfig parse(std::string_view text);
    // `text`, when given, receives the file as read (a record of the run keeps it).
    static StandInConfig load(const std::filesystem::path& file, std::string* text = nullptr);
    // The entry for the request number; without one, "default" for the requests a channel answers
    // (advertising and game-centre set-up, rewarded and interstitial videos, the HUAWEI login) and no
    // answer for the others (splash, interstitial, banner and icon advertisements, more games).
    StandInAnswer answerFor(int msgId) const;
};

// The bridge the desktop installs in the world's platform services. "none" gives a world without a
// Java side; any other value is a config file. Throws StandInConfigError for an unusable file.
//
// It logs every call it receives. A request is answered {"iMsgId": n, "iPararm1": code} to the
// object "YundoGameObject4Platform" once its delay has passed; a request for a rewarded video, an
// interstitial or a splash advertisement first shows a simulated advertisement (a log line, and a
// full-screen overlay in the desktop window) for adSeconds, and its delay counts from when that ends.
// It keeps real time, as the phone's Java side does: a game paused at time scale 0 still gets its
// answers and its advertisements still end.
std::unique_ptr<engine::JavaBridge> makeStandIn(engine::World& world, const std::filesystem::path& config);
std::unique_ptr<engine::JavaBridge> makeStandIn(engine::World& world, StandInConfig config);

// The simulated advertisement on screen, if any: the request that asked for it and the seconds left.
// Advertisements asked for while one shows wait their turn.
struct ShownAdvertisement {
    int msgId;
    double secondsLeft;
};
std::optional<ShownAdvertisement> shownAdvertisement(engine::World& world);
// Closes the advertisement on screen before its end: it counts as not watched (code 0). False when
// none shows.
bool closeAdvertisement(engine::World& world);

}  // namespace desktop
