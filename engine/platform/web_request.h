#pragma once

#include "engine/core/async.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace engine {

enum class WebResult { InProgress, Success, NetworkError };

const char* webResultName(WebResult result);

struct WebRequestOptions {
    // PEM file of trusted certificate authorities; empty means the system store.
    std::string caFile;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    std::size_t maxBodyBytes = 64 * 1024;
};

// One HTTP(S) GET on its own thread. Certificates are always verified and redirects are not
// followed. Every failure, including any HTTP status outside 2xx (a redirect too), ends as
// NetworkError with readable text in error(). The results are read on the owning thread once isDone().
// Destroying an unfinished request aborts it.
class WebRequest final : public AsyncOperation {
public:
    static std::unique_ptr<WebRequest> get(std::string url, WebRequestOptions options = {});

    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    bool isDone() const override;
    WebResult result() const;
    // The body on Success; empty otherwise.
    const std::string& text() const;
    const std::string& error() const;
    // The HTTP status, or 0 when no response arrived.
    long responseCode() const;

private:
    WebRequest(std::string url, WebRequestOptions options);
    void run();

    std::string url_;
    WebRequestOptions options_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    // Written by the worker before done_ is set, read only after.
    WebResult result_ = WebResult::InProgress;
    std::string text_;
    std::string error_;
    long responseCode_ = 0;
    std::thread worker_;
};

// True when the URL names this machine (localhost, 127.0.0.0/8, ::1); such requests bypass proxies.
bool isLoopbackUrl(const std::string& url);

}  // namespace engine
