// Start-up: the platform record from the Java side, and the remote switch fetched over HTTPS.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/game/app/app_world.h"
#include "tests/support/https_server.h"

namespace {

using app_test::AppWorld;
using app_test::platformInfo;
using Zorvin::PlatformMessage;
using test_support::HttpsServer;
using test_support::RefusingPort;

constexpr const char* kPath = "/YundoAD/mgss.txt";

TEST(PlatformInfo, FillsTheRecordAndShowsTheDialog) {
    // The record has no place for extra, and the text must still be accepted: an unknown member is
    // passed over instead of making the information unusable.
    AppWorld app(R"({"mServertype": "public_server", "mChannel": 2, "mCompany": "Outpost Games", "mQQ": "12345",
                     "extra": true})");
    app.startApp();
    EXPECT_EQ(PlatformMessage::mServertype, "public_server");
    EXPECT_EQ(PlatformMessage::mChannel, 2);
    EXPECT_EQ(PlatformMessage::mCompany, "Outpost Games");
    EXPECT_EQ(PlatformMessage::mQQ, "12345");
    EXPECT_FALSE(PlatformMessage::mNetSwitch);
    EXPECT_TRUE(app.ui().protocol[1]->activeSelf());
}

TEST(PlatformInfo, UnusableInformationStopsStartUpWithAnErrorInsteadOfACrash) {
    HttpsServer server;
    // The route is live and all three members are true, so a start-up that went on to the fetch
    // would show up in the request count below.
    server.route(kPath, {.body = R"({"oppo": true, "vivo": true, "hw": true})"});
    // Each row is unusable in its own way: 1e999 is too large for a double, [] is valid JSON but
    // not an object, "2" and 1 have the wrong type for their members, one row lacks mQQ, and 2.5
    // is a number but not a whole one.
    const std::optional<std::string> cases[] = {
        std::nullopt,  // no Java side: empty text
        std::string("not json"),
        std::string(R"({"mServertype": "public_server", "mChannel": 1e999, "mCompany": "c", "mQQ": "1"})"),
        std::string("[]"),
        std::string(R"({"mServertype": "public_server", "mChannel": "2", "mCompany": "c", "mQQ": "1"})"),
        std::string(R"({"mServertype": "public_server", "mChannel": 2, "mCompany": "c"})"),
        std::string(R"({"mServertype": 1, "mChannel": 2, "mCompany": "c", "mQQ": "1"})"),
        std::string(R"({"mServertype": "public_server", "mChannel": 2.5, "mCompany": "c", "mQQ": "1"})"),
    };
    for (const auto& info : cases) {
        SCOPED_TRACE(info.value_or("(no Java side)"));
        AppWorld app(info);
        // The address and the CA file are static members that start-up reads, so they are set
        // before startApp. Both are valid here, which means that zero requests can only come from
        // the stop itself.
        PlatformMessage::url = server.url(kPath);
        PlatformMessage::caFile = server.caFile().string();
        app.startApp();
        // A few frames give a wrongly started fetch or a second error the time to appear before
        // the counts are taken.
        app.tick(5);
        EXPECT_EQ(app.world.log().count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(app.world.log().contains("Platform information is unusable, start-up stopped: "));
        // Nothing of the record was half written, no fetch began and the dialog was never shown.
        EXPECT_EQ(PlatformMessage::mServertype, "");
        EXPECT_EQ(PlatformMessage::mChannel, 0);
        EXPECT_EQ(server.requestCount(kPath), 0);
        for (const auto& page : app.ui().protocol) EXPECT_FALSE(page->activeSelf());
        // The click's result is not checked; what matters is that pressing the button leaves no
        // IsAgree key in the store.
        app.click("btn_ok");
        EXPECT_FALSE(app.store->hasKey("IsAgree"));
    }
}

// Steps frames until the fetch has logged its outcome; the request runs on its own thread.
void runUntilFetched(AppWorld& app) {
    // The limit is wall-clock time and not a number of frames, because the request's duration does
    // not depend on how fast frames are stepped.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Either line marks the end of the request. A body that arrives but cannot be used also logs
    // "Received: ", so callers still have to check what became of it.
    auto logged = [&] {
        return app.world.log().contains("Received: ") || app.world.log().contains("Error While Sending: ");
    };
    while (!logged() && std::chrono::steady_clock::now() < giveUp) {
        app.tick();
        // Yields to the request's thread, so the loop does not run through thousands of frames
        // while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more frame after the outcome was logged, so callers look at the switch and the running
    // routines once the work that follows the log line has had a frame.
    app.tick();
    // A fatal assertion returns only from this helper. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that their own test stops too.
    ASSERT_TRUE(logged()) << "the fetch did not end within 30 s";
}

// One server serves the whole suite, so routes set by one test are still there in the next. A test
// therefore registers every path it relies on before it starts an app, even a path that another
// test has already used.
class RemoteSwitch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new HttpsServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Starts the app on a channel with the remote switch at `path` of the test server.
    static std::unique_ptr<AppWorld> start(int channel, const std::string& path, bool trusted = true) {
        auto app = std::make_unique<AppWorld>("public_server", channel);
        PlatformMessage::url = server_->url(path);
        // Without the CA file the client has no reason to accept the test server's certificate,
        // and the fetch ends as a network failure.
        if (trusted) PlatformMessage::caFile = server_->caFile().string();
        app->startApp();
        return app;
    }

    static HttpsServer* server_;
};

HttpsServer* RemoteSwitch::server_ = nullptr;

TEST_F(RemoteSwitch, TheChannelsMemberBecomesTheSwitch) {
    server_->route("/oppo/YundoAD/mgss.txt", {.body = R"({"oppo": true, "vivo": false, "hw": false})"});
    // The additional string member x must not disturb the reading of the boolean ones.
    server_->route("/hw/YundoAD/mgss.txt", {.body = R"({"oppo": false, "vivo": false, "hw": true, "x": "y"})"});
    struct Case {
        const char* path;
        int channel;
        bool expected;
    };
    // Channel 1 reads oppo, channel 2 reads vivo, and 3, 0 and 4 all read hw. With the second
    // body, where only hw is true, channel 1 gives false while 3, 0 and 4 give true.
    const Case cases[] = {
        {"/oppo/YundoAD/mgss.txt", 1, true}, {"/oppo/YundoAD/mgss.txt", 2, false},
        {"/oppo/YundoAD/mgss.txt", 3, false}, {"/oppo/YundoAD/mgss.txt", 0, false},
        {"/oppo/YundoAD/mgss.txt", 4, false}, {"/hw/YundoAD/mgss.txt", 1, false},
        {"/hw/YundoAD/mgss.txt", 3, true},    {"/hw/YundoAD/mgss.txt", 0, true},
        {"/hw/YundoAD/mgss.txt", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " channel " + std::to_string(c.channel));
        auto app = start(c.channel, c.path);
        ASSERT_NO_FATAL_FAILURE(runUntilFetched(*app));
        EXPECT_EQ(PlatformMessage::mNetSwitch, c.expected);
        EXPECT_EQ(app->world.log().count(engine::LogLevel::Error), 0);
        EXPECT_TRUE(app->world.log().contains(std::string("Received: {")));
    }
}

TEST_F(RemoteSwitch, BodiesWithoutABooleanForTheChannelLeaveItOff) {
    // Channel 2 reads vivo. Where the other members are present they are true, so reading the
    // wrong one would turn the switch on. A string, a number, an overflowing number and an absent
    // member all count as no boolean, as do texts that are not a JSON object.
    const char* bodies[] = {
        R"({"oppo": true, "vivo": "true", "hw": true})",
        R"({"oppo": true, "vivo": 1, "hw": true})",
        R"({"oppo": true, "vivo": 1e400, "hw": true})",
        R"({"oppo": true, "hw": true})",
        R"([true])",
        "true",
        "<html>not found</html>",
        "",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        server_->route("/bad/YundoAD/mgss.txt", {.body = body});
        auto app = start(2, "/bad/YundoAD/mgss.txt");
        ASSERT_NO_FATAL_FAILURE(runUntilFetched(*app));
        EXPECT_FALSE(PlatformMessage::mNetSwitch);
        EXPECT_TRUE(app->world.log().contains(std::string("Received: ") + body));
        EXPECT_TRUE(app->world.log().contains("Remote switch file unusable: "));
        // A body that cannot be used must also end the fetch routine, not leave it waiting.
        EXPECT_EQ(app->world.runningRoutineCount(), 0);
    }
}

TEST_F(RemoteSwitch, BodiesAreLoggedEscapedAndABodyWithANulIsMalformed) {
    struct Case {
        std::string body;
        bool expected;
        const char* logged;
        const char* error;  // empty: none
    };
    // The raw newline is legal JSON whitespace, so the first body is accepted. The explicit
    // lengths keep the bytes after a NUL, where a plain C string would end: 23 is 14 bytes of
    // JSON, the NUL, seven letters and the literal's own terminator. The JSON fills bytes 0 to 13,
    // hence the error at byte 14.
    const Case cases[] = {
        {"{\"vivo\": true,\n\"note\": \"Error While Sending: forged\"}", true,
         "Received: {\"vivo\": true,\\n\"note\": \"Error While Sending: forged\"}", ""},
        {std::string("{\"vivo\": true}\0garbage", 23), false, "Received: {\"vivo\": true}\\x00garbage",
         "Remote switch file unusable: invalid JSON: a NUL byte at byte 14"},
        {std::string("{\"vivo\": true}\0", 15), false, "Received: {\"vivo\": true}\\x00",
         "Remote switch file unusable: invalid JSON: a NUL byte at byte 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        server_->route("/odd/YundoAD/mgss.txt", {.body = c.body});
        auto app = start(2, "/odd/YundoAD/mgss.txt");
        ASSERT_NO_FATAL_FAILURE(runUntilFetched(*app));
        EXPECT_EQ(PlatformMessage::mNetSwitch, c.expected);
        EXPECT_TRUE(app->world.log().contains(c.logged));
        // Counts by level and not by text, so the words "Error While Sending" inside the first
        // body do not pass for an error.
        EXPECT_EQ(app->world.log().count(engine::LogLevel::Error), *c.error ? 1 : 0);
        if (*c.error) {
            EXPECT_TRUE(app->world.log().contains(c.error));
        }
        // No entry may hold a raw line break or NUL, so a body cannot start a log line of its own.
        // The length 3 is needed to make the NUL part of the searched set.
        for (const auto& entry : app->world.log().entries()) {
            EXPECT_EQ(entry.text.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << entry.text;
        }
    }
}

TEST_F(RemoteSwitch, NetworkFailuresAreLoggedAndTheDialogStillWorks) {
    // In this test each body served has vivo set to true for channel 2, so using any refused
    // response would turn the switch on and be noticed.
    server_->route("/big/YundoAD/mgss.txt", {.body = R"({"vivo": true, "pad": ")" + std::string(100 * 1024, 'x') + "\"}"});
    server_->route("/gone/YundoAD/mgss.txt", {.status = 404, .body = R"({"vivo": true})"});
    RefusingPort refusing;
    struct Case {
        const char* what;
        std::string url;
        bool trusted;
    };
    const Case cases[] = {
        {"connection refused", "https://127.0.0.1:" + std::to_string(refusing.port()) + kPath, true},
        {"untrusted certificate", server_->url("/oppo/YundoAD/mgss.txt"), false},
        {"oversized body", server_->url("/big/YundoAD/mgss.txt"), true},
        {"not found", server_->url("/gone/YundoAD/mgss.txt"), true},
        {"redirect", server_->url("/moved/YundoAD/mgss.txt"), true},
    };
    // The redirect points at a path that answers with a usable body. The switch staying off shows
    // that the redirect is not followed.
    server_->route("/moved/YundoAD/mgss.txt", {.status = 302, .body = R"({"vivo": true})",
                                              .headers = {{"Location", "/oppo/YundoAD/mgss.txt"}}});
    server_->route("/oppo/YundoAD/mgss.txt", {.body = R"({"oppo": true, "vivo": true, "hw": true})"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built by hand because start() takes its address from the shared server, which the
        // refused connection does not use.
        AppWorld app("public_server", 2);
        PlatformMessage::url = c.url;
        if (c.trusted) PlatformMessage::caFile = server_->caFile().string();
        app.startApp();
        ASSERT_NO_FATAL_FAILURE(runUntilFetched(app));
        EXPECT_FALSE(PlatformMessage::mNetSwitch);
        EXPECT_TRUE(app.world.log().contains("Error While Sending: "));
        EXPECT_FALSE(app.world.log().contains("Received: "));
        ASSERT_TRUE(app.click("btn_ok"));
        EXPECT_EQ(app.sent(), std::vector<int>{201});
    }
}

TEST(RemoteSwitchSetting, NoAddressOrANonHttpsOneEndsTheFetchAtOnce) {
    struct Case {
        const char* url;
        const char* line;
        engine::LogLevel level;  // no address is the desktop's default: only an https:// one is fetched
    };
    const Case cases[] = {
        {"", "No remote switch address is configured; the remote switch stays off", engine::LogLevel::Info},
        {"http://127.0.0.1:1/YundoAD/mgss.txt", "Error While Sending: the remote switch address is not an https:// address",
         engine::LogLevel::Error},
        {"file:///YundoAD/mgss.txt", "Error While Sending: the remote switch address is not an https:// address",
         engine::LogLevel::Error},
        {"https:/", "Error While Sending: the remote switch address is not an https:// address", engine::LogLevel::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        AppWorld app("public_server", 1);
        PlatformMessage::url = c.url;
        app.startApp();
        // Read straight after startApp without a single tick: these outcomes are settled during
        // start-up and need no request.
        const auto& entries = app.world.log().entries();
        const auto line = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.text == c.line; });
        // Fatal, because the next check dereferences the iterator.
        ASSERT_NE(line, entries.end());
        EXPECT_EQ(line->level, c.level);
        EXPECT_EQ(app.world.log().count(engine::LogLevel::Error), c.level == engine::LogLevel::Error ? 1 : 0);
        EXPECT_EQ(app.world.runningRoutineCount(), 0);
        EXPECT_TRUE(app.active("pag_Protocol"));
    }
}

TEST_F(RemoteSwitch, TheSchemeIsReadWithoutRegardToCase) {
    server_->route("/case/YundoAD/mgss.txt", {.body = R"({"oppo": true})"});
    auto app = std::make_unique<AppWorld>("public_server", 1);
    std::string url = server_->url("/case/YundoAD/mgss.txt");
    // Only the five letters of the scheme change; the rest of the address stays as the server gave
    // it.
    url.replace(0, 5, "HTTPS");
    PlatformMessage::url = url;
    PlatformMessage::caFile = server_->caFile().string();
    app->startApp();
    ASSERT_NO_FATAL_FAILURE(runUntilFetched(*app));
    EXPECT_TRUE(PlatformMessage::mNetSwitch);
}

}  // namespace
