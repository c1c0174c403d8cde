// The start screen's test buttons and the interstitial test groups.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "game/app/game_main_set.h"
#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;
using Zorvin::GameMainSet;
using Zorvin::PlatformMessage;

// Drives the start screen through its buttons and methods and checks which request numbers leave
// the game and what the answers change on screen. The fixture brings the app past consent into
// this scene and then empties the recorded requests and the log, so a test sees only its own
// effects. Test requests leave on a later tick, while the more-games button and the interstitial
// groups send at once, which decides where a test must tick before it looks. The constant is the
// scene's index in the build list.
constexpr int kStartScreen = 2;

// Starts the app past the consent page, then opens the start screen with the framework kept.
struct StartScreen {
    StartScreen(const std::string& server, int channel) : app(server, channel) {
        app.store->setInt("IsAgree", 1);
        app.startApp();
        // Loading the next scene destroys the objects of the current one; without this the
        // framework object, and the pages under it that later checks read, would be gone.
        app.world.dontDestroyOnLoad(*app.ui().mysdk);
        EXPECT_TRUE(app.world.loadSceneNow(kStartScreen));
        app.tick();
        // Start-up sends requests and logs lines of its own; clearing comes last, after the first
        // tick of the new scene, so those are dropped as well.
        app.clearSent();
        app.world.log().clear();
    }
    GameMainSet& set() const { return *app.world.findObjectOfType<GameMainSet>(); }
    engine::Button& button(const std::string& name) const { return *app.object(name).getComponent<engine::Button>(); }
    // Returns zero-based positions, while the tests themselves are numbered from 1: position 4 is
    // test 5, the one that sends nothing on any channel.
    std::vector<int> disabledTestButtons() const {
        std::vector<int> off;
        for (std::size_t i = 0; i < set().btns.size(); ++i) {
            if (!set().btns[i]->interactable) off.push_back(static_cast<int>(i));
        }
        return off;
    }
    AppWorld app;
};

TEST(StartScreenSetup, LabelsContactAndDisabledButtonsFollowTheChannel) {
    struct Case {
        int channel;
        const char* label;
        bool contactShown;
        std::vector<int> disabled;
        bool moreShown;
    };
    const Case cases[] = {
        {1, "OPPO", true, {4, 6}, true},
        {2, "VIVO", true, {4, 7}, false},
        {3, "华为", false, {4, 6, 7}, false},
        {4, "", true, {4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        StartScreen s("public_server", c.channel);
        EXPECT_EQ(s.set().channel->text, c.label);
        EXPECT_EQ(s.set().emil->text, "联系QQ：800800");
        EXPECT_EQ(s.app.active("contact"), c.contactShown);
        EXPECT_EQ(s.disabledTestButtons(), c.disabled);
        EXPECT_EQ(s.app.active("btn_more"), c.moreShown);
        EXPECT_TRUE(s.app.active("btn_yszc"));
    }
}

TEST(StartScreenSetup, DevServerHidesTheLiveButtonsAndDisablesEveryTest) {
    AppWorld app("dev_server", 1);
    app.startApp();
    // The dev server's start-up reaches the menu without a click on the consent dialog.
    ASSERT_TRUE(app.runUntilScene("my001"));
    ASSERT_TRUE(app.world.loadSceneNow(kStartScreen));
    app.tick();
    auto& set = *app.world.findObjectOfType<GameMainSet>();
    EXPECT_FALSE(app.active("btn_yszc"));
    EXPECT_FALSE(app.active("btn_more"));
    for (const auto& b : set.btns) EXPECT_FALSE(b->interactable);
    // A click on a disabled button is refused and reports false.
    EXPECT_FALSE(app.click("btns_0"));
    EXPECT_TRUE(app.click("btn_start"));
    EXPECT_TRUE(app.active("test"));
}

TEST(StartScreenTests, EachTestSendsItsChannelRequestOnTheNextDueCheck) {
    // Request numbers of tests 1 to 8 per channel; 0: nothing is sent.
    struct Case {
        int channel;
        std::array<int, 8> sent;
    };
    const Case cases[] = {
        {1, {106, 104, 105, 108, 0, 109, 207, 103}},
        {2, {206, 204, 205, 208, 0, 203, 207, 103}},
        {3, {306, 304, 305, 308, 0, 303, 207, 103}},
    };
    for (const Case& c : cases) {
        for (int id = 1; id <= 8; ++id) {
            SCOPED_TRACE(std::to_string(c.channel) + " SDK" + std::to_string(id));
            StartScreen s("public_server", c.channel);
            // Calls the handler directly, so tests whose button is disabled on a channel run as
            // well: on channel 3, tests 7 and 8 still send 207 and 103.
            s.set().OnClickBtns(id);
            // The call only marks the test as due; the request goes out on the tick below.
            EXPECT_TRUE(s.app.sent().empty());
            s.app.tick();
            const int expected = c.sent[static_cast<std::size_t>(id - 1)];
            EXPECT_EQ(s.app.sent(), expected ? std::vector<int>{expected} : std::vector<int>{});
        }
    }
}

TEST(StartScreenTests, ATestButtonRunsItsTest) {
    StartScreen s("public_server", 2);
    ASSERT_TRUE(s.app.click("btn_start"));
    EXPECT_TRUE(s.app.active("test"));
    EXPECT_FALSE(s.app.active("start"));
    ASSERT_TRUE(s.app.click("btns_1"));
    s.app.tick();
    // The button names count from 0, so btns_1 runs test 2, which is 204 on this channel.
    EXPECT_EQ(s.app.sent(), std::vector<int>{204});
    EXPECT_FALSE(s.app.click("btns_4"));
    ASSERT_TRUE(s.app.click("btn_return"));
    EXPECT_FALSE(s.app.active("test"));
    EXPECT_TRUE(s.app.active("start"));
}

TEST(StartScreenTests, WatchedRewardedVideosAreCounted) {
    StartScreen s("public_server", 1);
    s.set().SDK3();
    s.app.answer(105, 1);
    // Code 0 means not watched and must not count. One SDK3 call covers all three answers, so its
    // callback stays in place after the first.
    s.app.answer(105, 0);
    s.app.answer(105, 1);
    EXPECT_EQ(s.set().videoNum, 2);
    EXPECT_EQ(s.set().video->text, "视频奖励数:2");
    // OPPO's interstitial video also rewards; VIVO's has no callback at all.
    s.set().SDK4();
    s.app.answer(108, 1);
    EXPECT_EQ(s.set().videoNum, 3);
}

TEST(StartScreenTests, VivoInterstitialVideoHasNoReward) {
    StartScreen s("public_server", 2);
    s.set().SDK4();
    s.app.answer(208, 1);
    EXPECT_EQ(s.set().videoNum, 0);
    EXPECT_EQ(s.set().video->text, "视频奖励数:0");
}

TEST(StartScreenTests, MoreGamesAndPrivacyButtons) {
    StartScreen s("public_server", 1);
    ASSERT_TRUE(s.app.click("btn_more"));
    // No tick is needed here: this button sends straight away.
    EXPECT_EQ(s.app.sent(), std::vector<int>{107});
    EXPECT_FALSE(s.app.ui().pag_Protocol->activeSelf());
    ASSERT_TRUE(s.app.click("btn_yszc"));
    EXPECT_TRUE(s.app.ui().pag_Protocol->activeSelf());
}

TEST(StartScreenTests, TheCubeCirclesTheOriginAndSpins) {
    StartScreen s("public_server", 1);
    engine::Transform& cube = *s.set().cube;
    // Starts the cube at distance 2 on the x axis, so a quarter turn about the origin must bring
    // it to y = 2.
    cube.setPositionAndRotation({2, 0, 0}, engine::Quaternion::identity());
    // 0.9 s at 100 degrees per second about the world forward axis: a quarter turn.
    for (int i = 0; i < 54; ++i) s.app.tick();
    const engine::Vector3 p = cube.position();
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 2, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-3);
    // The quarter turn tips its up axis onto the world x axis; its own spin of 27 degrees turns forward.
    EXPECT_NEAR(std::fabs(cube.up().x), 1, 1e-3);
    // The cube's own spin runs at 30 degrees per second: 0.9 s gives 27 degrees, and the cosine of
    // that is what remains of forward along z.
    EXPECT_NEAR(cube.forward().z, std::cos(27.0 * 3.14159265358979 / 180.0), 1e-3);
}

TEST(MainADclickTests, TheSecondGroupFollowsTheRemoteSwitch) {
    struct Case {
        int channel;
        bool netSwitch;
        std::vector<int> sent;
    };
    // The first group sends whatever the switch says and the second only when it is on, so
    // channels 1 and 2 send once or twice. Channel 3 sends nothing even with the switch on.
    const Case cases[] = {
        {1, false, {104}},
        {1, true, {104, 104}},
        {2, true, {204, 204}},
        {2, false, {204}},
        {3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + (c.netSwitch ? " on" : " off"));
        StartScreen s("public_server", c.channel);
        // Set after the fixture has finished its start-up, so this is the value the clicks below
        // read.
        PlatformMessage::mNetSwitch = c.netSwitch;
        ASSERT_TRUE(s.app.click("btns1_0"));
        ASSERT_TRUE(s.app.click("btns2_0"));
        // Both groups write their log line in every row, which proves that the clicks arrived even
        // where nothing was sent.
        EXPECT_TRUE(s.app.world.log().contains("sssssssssssssssssssssss11111"));
        EXPECT_TRUE(s.app.world.log().contains("sssssssssssssssssssssss2222222"));
        EXPECT_EQ(s.app.sent(), c.sent);
    }
}

}  // namespace

namespace {

TEST(StartScreenTests, AnAnswerAfterTheScreenIsGoneGrantsNothing) {
    StartScreen s("public_server", 2);
    s.set().SDK3();
    // Index 1 is the menu; loading it destroys the start screen while its rewarded video request
    // is still unanswered.
    ASSERT_TRUE(s.app.world.loadSceneNow(1));
    s.app.answer(205, 1);
    s.app.answer(201, 1);  // a later message still gets through
    // The late answer's callback belonged to the destroyed screen; it must be dropped quietly,
    // without an error in the log.
    EXPECT_EQ(s.app.world.log().count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(s.app.world.log().contains("安卓传来信息 广告 : 1"));
}

}  // namespace
