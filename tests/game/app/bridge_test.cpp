// The platform message bridge: requests out, queued JSON messages in, dispatch by number block.
#include <gtest/gtest.h>

#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;
using Zorvin::GameEntry;

// Records which channel's rewarded-video callback ran, with which code.
struct Answered {
    std::vector<std::string> calls;
    // Replaces the rewarded-video callback of all three channels. The lambdas keep a pointer to
    // this object, so it must stay in place while messages are being dispatched. The channel
    // components have to exist already, which is why the fixture starts the app first.
    void hook() {
        GameEntry::OPPOSDK()->ADVideoCallback = [this](int c) { calls.push_back("OPPO " + std::to_string(c)); };
        GameEntry::VIVOSDK()->ADVideoCallback = [this](int c) { calls.push_back("VIVO " + std::to_string(c)); };
        GameEntry::HUAWEISDK()->ADVideoCallback = [this](int c) { calls.push_back("HUAWEI " + std::to_string(c)); };
    }
};

// A public-server first start waits at the consent page and sends nothing: a quiet world to talk to.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        app.startApp();
        answered.hook();
    }
    AppWorld app{"public_server", 1};
    Answered answered;
};

// The receiver has to outlive scene changes because incoming messages are addressed to it by
// object name. Comparing pointers after the load proves that it is the same object and not a new
// one with the same name.
TEST_F(Bridge, ReceiverIsAHiddenObjectThatSurvivesSceneLoads) {
    engine::GameObject* receiver = app.world.find("YundoGameObject4Platform");
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->hideFlags(), 61);
    EXPECT_NE(receiver->getComponent<Zorvin::CommonSDKHelper>(), nullptr);
    EXPECT_EQ(GameEntry::CommonSDK()->m_PlatformObject.get(), receiver);
    EXPECT_TRUE(app.world.log().contains("Platform Init com.brumo.minigame.MessageMaster"));

    ASSERT_TRUE(app.world.loadSceneNow(2));
    EXPECT_EQ(app.world.find("YundoGameObject4Platform"), receiver);
}

// The hundreds of the number pick the channel (1 OPPO, 2 VIVO, 3 HUAWEI) and the remainder is the
// event. So 305 is HUAWEI event 5, the video answer, while 399 reaches HUAWEI as the unknown event
// 99 and 100 reaches OPPO as event 0. 400 and 99 lie just outside the blocks and reach no channel.
TEST_F(Bridge, EachBlockReachesItsChannelWithTheEventId) {
    struct Case {
        int msgId;
        std::vector<std::string> calls;
        const char* errorLine;
    };
    const Case cases[] = {
        {305, {"HUAWEI 1"}, nullptr},
        {205, {"VIVO 1"}, nullptr},
        {105, {"OPPO 1"}, nullptr},
        {399, {}, "PlatformMessage.PLATFORM_HUAWEI No EventId:99"},
        {299, {}, "PlatformMessage.PLATFORM_VIVO No EventId:99"},
        {100, {}, "PlatformMessage.PLATFORM_OPPO No EventId:0"},
        {400, {}, nullptr},
        {99, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msgId);
        // Callbacks and log are emptied per case, so that the counts below belong to this message
        // alone.
        answered.calls.clear();
        app.world.log().clear();
        app.answer(c.msgId, 1);
        EXPECT_EQ(answered.calls, c.calls);
        if (c.errorLine) {
            EXPECT_EQ(app.world.log().count(c.errorLine), 1);
        }
    }
}

// Calls the helper directly, without a frame, to show that such a number is refused on arrival and
// never enters the queue. The negative -105 must not be mistaken for OPPO's 105.
TEST_F(Bridge, MessagesOutsideTheBlocksAreLoggedAndDropped) {
    auto& helper = *GameEntry::CommonSDK()->m_CommonSDKHelper;
    for (const char* text : {R"({"iMsgId": 400, "iPararm1": 1})", R"({"iMsgId": 99, "iPararm1": 1})",
                             R"({"iMsgId": -105, "iPararm1": 1})"}) {
        SCOPED_TRACE(text);
        app.world.log().clear();
        helper.OnMessageFromPlatform2Yundo(text);
        EXPECT_TRUE(helper.msgQueue.empty());
        EXPECT_EQ(app.world.log().count(engine::LogLevel::Warning), 1);
    }
}

// The arrival order 305, 105, 205 differs from numeric order, so the result can match only if the
// queue is first in, first out. The unknown field "extra" does not spoil a message.
TEST_F(Bridge, MessagesAreQueuedOnArrivalAndDispatchedInTheNextFrameOldestFirst) {
    auto& helper = *GameEntry::CommonSDK()->m_CommonSDKHelper;
    helper.OnMessageFromPlatform2Yundo(R"({"iMsgId": 305, "iPararm1": 7})");
    helper.OnMessageFromPlatform2Yundo(R"({"iMsgId": 105, "iPararm1": 8})");
    helper.OnMessageFromPlatform2Yundo(R"({"iMsgId": 205, "iPararm1": 9, "extra": [1, 2]})");
    EXPECT_EQ(helper.msgQueue.size(), 3u);
    EXPECT_TRUE(answered.calls.empty());
    app.tick();
    EXPECT_TRUE(helper.msgQueue.empty());
    EXPECT_EQ(answered.calls, (std::vector<std::string>{"HUAWEI 7", "OPPO 8", "VIVO 9"}));
}

// Goes through the world's external messages instead of calling the helper, so delivery to the
// receiver and dispatch to the channel must both happen within one tick.
TEST_F(Bridge, ThreeExternalMessagesPostedInOneFrameAreAllHandledInTheNext) {
    app.post(R"({"iMsgId": 205, "iPararm1": 1})");
    app.post(R"({"iMsgId": 205, "iPararm1": 2})");
    app.post(R"({"iMsgId": 105, "iPararm1": 3})");
    app.tick();
    EXPECT_EQ(answered.calls, (std::vector<std::string>{"VIVO 1", "VIVO 2", "OPPO 3"}));
}

// Covers broken JSON, JSON that is not an object, missing fields, wrong types and numbers out of
// range: 99999999999 does not fit a 32-bit int and 1e999 does not fit a double. Types are not
// converted, so the string "105" is refused too.
TEST_F(Bridge, BadMessagesAreLoggedAndDroppedWithoutHoldingBackTheRest) {
    const char* bad[] = {
        "",
        "not json",
        R"({"iMsgId": 105, "iPararm1": 1)",
        "[105, 1]",
        "105",
        "{}",
        R"({"iMsgId": "105", "iPararm1": 1})",
        R"({"iMsgId": 105.5, "iPararm1": 1})",
        R"({"iMsgId": 99999999999, "iPararm1": 1})",
        R"({"iMsgId": 1e999, "iPararm1": 1})",
        "77e777",
        R"({"iMsgId": 105})",
        R"({"iMsgId": 105, "iPararm1": "1"})",
        R"({"iMsgId": 105, "iPararm1": true})",
        R"({"iMsgId": 105, "iPararm1": null})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        answered.calls.clear();
        app.world.log().clear();
        app.post(text);
        // A good message follows in the same frame; it must still arrive, which shows that the bad
        // one neither stops the dispatch nor blocks the queue.
        app.post(R"({"iMsgId": 205, "iPararm1": 1})");
        app.tick();
        EXPECT_EQ(answered.calls, (std::vector<std::string>{"VIVO 1"}));
        // Either level is accepted, but the two together must give exactly one line for each bad
        // message.
        EXPECT_EQ(app.world.log().count(engine::LogLevel::Warning) + app.world.log().count(engine::LogLevel::Error), 1);
    }
}

// Call 0 is the "getInfo" made during start-up; nothing else has been sent because the consent
// page is still waiting. The two requests are therefore calls 1 and 2. An absent text must reach
// the Java side as absent, distinct from a text such as "{}".
TEST_F(Bridge, RequestsAreLoggedAndPassedToTheActivity) {
    GameEntry::CommonSDK()->SendYundoMessageToPlatform(205, std::nullopt);
    GameEntry::CommonSDK()->SendYundoMessageToPlatform(307, std::string("{}"));
    EXPECT_TRUE(app.world.log().contains("SendYundoMessageToPlatform in yundo:205"));
    EXPECT_TRUE(app.world.log().contains("SendYundoMessageToPlatform in yundo:307"));
    // Guards the indexing below.
    ASSERT_GE(app.calls->size(), 3u);
    EXPECT_EQ((*app.calls)[0].method, "getInfo");
    const auto& first = (*app.calls)[1];
    EXPECT_EQ(first.method, "SendYundoMessageToPlatform");
    EXPECT_EQ(first.arg, 205);
    EXPECT_FALSE(first.text.has_value());
    EXPECT_EQ((*app.calls)[2].text, std::optional<std::string>("{}"));
}

// Without a Java side the app still starts. A channel request keeps writing its own log line, but
// the line for the send itself is missing because the request stops before that point.
TEST(BridgeWithoutJavaSide, InfoIsEmptyAndRequestsAreSkippedSilently) {
    AppWorld app(std::nullopt);
    app.startApp();
    auto& sdk = *GameEntry::CommonSDK();
    EXPECT_EQ(sdk.m_GameHelperJavaClass, nullptr);
    app.world.log().clear();
    EXPECT_EQ(sdk.GetPlatformInfo(), "");
    EXPECT_TRUE(app.world.log().contains("不存在安卓对象"));
    app.world.log().clear();
    sdk.SendYundoMessageToPlatform(205, std::nullopt);
    GameEntry::VIVOSDK()->VIVOCommon(4);
    EXPECT_FALSE(app.world.log().contains("SendYundoMessageToPlatform in yundo:"));
    EXPECT_TRUE(app.world.log().contains("VIVO VIVOCommon =>4"));
}

}  // namespace

namespace {

TEST(PlatformServices, AWorldStartsWithAMemoryStoreAndNoJavaSide) {
    engine::World world;
    auto& platform = engine::platformServices(world);
    EXPECT_FALSE(platform.bridge().hasActivity());
    EXPECT_EQ(platform.bridge().callString("getInfo"), "");
    platform.store().setInt("IsAgree", 1);
    EXPECT_EQ(platform.store().getInt("IsAgree"), 1);
    // Asking again must return the same services object, or a bridge or store set through one
    // reference would not be seen through the other.
    EXPECT_EQ(&engine::platformServices(world), &platform);

    auto calls = std::make_shared<std::vector<app_test::BridgeCall>>();
    platform.setBridge(std::make_unique<app_test::RecordingBridge>("{}", calls));
    EXPECT_TRUE(platform.bridge().hasActivity());
    // Taking the bridge away leaves a world without a Java side, never without a bridge.
    platform.setBridge(nullptr);
    EXPECT_FALSE(platform.bridge().hasActivity());
    // Removing the store leaves a fresh, empty one in its place: the value written above is gone,
    // yet the store can still be queried.
    platform.setStore(nullptr);
    EXPECT_FALSE(platform.store().hasKey("IsAgree"));
}

}  // namespace
