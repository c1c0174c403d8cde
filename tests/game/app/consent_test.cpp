// The consent dialog and the channel start-up chain, on each channel, for a first and a second start.
#include <gtest/gtest.h>

#include "game/app/saved_data.h"
#include "tests/game/app/app_world.h"

namespace {

using app_test::AppWorld;
using Zorvin::GameEntry;

struct Channel {
    int channel;
    const char* name;
    int advise;                  // child of pag_Advise shown
    std::vector<int> chain;      // requests of a chain whose every step succeeds
};

// On OPPO and VIVO the request ending in 6 goes out together with the game centre request,
// straight after advertising init succeeds. HUAWEI puts a login (307) in between and sends 306
// last, once that login has succeeded.
const Channel kChannels[] = {
    {1, "OPPO", 0, {101, 106, 102}},
    {2, "VIVO", 1, {201, 206, 202}},
    {3, "HUAWEI", 2, {301, 302, 307, 306}},
};

// Answers each request that waits for a callback with success, until the chain is done.
void answerChain(AppWorld& app, int channel) {
    // The order matters: each success triggers the next request, and that request stores the
    // callback for the next answer. The request ending in 6 gets no answer because nothing waits
    // for it.
    const int base = channel * 100;
    app.answer(base + 1, 1);
    app.answer(base + 2, 1);
    if (channel == 3) app.answer(307, 1);
}

// Reads each child's own flag, so the result does not depend on whether the notice page around it
// is showing.
std::vector<bool> adviseChildren(AppWorld& app) {
    std::vector<bool> shown;
    for (engine::Transform* t : app.ui().pag_Advise->transform().children()) shown.push_back(t->gameObject().activeSelf());
    return shown;
}

// Follows a first start through three stages: the page shows the agreement of this channel alone,
// nothing is sent or loaded until the button is clicked, and then the answers carry the chain to
// the menu scene.
TEST(Consent, FirstStartWaitsForConsentThenRunsTheChainToTheMenu) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        AppWorld app("public_server", c.channel);
        app.startApp();
        auto& ui = app.ui();
        std::vector<bool> advise(3, false);
        advise[static_cast<std::size_t>(c.advise)] = true;
        EXPECT_EQ(adviseChildren(app), advise);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ui.protocol[static_cast<std::size_t>(i)]->activeSelf(), i == c.channel - 1);
        EXPECT_TRUE(app.active("pag_Protocol"));
        EXPECT_TRUE(app.active("pag_btn"));
        EXPECT_FALSE(app.active("btn_close"));
        // Half a second of frames shows that waiting alone neither sends a request nor leaves the
        // scene.
        app.tick(30);
        EXPECT_TRUE(app.sent().empty());
        EXPECT_EQ(app.world.activeScene().name(), "Start");

        ASSERT_TRUE(app.click("btn_ok"));
        EXPECT_TRUE(app.store->hasKey("IsAgree"));
        EXPECT_EQ(app.store->getInt("IsAgree"), 1);
        EXPECT_FALSE(app.active("pag_Protocol"));
        // Looks at the objects' own flags because the page has just been hidden; the swap from the
        // consent buttons to the close button must be in place for when the page is opened again.
        EXPECT_FALSE(app.object("pag_btn").activeSelf());
        EXPECT_TRUE(app.object("btn_close").activeSelf());
        EXPECT_EQ(ui.rt_mask->offsetMin(), engine::Vector2(20, 10));
        // Consent sends the first request and no more; the others depend on its answer.
        EXPECT_EQ(app.sent(), std::vector<int>{c.channel * 100 + 1});

        answerChain(app, c.channel);
        EXPECT_EQ(app.sent(), c.chain);
        EXPECT_TRUE(app.world.log().contains("安卓传来信息 广告 : 1"));
        EXPECT_TRUE(app.world.log().contains("安卓传来信息 游戏中心 : 1"));
        EXPECT_TRUE(app.runUntilScene("my001"));
    }
}

TEST(Consent, SecondStartClosesThePageAtOnceAndBeginsAtAdvertisingInit) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        AppWorld app("public_server", c.channel);
        // Must be stored before the app starts, since the start step reads it to decide whether to
        // ask.
        app.store->setInt("IsAgree", 1);
        app.startApp();
        EXPECT_FALSE(app.active("pag_Protocol"));
        EXPECT_TRUE(app.object("btn_close").activeSelf());
        EXPECT_EQ(app.ui().rt_mask->offsetMin(), engine::Vector2(20, 10));
        EXPECT_EQ(app.sent(), std::vector<int>{c.channel * 100 + 1});
        EXPECT_TRUE(app.world.log().contains(std::string(c.name) + " AD init =>"));

        answerChain(app, c.channel);
        EXPECT_EQ(app.sent(), c.chain);
        ASSERT_TRUE(app.runUntilScene("my001"));
        // The framework objects came along, and the notice page is down again.
        EXPECT_NE(GameEntry::UI().get(), nullptr);
        EXPECT_NE(app.world.find("YundoGameObject4Platform"), nullptr);
        // The notice goes down a frame after the new scene becomes active, so one more tick is
        // needed before checking it.
        app.tick();
        EXPECT_FALSE(app.ui().pag_Advise->activeSelf());
    }
}

// Any code other than 1 counts as a failure, as 0, 3 and -1 show. On VIVO 206 is already out when
// the game centre fails, so it stays in the list; on HUAWEI the failure comes before the login, so
// neither 307 nor 306 is sent.
TEST(Consent, AFailedStepEndsTheChainWhereItIs) {
    struct Case {
        int channel;
        std::vector<std::pair<int, int>> answers;
        std::vector<int> sent;
        const char* log;
    };
    const Case cases[] = {
        {1, {{101, 0}}, {101}, "安卓传来信息 广告 : 0"},
        {2, {{201, 1}, {202, 3}}, {201, 206, 202}, "安卓传来信息 游戏中心 : 3"},
        {3, {{301, 1}, {302, -1}}, {301, 302}, "安卓传来信息 游戏中心 : -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        AppWorld app("public_server", c.channel);
        app.store->setInt("IsAgree", 1);
        app.startApp();
        for (auto [id, code] : c.answers) app.answer(id, code);
        // Gives a wrongly continued chain or scene load time to show itself.
        app.tick(10);
        EXPECT_EQ(app.sent(), c.sent);
        EXPECT_TRUE(app.world.log().contains(c.log));
        EXPECT_EQ(app.world.activeScene().name(), "Start");
        EXPECT_FALSE(app.ui().pag_Advise->activeSelf());
    }
}

// The login is the one HUAWEI step the player can repeat. A failed answer opens the login page,
// and its button hides the page and sends 307 again; success then resumes the chain at 306 without
// repeating 301 or 302.
TEST(Consent, AFailedHuaweiLoginOffersARetry) {
    AppWorld app("public_server", 3);
    app.store->setInt("IsAgree", 1);
    app.startApp();
    app.answer(301, 1);
    app.answer(302, 1);
    EXPECT_FALSE(app.active("pag_hwlogin"));
    app.answer(307, 0);
    EXPECT_TRUE(app.active("pag_hwlogin"));
    EXPECT_EQ(app.sent(), (std::vector<int>{301, 302, 307}));

    ASSERT_TRUE(app.click("BtnEnter"));
    EXPECT_FALSE(app.active("pag_hwlogin"));
    EXPECT_EQ(app.sent(), (std::vector<int>{301, 302, 307, 307}));
    // One line from the chain's own login request and one from the retry.
    EXPECT_EQ(app.world.log().count("HUAWEI Login =>"), 2);

    app.answer(307, 1);
    EXPECT_EQ(app.sent(), (std::vector<int>{301, 302, 307, 307, 306}));
    EXPECT_TRUE(app.runUntilScene("my001"));
}

TEST(Consent, RefusingQuitsAndSavesNothing) {
    for (const char* button : {"btn_no", "BtnExit"}) {
        SCOPED_TRACE(button);
        AppWorld app("public_server", 3);
        app.startApp();
        // The exit button sits on the login page, which a first start does not show, so the page
        // is opened by hand to make the button clickable.
        if (std::string(button) == "BtnExit") app.ui().pag_hwlogin->setActive(true);
        ASSERT_TRUE(app.click(button));
        EXPECT_TRUE(app.world.quitRequested());
        EXPECT_FALSE(app.store->hasKey("IsAgree"));
        EXPECT_TRUE(app.sent().empty());
    }
}

// With this server type the app goes to the menu by itself. It shows the notice page, sends no
// request and leaves the consent key unset, so a later start on the public server would still ask.
TEST(Consent, DevServerSkipsTheAgreementAndTheChain) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        AppWorld app("dev_server", c.channel);
        app.startApp();
        EXPECT_FALSE(app.active("pag_Protocol"));
        EXPECT_TRUE(app.ui().pag_Advise->activeSelf());
        EXPECT_TRUE(app.runUntilScene("my001"));
        EXPECT_TRUE(app.sent().empty());
        EXPECT_FALSE(app.store->hasKey("IsAgree"));
    }
}

TEST(Consent, TheAgreementCanBeReopenedAndClosed) {
    AppWorld app("public_server", 2);
    app.store->setInt("IsAgree", 1);
    app.startApp();
    auto& ui = app.ui();
    ui.pag_Protocol->setActive(true);
    // Stands for a text the player has scrolled; closing must put it back to the start for the
    // next time it is opened.
    ui.rt_content->setAnchoredPosition({0, 250});
    ASSERT_TRUE(app.click("btn_close"));
    EXPECT_FALSE(ui.pag_Protocol->activeSelf());
    EXPECT_EQ(ui.rt_content->anchoredPosition(), engine::Vector2(0, 0));
}

// Channel 4 has no page among the three, which is logged and leaves them all hidden. The question
// itself still works and the consent is saved, but no request follows because the channel has no
// chain.
TEST(Consent, AChannelWithoutAnAgreementPageStillAsks) {
    AppWorld app("public_server", 4);
    app.startApp();
    EXPECT_TRUE(app.world.log().contains("No agreement page for channel 4"));
    for (const auto& page : app.ui().protocol) EXPECT_FALSE(page->activeSelf());
    ASSERT_TRUE(app.click("btn_ok"));
    EXPECT_TRUE(app.store->hasKey("IsAgree"));
    EXPECT_TRUE(app.sent().empty());
}

TEST(SceneLoader, TheNoticeCoversTheLoadFromTheCallUntilItIsDone) {
    AppWorld app("public_server", 1);
    app.startApp();
    // Both references are used after the load as well, which works because the loader and the
    // notice belong to the framework objects that are kept.
    auto& loader = *GameEntry::Scene();
    auto& notice = *app.ui().pag_Advise;
    loader.LoadSceneAsync(1);
    // The routine's first step ran inside the call: the framework is kept and the load has begun.
    EXPECT_EQ(app.ui().mysdk->scene()->name(), "DontDestroyOnLoad");
    EXPECT_TRUE(notice.activeSelf());
    EXPECT_TRUE(loader.IsID);
    EXPECT_EQ(loader.sceneID, 1);
    EXPECT_EQ(app.world.activeScene().name(), "Start");
    // The first tick completes the load and switches the active scene; the notice comes down in
    // the second, so it covers the switch itself.
    app.tick();
    EXPECT_EQ(app.world.activeScene().name(), "my001");
    app.tick();
    EXPECT_FALSE(notice.activeSelf());

    // By name, then by index again: the flag follows each call.
    loader.LoadSceneAsync(std::string("StartScreen"));
    EXPECT_FALSE(loader.IsID);
    EXPECT_TRUE(app.runUntilScene("StartScreen"));
    loader.LoadSceneAsync(1);
    EXPECT_TRUE(loader.IsID);
    EXPECT_TRUE(app.runUntilScene("my001"));
}

// Compares object addresses, since a property and its child need not share a name: `UI` is held by
// "CanvasUI" and `Scene` by "SceneMgr".
TEST(Registry, EveryPropertyHoldsTheComponentOfItsChild) {
    AppWorld app("public_server", 1);
    app.startApp();
    EXPECT_EQ(&GameEntry::UI()->gameObject(), &app.object("CanvasUI"));
    EXPECT_EQ(&GameEntry::CommonSDK()->gameObject(), &app.object("CommonSDK"));
    EXPECT_EQ(&GameEntry::VIVOSDK()->gameObject(), &app.object("VIVOSDK"));
    EXPECT_EQ(&GameEntry::OPPOSDK()->gameObject(), &app.object("OPPOSDK"));
    EXPECT_EQ(&GameEntry::HUAWEISDK()->gameObject(), &app.object("HUAWEISDK"));
    EXPECT_EQ(&GameEntry::Scene()->gameObject(), &app.object("SceneMgr"));
}

TEST(Registry, AMissingChildLeavesItsPropertyEmptyAndFailsOnUse) {
    Zorvin::registerAppTypes();
    // The properties are static and could still hold objects from an earlier world, so they are
    // cleared before the empty ones are checked.
    GameEntry::reset();
    engine::World world;
    engine::GameObject& root = world.createObject("mysdk");
    world.createObject("CommonSDK").transform().setParent(&root.transform());
    root.transform().find("CommonSDK")->gameObject().addComponent<Zorvin::CommonSDKComponent>();
    // Added last, because the children are looked up as the component is added: the properties are
    // read straight afterwards with no frame in between.
    root.addComponent<GameEntry>();
    EXPECT_NE(GameEntry::CommonSDK().get(), nullptr);
    EXPECT_EQ(GameEntry::UI().get(), nullptr);
    EXPECT_EQ(GameEntry::Scene().get(), nullptr);
    // An empty property can be compared with null without harm; using it throws instead of
    // dereferencing a null pointer.
    EXPECT_THROW(GameEntry::Scene()->LoadSceneAsync(1), engine::MissingReference);
    // No `AppWorld` is involved here to do this in its destructor, so the static properties are
    // cleared by hand before the world goes away.
    GameEntry::reset();
}

}  // namespace
