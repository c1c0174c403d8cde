/*
 * Runs a small HTTPS server inside the test process and can also hold a port that refuses
 * connections. The server's constructor loads a certificate shared by the whole process, binds a
 * loopback socket and starts an accept thread, which hands each connection to a thread of its own.
 * That thread does the TLS handshake, reads one request, looks up the answer by path and closes.
 * Routes and request counts are shared between the test and these threads under one mutex, while
 * an atomic flag tells the threads to stop.
 */
#include "tests/support/https_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace test_support {

namespace {

namespace fs = std::filesystem;

struct Certificate {
    fs::path dir;
    fs::path certFile;
    fs::path keyFile;

    Certificate() {
        // mkdtemp overwrites the XXXXXX in place, so the string must be writable and afterwards
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "outpost-https-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder for the test certificate");
        }
        dir = pattern;
        certFile = dir / "cert.pem";
        keyFile = dir / "key.pem";
        // These strings must outlive the spawn call, because args keeps only pointers into them.
        std::string keyPath = keyFile.string();
        std::string certPath = certFile.string();
        // -nodes leaves the key unencrypted, so loading it needs no passphrase. The subjectAltName
        // entry lets clients match the certificate against the IP address in the URL.
        const char* args[] = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                              "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", keyPath.c_str(), "-out", certPath.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc =
            posix_spawnp(&pid, "openssl", &actions, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The spawn result is tested first, so waitpid runs only with the pid of a child that was
        // started.
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            throw std::runtime_error("openssl req failed to make the test certificate");
        }
    }

    ~Certificate() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The static is built on the first call, even when several threads arrive together, and its folder
// is removed at program exit. If construction throws, the next call tries again.
const Certificate& certificate() {
    static const Certificate made;
    return made;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Other codes still give a well-formed status line, e.g. 503 becomes "HTTP/1.1 503 Status".
    default: return "Status";
    }
}

// Limits each blocking receive or send to 5 seconds, so a silent client cannot hold up the join in
// the server's destructor forever.
void setTimeouts(int fd) {
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

int boundLoopbackSocket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below reads back the one chosen. The
    // caller owns the returned descriptor.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

HttpsServer::HttpsServer() {
    // A client that hangs up while a body is being written must not kill the test program.
    signal(SIGPIPE, SIG_IGN);
    const Certificate& cert = certificate();
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr ||
        SSL_CTX_use_certificate_file(context_, cert.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, cert.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot load the test certificate into OpenSSL");
    }
    listenFd_ = boundLoopbackSocket(port_);
    if (listen(listenFd_, 16) != 0) {
        close(listenFd_);
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // Started last, once the socket is listening: a throw further up then leaves no running thread
    // behind.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpsServer::~HttpsServer() {
    stopping_ = true;
    // The accept thread is the only one that adds to connections_, so it must end before the loop
    // walks that vector. The socket and context go last because the threads use them.
    acceptor_.join();
    for (std::thread& connection : connections_) {
        connection.join();
    }
    close(listenFd_);
    SSL_CTX_free(context_);
}

void HttpsServer::route(const std::string& path, HttpResponse response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
}

std::string HttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

const std::filesystem::path& HttpsServer::caFile() const {
    return certificate().certFile;
}

int HttpsServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requestCounts_.find(path);
    return it == requestCounts_.end() ? 0 : it->second;
}

void HttpsServer::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listenFd_, POLLIN, 0};
        // The 20 ms limit makes the loop look at stopping_ again even when nobody connects.
        if (poll(&waiting, 1, 20) <= 0) {
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

HttpResponse HttpsServer::responseFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so paths without a route are counted too. The response is
    // returned by value, which lets the lock go before anything is sent.
    ++requestCounts_[path];
    auto it = routes_.find(path);
    if (it != routes_.end()) {
        return it->second;
    }
    HttpResponse missing;
    missing.status = 404;
    missing.body = "not found\n";
    return missing;
}

void HttpsServer::serve(int fd) {
    setTimeouts(fd);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers. The size is checked before each read,
        // so a request of 16383 bytes can still grow by 4096 to 20479.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // "GET /path HTTP/1.1"
        auto start = request.find(' ');
        // For "GET /a HTTP/1.1" start is 3 and end is 6, so the path is the 2 characters from
        // index 4. Any query string stays part of the path.
        auto end = start == std::string::npos ? start : request.find(' ', start + 1);
        if (end != std::string::npos) {
            HttpResponse response = responseFor(request.substr(start + 1, end - start - 1));
            if (response.stall) {
                // Anything readable means the client sent more or hung up: either way it is done.
                pollfd waiting{fd, POLLIN, 0};
                // poll returns 0 only on a timeout, so the loop goes on while the client is silent
                // and the server is running.
                while (!stopping_ && poll(&waiting, 1, 20) == 0) {
                }
            } else {
                std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                                   reasonPhrase(response.status) + "\r\nConnection: close\r\n" +
                                   "Content-Type: text/plain\r\n";
                if (response.sendContentLength) {
                    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
                }
                for (const auto& [name, value] : response.headers) {
                    head += name + ": " + value + "\r\n";
                }
                std::string message = head + "\r\n" + response.body;
                SSL_write(ssl, message.data(), static_cast<int>(message.size()));
                SSL_shutdown(ssl);
            }
        }
    }
    SSL_free(ssl);
    close(fd);
    ERR_clear_error();
}

RefusingPort::RefusingPort() {
    // The descriptor is kept open so that the port stays taken; listen is never called on it.
    fd_ = boundLoopbackSocket(port_);
}

RefusingPort::~RefusingPort() {
    close(fd_);
}

}  // namespace test_support
