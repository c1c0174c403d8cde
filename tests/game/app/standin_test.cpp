// The desktop's stand-in for the Java side: its config file, the answers each channel gives on real
// time, and whole start-ups driven by it.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/platform/json.h"
#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;
using desktop::StandInConfig;
using desktop::StandInConfigError;

// Collects what reaches the receiver object, frame by frame.
struct Inbox : engine::Component {
    // Pairs the frame number with the raw message text, so that one comparison checks content,
    // order and timing.
    std::vector<std::pair<std::int64_t, std::string>> got;
    // Exposes receive under the operation name that messages are addressed to; the C++ method name
    // plays no part in the delivery.
    static void reflect(engine::TypeBuilder<Inbox>& t) { t.operation("OnMessageFromPlatform2Yundo", &Inbox::receive); }
    void receive(const std::string& text) { got.emplace_back(world().time().frameCount, text); }
};

struct StandInWorld {
    explicit StandInWorld(const std::string& config) {
        engine::registerType<Inbox>("StandInTestInbox");
        bridge = desktop::makeStandIn(world, StandInConfig::parse(config));
        inbox = world.createObject("YundoGameObject4Platform").addComponent<Inbox>();
    }
    void tick(int frames) {
        // Fixed steps of 0.1 s let the tests turn delays into frame numbers directly: 0.5 s is
        // five frames.
        for (int i = 0; i < frames; ++i) world.tick(0.1f);
    }
    engine::World world;
    std::unique_ptr<engine::JavaBridge> bridge;
    Inbox* inbox = nullptr;
};

TEST(StandInConfig, ReadsInfoAnswersAndAdvertisementTime) {
    const StandInConfig c = StandInConfig::parse(R"({
        "info": {"mServertype": "public_server", "mChannel": 2, "mCompany": "Outpost Games", "mQQ": "800800"},
        "answers": {"default": {"code": 1, "delay": 0.5}, "307": {"code": 0, "delay": 0.2}, "106": {"code": null},
                    "202": {"delay": 2}},
        "adSeconds": 3})");
    // The info object is kept as text, the form in which the game receives it, so it has to be
    // parsed again to look inside.
    const engine::JsonValue info = engine::JsonValue::parse(c.info);
    EXPECT_EQ(info.getString("mServertype"), "public_server");
    EXPECT_EQ(info.getInt("mChannel"), 2);
    EXPECT_EQ(c.adSeconds, 3);
    // 101 has no entry of its own and takes both values from the default entry.
    EXPECT_EQ(c.answerFor(101).code, 1);
    EXPECT_EQ(c.answerFor(101).delay, 0.5);
    EXPECT_EQ(c.answerFor(307).code, 0);
    EXPECT_EQ(c.answerFor(307).delay, 0.2);
    // An explicit null code means the request is never answered, which differs from leaving the
    // code out.
    EXPECT_FALSE(c.answerFor(106).code.has_value());
    // The entry for 202 sets only a delay, so its code falls back to the default entry's 1 while
    // its delay of 2 replaces 0.5.
    EXPECT_EQ(c.answerFor(202).code, 1);
    EXPECT_EQ(c.answerFor(202).delay, 2);
}

// A string is handed on as it is, without being checked as JSON, so a config can feed the game
// malformed info. Without an answers section, a request that gets answered has code 1 and no
// delay.
TEST(StandInConfig, AStringInfoIsReturnedVerbatimAndDefaultsApply) {
    const StandInConfig c = StandInConfig::parse(R"({"info": "not json at all"})");
    EXPECT_EQ(c.info, "not json at all");
    EXPECT_EQ(c.answerFor(205).code, 1);
    EXPECT_EQ(c.answerFor(205).delay, 0);
}

TEST(StandInConfig, UnusableConfigsAreRefusedWithTheirPlace) {
    struct Case {
        std::string text;
        // A fragment the error message must contain, in most rows the path of the offending value.
        const char* where;
    };
    // Several rows are near misses that a lenient reader would let through: 1e3 is a whole number
    // but not written as an integer, 99999999999 does not fit a 32-bit int, and +10 would pass a
    // plain string-to-integer conversion. The last row builds its text from pieces to keep a NUL
    // byte inside it; a reader that stopped there would never see the unknown key behind it.
    const Case cases[] = {
        {"", "$"},
        {"[]", "$"},
        {R"({"answers": {}})", "missing \"info\""},
        {R"({"info": {}, "adSeconds": -1})", "$.adSeconds"},
        {R"({"info": {}, "adSeconds": "2"})", "$.adSeconds"},
        {R"({"info": {}, "answers": []})", "$.answers"},
        {R"({"info": {}, "answers": {"abc": {"code": 1}}})", "$.answers.abc"},
        {R"({"info": {}, "answers": {"1234": {"code": 1}}})", "$.answers.1234"},
        {R"({"info": {}, "answers": {"101": {"code": "1"}}})", "$.answers.101.code"},
        {R"({"info": {}, "answers": {"101": {"code": 1.5}}})", "$.answers.101.code"},
        {R"({"info": {}, "answers": {"101": {"delay": null}}})", "$.answers.101.delay"},
        {R"({"info": {}, "answers": {"101": {"wait": 1}}})", "$.answers.101.wait"},
        {R"({"info": {}, "answers": {"default": 1}})", "$.answers.default"},
        {R"({"info": {}, "colour": 1})", "$.colour"},
        {R"({"info": {}, "adSeconds": 1e400})", "number overflow"},
        {R"({"info": {}, "answers": {"101": {"code": 99999999999}}})", "$.answers.101.code"},
        {R"({"info": {}, "answers": {"101": {"code": 1e3}}})", "$.answers.101.code"},
        {R"({"info": {}, "answers": {"+10": {"code": 1}}})", "$.answers.+10"},
        {std::string(R"({"info": {"a": 1})") + '\0' + R"(, "colour": 1})", "NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            StandInConfig::parse(c.text);
            // Reached only if parse did not throw. Another exception type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const StandInConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(StandInConfig, DeeplyNestedInfoIsRefusedInsteadOfCrashingWhenDumped) {
    // The brackets balance, so the depth of 100000 is the only reason to refuse this text. Walking
    // such a value recursively could exhaust the stack.
    const std::string deep = R"({"info": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        StandInConfig::parse(deep);
        ADD_FAILURE() << "accepted";
    } catch (const StandInConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << e.what();
    }
    const std::string nested = R"({"info": )" + std::string(100, '[') + std::string(100, ']') + "}";
    // 100 levels must still be accepted and come back unchanged, so the limit may not be drawn too
    // tightly.
    EXPECT_EQ(StandInConfig::parse(nested).info, std::string(100, '[') + std::string(100, ']'));
}

TEST(StandInConfig, EveryShippedExampleLoads) {
    const auto dir = engine::defaultContentRoot() / "platform";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(StandInConfig::load(entry.path()));
        ++loaded;
    }
    // Guards against a pass in which the folder held few or no files and the loop checked next to
    // nothing.
    EXPECT_GE(loaded, 6);
    // A missing file raises the same error type as bad content, so callers need one handler.
    EXPECT_THROW(StandInConfig::load(dir / "no-such-file.json"), StandInConfigError);
}

TEST(StandIn, NoneMeansNoJavaSide) {
    engine::World world;
    // The path "none" still gives a bridge object, one that reports no activity, so callers need
    // no null check.
    auto bridge = desktop::makeStandIn(world, std::filesystem::path("none"));
    EXPECT_FALSE(bridge->hasActivity());
}

TEST(StandIn, AnswersEachRequestAfterItsDelay) {
    StandInWorld s(R"({"info": {}, "adSeconds": 1,
        "answers": {"default": {"code": 1, "delay": 0.5}, "307": {"code": 0, "delay": 0.2}, "102": {"code": null}}})");
    ASSERT_TRUE(s.bridge->hasActivity());
    s.bridge->callVoid("SendYundoMessageToPlatform", 101, std::nullopt);
    s.bridge->callVoid("SendYundoMessageToPlatform", 307, std::nullopt);
    s.bridge->callVoid("SendYundoMessageToPlatform", 102, std::nullopt);
    // An advertisement request is answered after the advertisement's time plus the answer delay,
    // here 1 + 0.5 = 1.5 s.
    s.bridge->callVoid("SendYundoMessageToPlatform", 205, std::string("{}"));
    EXPECT_TRUE(s.world.log().contains("[platform stand-in] SendYundoMessageToPlatform 101 null"));
    EXPECT_TRUE(s.world.log().contains("[platform stand-in] SendYundoMessageToPlatform 205 \"{}\""));
    EXPECT_TRUE(s.world.log().contains("[platform stand-in] simulated advertisement for request 205, 1 s"));

    // Frames of 0.1 s: an answer due by the end of frame n arrives in frame n + 1.
    s.tick(20);
    using Got = std::vector<std::pair<std::int64_t, std::string>>;
    // Answers come in order of their due time, not of the requests: 0.2 s is due in frame 2 and
    // seen in 3, 0.5 s in 5 and seen in 6, 1.5 s in 15 and seen in 16. Request 102 has a null code
    // and stays absent.
    EXPECT_EQ(s.inbox->got, (Got{{3, R"({"iMsgId":307,"iPararm1":0})"},
                                 {6, R"({"iMsgId":101,"iPararm1":1})"},
                                 {16, R"({"iMsgId":205,"iPararm1":1})"}}));
}

TEST(StandIn, AdvertisementsShowInTurnAndClosingOneEarlyAnswersNotWatched) {
    StandInWorld s(R"({"info": {}, "adSeconds": 2, "answers": {"default": {"code": 1, "delay": 0}}})");
    EXPECT_FALSE(desktop::shownAdvertisement(s.world));
    EXPECT_FALSE(desktop::closeAdvertisement(s.world));
    s.bridge->callVoid("SendYundoMessageToPlatform", 205, std::nullopt);  // rewarded video
    s.bridge->callVoid("SendYundoMessageToPlatform", 108, std::nullopt);  // interstitial video, waits its turn
    s.tick(5);
    auto shown = desktop::shownAdvertisement(s.world);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->msgId, 205);
    // Five frames have used 0.5 s of the 2 s; the tolerance covers the rounding of summed float
    // steps.
    EXPECT_NEAR(shown->secondsLeft, 1.5, 1e-3);
    EXPECT_TRUE(desktop::closeAdvertisement(s.world));
    s.tick(2);  // posted at the end of the next frame, received in the one after
    using Got = std::vector<std::pair<std::int64_t, std::string>>;
    // The code is 0 although the config's default is 1: closing early overrides the configured
    // answer.
    EXPECT_EQ(s.inbox->got, (Got{{7, R"({"iMsgId":205,"iPararm1":0})"}}));
    shown = desktop::shownAdvertisement(s.world);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->msgId, 108);
    EXPECT_NEAR(shown->secondsLeft, 1.8, 1e-3);  // its full time, from when the first one closed
    s.tick(20);
    EXPECT_EQ(s.inbox->got.back().second, R"({"iMsgId":108,"iPararm1":1})");
    EXPECT_FALSE(desktop::shownAdvertisement(s.world));
}

TEST(StandIn, AGamePausedAtTimeScaleZeroStillGetsItsAnswersAndItsAdvertisementsEnd) {
    StandInWorld s(R"({"info": {}, "adSeconds": 1, "answers": {"default": {"delay": 0.3}}})");
    // Scaled time now stands still, so delays and advertisements can only advance on real time.
    s.world.setTimeScale(0);
    s.bridge->callVoid("SendYundoMessageToPlatform", 201, std::nullopt);
    s.bridge->callVoid("SendYundoMessageToPlatform", 205, std::nullopt);
    s.tick(2);
    ASSERT_TRUE(desktop::shownAdvertisement(s.world));
    s.tick(20);
    EXPECT_FALSE(desktop::shownAdvertisement(s.world));
    using Got = std::vector<std::pair<std::int64_t, std::string>>;
    // The frames are the same as at normal speed: 0.3 s is seen in frame 4, and 1 + 0.3 = 1.3 s in
    // frame 14.
    EXPECT_EQ(s.inbox->got, (Got{{4, R"({"iMsgId":201,"iPararm1":1})"}, {14, R"({"iMsgId":205,"iPararm1":1})"}}));
}

TEST(StandIn, EachChannelAnswersOnlyTheRequestsACallbackWaitsFor) {
    // Splash, interstitial, banner, icon and more-games requests go unanswered, as on the phone; an
    // entry of its own still answers any number, so a config can send what a channel never would.
    StandInWorld s(R"({"info": {}, "adSeconds": 0, "answers": {"default": {"code": 1, "delay": 0}, "106": {"code": 3}}})");
    for (int block : {100, 200, 300}) {
        // Sends every event from 1 to 9 in each channel's block, 27 requests in all, so that an
        // unexpected answer would show up too.
        for (int event = 1; event <= 9; ++event) s.bridge->callVoid("SendYundoMessageToPlatform", block + event, std::nullopt);
    }
    s.tick(3);
    std::vector<int> answered;
    for (const auto& [frame, text] : s.inbox->got) answered.push_back(engine::JsonValue::parse(text).getInt("iMsgId"));
    // Only the set of answered requests matters here, not the order of arrival.
    std::sort(answered.begin(), answered.end());
    // 106 is present only through its own entry in the config; its counterparts 206 and 306 are
    // not answered.
    EXPECT_EQ(answered, (std::vector<int>{101, 102, 105, 106, 108, 201, 202, 205, 208, 301, 302, 305, 307, 308}));
    EXPECT_FALSE(StandInConfig::parse(R"({"info": {}})").answerFor(206).code.has_value());
    // 99 lies outside the three channel blocks, so the default answer does not apply to it.
    EXPECT_FALSE(StandInConfig::parse(R"({"info": {}})").answerFor(99).code.has_value());
}

TEST(StandIn, ClosingAnAdvertisementThatIsNeverAnsweredEarlyAnswersNothing) {
    StandInWorld s(R"({"info": {}, "adSeconds": 2, "answers": {"default": {"code": 1, "delay": 0}}})");
    s.bridge->callVoid("SendYundoMessageToPlatform", 206, std::nullopt);  // splash
    s.tick(2);
    // The splash is on show, so closing it succeeds, yet no "not watched" answer may follow. The
    // 30 frames after it outlast both its 2 s and any late message.
    EXPECT_TRUE(desktop::closeAdvertisement(s.world));
    s.tick(30);
    EXPECT_TRUE(s.inbox->got.empty());
}

TEST(StandIn, GetInfoReturnsTheConfiguredText) {
    StandInWorld s(R"({"info": "{broken"})");
    EXPECT_EQ(s.bridge->callString("getInfo"), "{broken");
    EXPECT_TRUE(s.world.log().contains("[platform stand-in] getInfo"));
    // An unknown method gives an empty string and a log line rather than an exception.
    EXPECT_EQ(s.bridge->callString("somethingElse"), "");
    EXPECT_TRUE(s.world.log().contains("[platform stand-in] no such method: somethingElse"));
}

TEST(StandIn, DrivesAWholeHuaweiStartUpWithARetriedLogin) {
    AppWorld app(std::nullopt);
    auto& platform = engine::platformServices(app.world);
    platform.setBridge(desktop::makeStandIn(app.world, engine::defaultContentRoot() / "platform/huawei_login_fails.json"));
    // Stored consent takes the start-up past the consent page, which would otherwise wait for a
    // click.
    app.store->setInt("IsAgree", 1);
    app.startApp();
    app.tick(120);
    EXPECT_TRUE(app.active("pag_hwlogin"));
    EXPECT_EQ(app.world.activeScene().name(), "Start");
    // The game center answers with success, so the start-up gets as far as the login, which is the
    // step that fails.
    EXPECT_TRUE(app.world.log().contains("安卓传来信息 游戏中心 : 1"));
    // A retry fails the same way; the page comes back.
    ASSERT_TRUE(app.click("BtnEnter"));
    app.tick(30);
    EXPECT_TRUE(app.active("pag_hwlogin"));
    // One login request comes from the start-up and one from the retry; a higher count would mean
    // the game retries by itself.
    EXPECT_EQ(app.world.log().count("SendYundoMessageToPlatform in yundo:307"), 2);
}

TEST(StandIn, DrivesEachChannelsStartUpToTheMenuWithoutAnError) {
    for (const char* config : {"oppo_public.json", "vivo_public.json", "huawei_public.json"}) {
        SCOPED_TRACE(config);
        AppWorld app(std::nullopt);
        engine::platformServices(app.world)
            .setBridge(desktop::makeStandIn(app.world, engine::defaultContentRoot() / "platform" / config));
        app.startApp();
        // No consent is stored here, so the start-up waits on the dialog until this click.
        ASSERT_TRUE(app.click("btn_ok"));
        // 0.5 s for each answer; the splash advertisement is not waited for.
        EXPECT_TRUE(app.runUntilScene("my001", 180));
        EXPECT_TRUE(app.world.log().contains("[platform stand-in] simulated advertisement for request "));
        app.tick(180);  // the splash has ended by now
        // Checked after the extra frames, so an error raised as the splash ends is caught too.
        for (const engine::LogEntry& e : app.world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    }
}

}  // namespace
