/*
 * Fetches from a local HTTPS server, and from addresses that must fail, to check how WebRequest
 * reports progress, success and failure. Requests run in the background: a test starts one with
 * get, polls isDone and then reads result, text, error and responseCode. The tests of a suite
 * share one server, so routes and request counts outlast a test and each test uses paths of its
 * own. The server's certificate is accepted only with its CA file, which trusting() supplies.
 * Failures are a table run by one parameterised test.
 */
#include "engine/platform/web_request.h"

#include "tests/support/https_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace engine {
// Lives in namespace engine because GoogleTest finds PrintTo through the namespace of its
// argument.
void PrintTo(WebResult result, std::ostream* out) {
    *out << webResultName(result);
}
}  // namespace engine

namespace {

using engine::WebRequest;
using engine::WebRequestOptions;
using engine::WebResult;
using test_support::HttpResponse;
using test_support::HttpsServer;
using test_support::RefusingPort;

using namespace std::chrono_literals;

// Polls the way a frame loop does, with a bound far above any expected transfer.
void waitUntilDone(const WebRequest& request) {
    // The steady clock is unaffected by changes to the system time, so the 30 s bound holds.
    auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!request.isDone() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
    }
    // Leaves only this function when it fails, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(request.isDone()) << "request still running after 30 s";
}

class WebRequestTest : public ::testing::Test {
protected:
    // WebRequestFailureTest inherits this pair, so that suite gets a server of its own and the
    // pointer is reused after being cleared.
    static void SetUpTestSuite() { server_ = new HttpsServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Needs the running server for its CA file, so it can be called only from within a test.
    static WebRequestOptions trusting() {
        WebRequestOptions options;
        options.caFile = server_->caFile().string();
        return options;
    }

    static HttpsServer* server_;
};

HttpsServer* WebRequestTest::server_ = nullptr;

TEST_F(WebRequestTest, BodyArrivesWhenTheCertificateIsTrusted) {
    const std::string body = R"({"oppo": true, "vivo": false, "hw": false})";
    server_->route("/YundoAD/mgss.txt", {.body = body});
    auto request = WebRequest::get(server_->url("/YundoAD/mgss.txt"), trusting());
    ASSERT_NO_FATAL_FAILURE(waitUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(request->text(), body);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 200);
    // One request on the server shows that the fetch was not repeated.
    EXPECT_EQ(server_->requestCount("/YundoAD/mgss.txt"), 1);
}

TEST_F(WebRequestTest, BodyOfExactlyTheLimitIsAccepted) {
    WebRequestOptions options = trusting();
    options.maxBodyBytes = 1000;
    // Without a Content-Length the size is known only as the bytes arrive, so this checks the
    // running count: 1000 against a limit of 1000 passes, while SmallerLimit below fails with 11
    // against 10.
    server_->route("/limit", {.body = std::string(1000, 'x'), .sendContentLength = false});
    auto request = WebRequest::get(server_->url("/limit"), options);
    ASSERT_NO_FATAL_FAILURE(waitUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(request->text().size(), 1000u);
}

TEST_F(WebRequestTest, RedirectIsNotFollowedAndIsAFailure) {
    server_->route("/target", {.body = "target"});
    for (int status : {301, 302, 307}) {
        SCOPED_TRACE(status);
        // Replaces the route on every pass, so the same path answers with the next status.
        server_->route("/moved", {.status = status, .body = "see elsewhere", .headers = {{"Location", "/target"}}});
        auto request = WebRequest::get(server_->url("/moved"), trusting());
        ASSERT_NO_FATAL_FAILURE(waitUntilDone(*request));
        EXPECT_EQ(request->result(), WebResult::NetworkError);
        EXPECT_EQ(request->responseCode(), status);
        EXPECT_EQ(request->error(), "HTTP redirect " + std::to_string(status) + " (redirects are not followed)");
        // The redirect's own body, "see elsewhere", is dropped although its status is kept.
        EXPECT_EQ(request->text(), "");
    }
    // Covers all three statuses at once: none of them led to a request for the target.
    EXPECT_EQ(server_->requestCount("/target"), 0);
}

TEST_F(WebRequestTest, LoopbackRequestsIgnoreTheProxySetting) {
    // A proxy that refuses connections makes the test decisive: a request sent through it could
    // not succeed.
    RefusingPort deadProxy;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(deadProxy.port());
    setenv("https_proxy", proxy.c_str(), 1);
    setenv("HTTPS_PROXY", proxy.c_str(), 1);
    server_->route("/direct", {.body = "direct"});
    auto request = WebRequest::get(server_->url("/direct"), trusting());
    // Called without ASSERT_NO_FATAL_FAILURE on purpose of order: even after a time-out the test
    // goes on to unset both variables, which would otherwise reach later tests.
    waitUntilDone(*request);
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(request->text(), "direct");
}

TEST_F(WebRequestTest, UnfinishedRequestReportsNothingAndDestroyingItAbortsTheTransfer) {
    server_->route("/stall", {.stall = true});
    WebRequestOptions options = trusting();
    options.totalTimeoutMs = 60000;
    auto request = WebRequest::get(server_->url("/stall"), options);
    auto giveUp = std::chrono::steady_clock::now() + 30s;
    // Waits for the server to see the request, so the checks below meet a transfer that is truly
    // under way.
    while (server_->requestCount("/stall") == 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server_->requestCount("/stall"), 1);
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::InProgress);
    EXPECT_EQ(request->text(), "");
    EXPECT_EQ(request->error(), "");

    // Waiting out the transfer's own 60 s time-out would mean the abort did not happen.
    auto start = std::chrono::steady_clock::now();
    // Destroying the request has to end the stalled transfer; 20 s leaves room for a slow machine
    // yet stays well under 60 s.
    request.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// The set-up steps are functions because the table is built before any server exists, so routes
// and URLs can be made only when the test runs.
struct FailureCase {
    const char* name;
    // Sets up the server side and returns the URL to fetch.
    std::function<std::string(HttpsServer&, std::optional<RefusingPort>&)> prepare;
    // May be empty, in which case the options from trusting() are used as they are.
    std::function<void(WebRequestOptions&)> adjust;
    // Matched as a substring. The empty text of NotAUrl matches anything, and there the separate
    // check for a non-empty error does the work.
    const char* errorContains;
    // 0 where no HTTP status arrived, as after a refused connection; a body over the limit keeps
    // the 200 that came before it.
    long responseCode;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class WebRequestFailureTest : public WebRequestTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebRequestFailureTest, EndsAsNetworkErrorWithReadableText) {
    const FailureCase& c = GetParam();
    // Declared here so that the refusing port, if prepare creates one, lives until the transfer is
    // over.
    std::optional<RefusingPort> refusing;
    std::string url = c.prepare(*server_, refusing);
    // Starting from trusted options means a case fails for its own reason and not for the
    // certificate; UntrustedCertificate clears the CA file to get that very failure.
    WebRequestOptions options = trusting();
    if (c.adjust) {
        c.adjust(options);
    }
    auto request = WebRequest::get(url, options);
    ASSERT_NO_FATAL_FAILURE(waitUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::NetworkError);
    EXPECT_FALSE(request->error().empty());
    EXPECT_NE(request->error().find(c.errorContains), std::string::npos) << request->error();
    // Partial and error bodies must not reach the caller: the server sends JSON along with its
    // 500, and text still has to be empty.
    EXPECT_EQ(request->text(), "");
    EXPECT_EQ(request->responseCode(), c.responseCode);
}

std::string routed(HttpsServer& server, const std::string& path, HttpResponse response) {
    server.route(path, std::move(response));
    return server.url(path);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WebRequestFailureTest,
    ::testing::Values(
        FailureCase{"UntrustedCertificate",
                    [](HttpsServer& s, auto&) { return routed(s, "/ok", {.body = "ok"}); },
                    [](WebRequestOptions& o) { o.caFile.clear(); }, "certificate", 0},
        FailureCase{"ConnectionRefused",
                    [](HttpsServer&, std::optional<RefusingPort>& refusing) {
                        refusing.emplace();
                        EXPECT_NE(refusing->port(), 0);
                        return "https://127.0.0.1:" + std::to_string(refusing->port()) + "/x";
                    },
                    nullptr, "connect", 0},
        FailureCase{"NotFound", [](HttpsServer& s, auto&) { return s.url("/nowhere"); }, nullptr,
                    "HTTP error 404", 404},
        FailureCase{"ServerErrorWithBody",
                    [](HttpsServer& s, auto&) {
                        return routed(s, "/broken", {.status = 500, .body = "{\"oppo\":true}"});
                    },
                    nullptr, "HTTP error 500", 500},
        FailureCase{"DeclaredBodyOverLimit",
                    [](HttpsServer& s, auto&) {
                        // 64 * 1024 + 1 is 65537, a single byte over the 65536 named in the
                        // expected error.
                        return routed(s, "/big", {.body = std::string(64 * 1024 + 1, 'a')});
                    },
                    nullptr, "response body exceeds 65536 bytes", 200},
        FailureCase{"StreamedBodyOverLimit",
                    [](HttpsServer& s, auto&) {
                        // These 204800 bytes come without a Content-Length, so the excess shows
                        // only while the body is being read.
                        return routed(s, "/stream", {.body = std::string(200 * 1024, 'b'),
                                                     .sendContentLength = false});
                    },
                    nullptr, "response body exceeds 65536 bytes", 200},
        FailureCase{"SmallerLimit",
                    [](HttpsServer& s, auto&) {
                        return routed(s, "/eleven", {.body = "01234567890",
                                                     .sendContentLength = false});
                    },
                    [](WebRequestOptions& o) { o.maxBodyBytes = 10; },
                    "response body exceeds 10 bytes", 200},
        FailureCase{"TimeOut",
                    [](HttpsServer& s, auto&) { return routed(s, "/slow", {.stall = true}); },
                    [](WebRequestOptions& o) { o.totalTimeoutMs = 300; }, "timed out", 0},
        FailureCase{"FileScheme",
                    [](HttpsServer&, auto&) { return std::string("file:///etc/hostname"); },
                    nullptr, "file", 0},
        FailureCase{"FtpScheme",
                    [](HttpsServer&, auto&) { return std::string("ftp://127.0.0.1:1/x"); },
                    nullptr, "ftp", 0},
        FailureCase{"NotAUrl", [](HttpsServer&, auto&) { return std::string("::not a url::"); },
                    nullptr, "", 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LoopbackUrlTest, RecognisesOnlyThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://127.0.0.1:8443/YundoAD/mgss.txt", true},
        {"https://127.10.0.3/", true},
        {"http://localhost/", true},
        {"https://[::1]:9000/x", true},
        {"https://128.0.0.1/", false},
        {"https://10.0.0.1/", false},
        {"https://127.0.0.1.example.com/", false},
        {"https://localhost.example.com/", false},
        {"https://example.com/?host=127.0.0.1", false},
        {"not a url", false},
    };
    for (const auto& [url, loopback] : cases) {
        EXPECT_EQ(engine::isLoopbackUrl(url), loopback) << url;
    }
}

}  // namespace
