// The three channel components: request numbers, log lines and the callback rules.
#include <functional>

#include <gtest/gtest.h>

#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;
using Zorvin::GameEntry;
using Zorvin::HUAWEISDKComponent;
using Zorvin::OPPOSDKComponent;
using Zorvin::VIVOSDKComponent;

class Channels : public ::testing::Test {
protected:
    // Start-up already calls "getInfo" and writes log lines. Both records are emptied so that
    // tests can compare complete lists from index 0.
    void SetUp() override {
        app.startApp();
        app.clearSent();
        app.world.log().clear();
    }
    AppWorld app{"public_server", 1};
};

// Each request must write exactly two lines, its own first and the bridge's second, and then be
// recorded once by the Java side. An absent text adds nothing after "=>", while a given one is
// appended as it is.
TEST_F(Channels, EachRequestLogsItsLineThenSendsItsNumber) {
    const std::optional<std::string> none;
    struct Case {
        const char* line;
        int msgId;
        std::function<void()> request;
    };
    // The lambdas are only stored here; each runs in the loop, after the records have been cleared
    // for its case.
    const Case cases[] = {
        {"VIVO video play  =>", 205, [&] { GameEntry::VIVOSDK()->VIVOADVideoPlay(none, [](int) {}); }},
        {"HUAWEI HUAWEICommon =>6", 306, [] { GameEntry::HUAWEISDK()->HUAWEICommon(6); }},
        {"OPPO OPPOCommon =>9", 109, [] { GameEntry::OPPOSDK()->OPPOCommon(9); }},
        {"VIVO VIVOCommon =>7", 207, [] { GameEntry::VIVOSDK()->VIVOCommon(7); }},
        {"OPPO AD init =>", 101, [&] { GameEntry::OPPOSDK()->OPPOADInit(none, nullptr); }},
        {"OPPO AD init =>{\"a\":1}", 101, [] { GameEntry::OPPOSDK()->OPPOADInit(std::string("{\"a\":1}"), nullptr); }},
        {"VIVO GameCenter Init =>", 202, [&] { GameEntry::VIVOSDK()->VIVOGameCenterInit(none, nullptr); }},
        {"HUAWEI GameCenter Init =>", 302, [&] { GameEntry::HUAWEISDK()->HUAWEIGameCenterInit(none, nullptr); }},
        {"OPPO video play  =>", 105, [&] { GameEntry::OPPOSDK()->OPPOADVideoPlay(none, nullptr); }},
        {"HUAWEI inster video play  =>", 308, [&] { GameEntry::HUAWEISDK()->HUAWEIADInsterVideoPlay(none, nullptr); }},
        {"OPPO inster video play  =>", 108, [&] { GameEntry::OPPOSDK()->OPPOADInsterVideoPlay(none, nullptr); }},
        {"HUAWEI Login =>", 307, [&] { GameEntry::HUAWEISDK()->HUAWEILogin(none, nullptr); }},
        {"HUAWEI AD init =>", 301, [&] { GameEntry::HUAWEISDK()->HUAWEIADInit(none, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        app.clearSent();
        app.world.log().clear();
        c.request();
        ASSERT_EQ(app.world.log().entries().size(), 2u);
        EXPECT_EQ(app.world.log().entries()[0].text, c.line);
        EXPECT_EQ(app.world.log().entries()[0].level, engine::LogLevel::Info);
        EXPECT_EQ(app.world.log().entries()[1].text, "SendYundoMessageToPlatform in yundo:" + std::to_string(c.msgId));
        EXPECT_EQ(app.sent(), std::vector<int>{c.msgId});
    }
}

// The number sent is the channel's base of 100, 200 or 300 plus the event: 100 + 9 = 109 for the
// OPPO banner.
TEST_F(Channels, MessageIdsAddTheBlockBase) {
    EXPECT_EQ(GameEntry::OPPOSDK()->GetMessageId(OPPOSDKComponent::EVENT_ADBANNER), 109);
    EXPECT_EQ(GameEntry::VIVOSDK()->GetMessageId(VIVOSDKComponent::EVENT_ADICON), 207);
    EXPECT_EQ(GameEntry::HUAWEISDK()->GetMessageId(HUAWEISDKComponent::EVENT_HWLOGIN), 307);
    EXPECT_EQ(GameEntry::OPPOSDK()->GetMessageId(OPPOSDKComponent::EVENT_ADNATIVEBANNER), 103);
    EXPECT_EQ(GameEntry::OPPOSDK()->GetMessageId(OPPOSDKComponent::EVENT_MORE), 107);
}

TEST_F(Channels, AnAnswerCallsTheStoredCallbackWithItsResultCode) {
    std::vector<int> got;
    GameEntry::VIVOSDK()->VIVOADVideoPlay(std::nullopt, [&](int code) { got.push_back(code); });
    EXPECT_EQ(app.sent(), std::vector<int>{205});
    app.answer(205, 1);
    EXPECT_EQ(got, std::vector<int>{1});
    // The callback stays: a repeated answer calls it again.
    app.answer(205, 0);
    EXPECT_EQ(got, (std::vector<int>{1, 0}));
}

// The same event number can mean something on one channel and nothing on another. 307 runs the
// stored login callback, while 107 and 207 each produce one error line; the total of two errors
// shows that 307 added none.
TEST_F(Channels, EventSevenIsTheLoginOnHuaweiAndUnknownElsewhere) {
    int logins = 0;
    GameEntry::HUAWEISDK()->HUAWEILogin(std::nullopt, [&](int code) { logins += code; });
    app.world.log().clear();
    app.answer(307, 1);
    app.answer(107, 1);
    app.answer(207, 1);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(app.world.log().count("PlatformMessage.PLATFORM_OPPO No EventId:7"), 1);
    EXPECT_EQ(app.world.log().count("PlatformMessage.PLATFORM_VIVO No EventId:7"), 1);
    EXPECT_EQ(app.world.log().count(engine::LogLevel::Error), 2);
}

// A new request overwrites the callback of the previous one of its kind, so a single answer runs
// just the second.
TEST_F(Channels, OnlyTheLatestRequestsCallbackIsKept) {
    std::vector<std::string> got;
    GameEntry::OPPOSDK()->OPPOADVideoPlay(std::nullopt, [&](int) { got.push_back("first"); });
    GameEntry::OPPOSDK()->OPPOADVideoPlay(std::nullopt, [&](int) { got.push_back("second"); });
    app.answer(105, 1);
    EXPECT_EQ(got, std::vector<std::string>{"second"});
}

// Passing null clears the callback stored by the earlier request. A known event with nothing
// stored is dropped quietly, unlike an unknown event, which logs an error.
TEST_F(Channels, AnAnswerWithoutACallbackIsIgnored) {
    int calls = 0;
    GameEntry::HUAWEISDK()->HUAWEIADInsterVideoPlay(std::nullopt, [&](int) { ++calls; });
    GameEntry::HUAWEISDK()->HUAWEIADInsterVideoPlay(std::nullopt, nullptr);
    app.world.log().clear();
    app.answer(308, 1);
    app.answer(102, 1);  // game centre never requested on OPPO
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(app.world.log().count(engine::LogLevel::Error), 0);
}

// The callback replaces itself in the component while it is still running, so the dispatch has to
// cope with the stored function changing during the call. The first request and the answers that
// bring `calls` to 1 and 2 send 205, three in all; the third and fourth answers still run the
// callback but send nothing.
TEST_F(Channels, ACallbackMayMakeItsOwnRequestAgain) {
    int calls = 0;
    // Captures itself by reference, so `again` must stay alive until the last answer has been
    // handled.
    std::function<void(int)> again = [&](int) {
        if (++calls < 3) GameEntry::VIVOSDK()->VIVOADVideoPlay(std::nullopt, again);
    };
    GameEntry::VIVOSDK()->VIVOADVideoPlay(std::nullopt, again);
    for (int i = 0; i < 4; ++i) app.answer(205, 1);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(app.sent(), (std::vector<int>{205, 205, 205}));
}

TEST_F(Channels, CallbackOperationsCallTheStoredCallbacks) {
    std::vector<std::string> got;
    // `what` is captured by value because it is a parameter that no longer exists when the
    // callback runs; `got` is captured by reference so that all three callbacks share one list.
    auto record = [&](const char* what) { return [&got, what](int code) { got.push_back(what + std::to_string(code)); }; };
    GameEntry::OPPOSDK()->OPPOADInit(std::nullopt, record("init"));
    GameEntry::VIVOSDK()->VIVOGameCenterInit(std::nullopt, record("centre"));
    GameEntry::HUAWEISDK()->HUAWEILogin(std::nullopt, record("login"));
    // The callbacks are reached by operation name here, with no message or frame involved, so the
    // names must stay registered for each channel component.
    EXPECT_TRUE(app.world.callOperation(*GameEntry::OPPOSDK(), "OPPOADInitCallback", 1));
    EXPECT_TRUE(app.world.callOperation(*GameEntry::VIVOSDK(), "VIVOGameCenterCallback", 0));
    EXPECT_TRUE(app.world.callOperation(*GameEntry::HUAWEISDK(), "HUAWEILoginCallback", 2));
    GameEntry::HUAWEISDK()->HUAWEIADVideoCallback(1);  // none stored: nothing happens
    EXPECT_EQ(got, (std::vector<std::string>{"init1", "centre0", "login2"}));
}

}  // namespace
