#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;

namespace test_support {

struct HttpResponse {
    int status = 200;
    std::string body;
    // Extra header lines, e.g. {"Location", "/elsewhere"}.
    std::vector<std::pair<std::string, std::string>> headers;
    // Without a Content-Length the body ends when the server closes the connection.
    bool sendContentLength = true;
    // Holds the connection open without answering until the client leaves or the server stops.
    bool stall = false;
};

// An HTTPS server on 127.0.0.1 at a port the system picks, with a self-signed certificate for
// 127.0.0.1 (made once per test program with the openssl command). Unknown paths answer 404.
// Throws std::runtime_error when it cannot start.
class HttpsServer {
public:
    HttpsServer();
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    void route(const std::string& path, HttpResponse response);

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // The certificate to trust for this server.
    const std::filesystem::path& caFile() const;
    // Requests read for the path (a failed TLS handshake reads none).
    int requestCount(const std::string& path) const;

private:
    void acceptLoop();
    void serve(int fd);
    HttpResponse responseFor(const std::string& path);

    ssl_ctx_st* context_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, HttpResponse> routes_;
    std::map<std::string, int> requestCounts_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// A port on 127.0.0.1 that is bound but not listening, so connections to it are refused for as
// long as the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace test_support
