/*
 * Plays the part of the phone's Java side on the desktop: it reads a JSON config, takes the game's
 * calls and posts scripted answers back as external messages. JavaStandIn receives the calls and
 * StandInClock delivers the answers; both hold the same StandInState. An ordinary request goes
 * straight into the pending list, while an advertisement request first queues in ads and becomes
 * pending when it closes. makeStandIn must run first, because it gives the clock its state;
 * without that the clock does nothing and no advertisement is reported.
 */
#include "desktop/standin/standin.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/text_input.h"
#include "engine/platform/json_document.h"

namespace desktop {

namespace {

using Json = nlohmann::json;

constexpr const char* Receiver = "YundoGameObject4Platform";
constexpr const char* ReceiverOperation = "OnMessageFromPlatform2Yundo";

// Event ids (request number modulo 100) that show an advertisement on every channel.
bool isAdvertisement(int msgId) {
    const int event = msgId % 100;
    return event == 4 || event == 5 || event == 6 || event == 8;
}

// The requests a channel's Java side answers: those a callback of the game waits for.
bool answeredByChannel(int msgId) {
    const int block = msgId / 100, event = msgId % 100;
    if (block < 1 || block > 3) return false;
    constexpr int kHuawei = 3, kLogin = 7;
    return event == 1 || event == 2 || event == 5 || event == 8 || (block == kHuawei && event == kLogin);
}

[[noreturn]] void bad(const std::string& where, const std::string& what) {
    throw StandInConfigError("platform config " + where + ": " + what);
}

double seconds(const Json& j, const std::string& where) {
    if (!j.is_number() || j.get<double>() < 0 || j.get<double>() > 3600) bad(where, "expected seconds from 0 to 3600");
    return j.get<double>();
}

StandInAnswer readAnswer(const Json& j, const std::string& where, const StandInAnswer& base) {
    if (!j.is_object()) bad(where, "expected an object with \"code\" and \"delay\"");
    StandInAnswer a = base;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = where + "." + it.key();
        if (it.key() == "code") {
            if (it->is_null()) {
                // null is a setting of its own, not a missing member: it removes the code
                // inherited from base, so the request stays unanswered.
                a.code.reset();
            } else if (const std::optional<int> code = engine::jsonInt(*it)) {
                a.code = *code;
            } else {
                bad(at, "expected an integer or null");
            }
        } else if (it.key() == "delay") {
            a.delay = seconds(*it, at);
        } else {
            bad(at, "unknown member");
        }
    }
    return a;
}

struct Pending {
    double due;
    int msgId;
    int code;
};

// An advertisement on screen or waiting its turn; its answer goes out when it closes.
struct Advertisement {
    int msgId;
    double endsAt;
    StandInAnswer answer;
};

// What the bridge and its clock share: the requests waiting for their answer and the
// advertisements shown one after another.
struct StandInState {
    StandInConfig config;
    std::vector<Pending> pending;
    std::vector<Advertisement> ads;

    // Watched to the end: the configured answer; closed early: 0, the code for "not watched".
    void close(double now, bool watched) {
        // Copied because the erase below destroys the front entry while its answer is still
        // needed.
        const Advertisement ad = ads.front();
        ads.erase(ads.begin());
        // Negative on an early close, zero when endFrame passes the planned end. With ends at 12
        // and 14, closing at 11 gives -1, so the next one runs from 11 to 13 at two seconds each.
        const double shift = now - ad.endsAt;  // the ones waiting move up when this ends early
        for (Advertisement& next : ads) next.endsAt += shift;
        std::optional<int> code = ad.answer.code;
        if (code && !watched) code = 0;
        if (code) pending.push_back({now + ad.answer.delay, ad.msgId, *code});
    }
};

// Posts the answers whose time has come, at the end of each frame, so they arrive in the next one.
class StandInClock final : public engine::WorldService {
public:
    explicit StandInClock(engine::World& world) : WorldService(world) {}

    void endFrame() override {
        if (!state) return;
        // Ends advertisements before collecting answers, so one with delay 0 is answered in the
        // same frame. The loop closes each at its own end time rather than at now, so a long frame
        // that outlasts several does not stretch their answer delays.
        const double now = world().time().realtimeSinceStartup;
        while (!state->ads.empty() && state->ads.front().endsAt <= now) state->close(state->ads.front().endsAt, true);
        std::vector<Pending> due;
        std::erase_if(state->pending, [&](const Pending& p) {
            if (p.due > now) return false;
            due.push_back(p);
            return true;
        });
        // Answers falling due within one frame go out in order of their time; equal times keep the
        // order of the list.
        std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
        for (const Pending& p : due) {
            const std::string text = Json{{"iMsgId", p.msgId}, {"iPararm1", p.code}}.dump();
            world().log().info("[platform stand-in] answer " + text);
            world().postExternalMessage({Receiver, ReceiverOperation, text});
        }
    }

    std::shared_ptr<StandInState> state;
};

class JavaStandIn final : public engine::JavaBridge {
public:
    JavaStandIn(engine::World& world, std::shared_ptr<StandInState> state) : world_(world), state_(std::move(state)) {}

    bool hasActivity() const override { return true; }

    // Nothing is answered from inside this call: it only queues, and the clock posts later. arg is
    // the request number; text is logged and has no effect on the answer.
    void callVoid(const std::string& method, int arg, const std::optional<std::string>& text) override {
        world_.log().info("[platform stand-in] " + method + " " + std::to_string(arg) + " " +
                          (text ? "\"" + *text + "\"" : std::string("null")));
        if (method != "SendYundoMessageToPlatform") {
            world_.log().warning("[platform stand-in] no such method: " + method);
            return;
        }
        const StandInAnswer answer = state_->config.answerFor(arg);
        const double now = world_.time().realtimeSinceStartup;
        if (isAdvertisement(arg)) {
            std::ostringstream line;
            line << "[platform stand-in] simulated advertisement for request " << arg << ", "
                 << state_->config.adSeconds << " s";
            world_.log().info(line.str());
            // A new advertisement starts when the last one queued ends. With adSeconds 2, requests
            // at 10 and 10.5 end at 12 and 14.
            const double start = state_->ads.empty() ? now : state_->ads.back().endsAt;
            state_->ads.push_back({arg, start + state_->config.adSeconds, answer});
            // The answer is not pending yet; close() adds it, counting the delay from the end of
            // the advertisement.
            return;
        }
        if (!answer.code) return;
        state_->pending.push_back({now + answer.delay, arg, *answer.code});
    }

    std::string callString(const std::string& method) override {
        world_.log().info("[platform stand-in] " + method);
        if (method != "getInfo") {
            world_.log().warning("[platform stand-in] no such method: " + method);
            return {};
        }
        return state_->config.info;
    }

private:
    engine::World& world_;
    std::shared_ptr<StandInState> state_;
};

}  // namespace

StandInConfig StandInConfig::parse(std::string_view text) {
    Json j;
    try {
        j = engine::parseJsonDocument(text);
    } catch (const engine::JsonError& e) {
        bad("$", e.what());
    }
    if (!j.is_object()) bad("$", "expected an object");
    StandInConfig c;
    if (!j.contains("info")) bad("$", "missing \"info\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = "$." + engine::excerpt(it.key());
        if (it.key() == "info") {
            c.info = it->is_string() ? it->get<std::string>() : it->dump();
        } else if (it.key() == "adSeconds") {
            c.adSeconds = seconds(*it, at);
        } else if (it.key() != "answers") {
            bad(at, "unknown member");
        }
    }
    if (j.contains("answers")) {
        const Json& answers = j["answers"];
        if (!answers.is_object()) bad("$.answers", "expected an object of request numbers");
        // Must come before the numbered entries, which take their missing members from it. The
        // JSON library iterates keys in sorted order, where "307" precedes "default", so the loop
        // alone would read it too late.
        if (answers.contains("default")) c.fallback = readAnswer(answers["default"], "$.answers.default", c.fallback);
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (it.key() == "default") continue;
            const std::string at = "$.answers." + engine::excerpt(it.key());
            const std::optional<int> msgId = engine::parseInt(it.key());
            if (!msgId || *msgId < 0 || *msgId > 999) bad(at, "expected \"default\" or a request number");
            // With a default of code 1 and delay 0.5, an entry holding just code 0 becomes code 0,
            // delay 0.5.
            c.answers[*msgId] = readAnswer(*it, at, c.fallback);
        }
    }
    return c;
}

StandInConfig StandInConfig::load(const std::filesystem::path& file, std::string* keep) {
    std::string text;
    std::string why;
    if (!engine::readFileBounded(file, engine::kMaxTextFileBytes, text, why))
        throw StandInConfigError("the platform config " + file.string() + " " + why);
    try {
        // Filled before parsing, so the caller has the text even when parse throws.
        if (keep) *keep = text;
        return parse(text);
    } catch (const StandInConfigError& e) {
        throw StandInConfigError(file.string() + ": " + e.what());
    }
}

// An entry of its own wins even for a request no channel answers. Without entries, 105 gets the
// fallback, while 104 still shows its advertisement but gets no answer.
StandInAnswer StandInConfig::answerFor(int msgId) const {
    auto it = answers.find(msgId);
    if (it != answers.end()) return it->second;
    return answeredByChannel(msgId) ? fallback : StandInAnswer{std::nullopt, 0};
}

std::unique_ptr<engine::JavaBridge> makeStandIn(engine::World& world, const std::filesystem::path& config) {
    if (config == "none") return std::make_unique<engine::NoJavaBridge>();
    return makeStandIn(world, StandInConfig::load(config));
}

std::optional<ShownAdvertisement> shownAdvertisement(engine::World& world) {
    const StandInClock* clock = world.findService<StandInClock>();
    if (!clock || !clock->state || clock->state->ads.empty()) return std::nullopt;
    const Advertisement& ad = clock->state->ads.front();
    const double now = world.time().realtimeSinceStartup;
    const double started = ad.endsAt - clock->state->config.adSeconds;
    if (started > now) return std::nullopt;
    // endFrame removes a finished advertisement, so until then the front one may be past its end;
    // the time left is held at 0.
    return ShownAdvertisement{ad.msgId, std::max(0.0, ad.endsAt - now)};
}

bool closeAdvertisement(engine::World& world) {
    // Also proves that the clock, its state and a front entry exist, which the lines below rely
    // on.
    if (!shownAdvertisement(world)) return false;
    StandInClock& clock = world.service<StandInClock>();
    world.log().info("[platform stand-in] advertisement closed before its end");
    clock.state->close(world.time().realtimeSinceStartup, false);
    return true;
}

// The bridge and the clock share one state. Calling this again for the same world points the clock
// at the new state, so requests still waiting in the old one are no longer answered.
std::unique_ptr<engine::JavaBridge> makeStandIn(engine::World& world, StandInConfig config) {
    auto state = std::make_shared<StandInState>();
    state->config = std::move(config);
    world.service<StandInClock>().state = state;
    return std::make_unique<JavaStandIn>(world, std::move(state));
}

}  // namespace desktop
