/*
 * Runs one HTTP GET on a worker thread and hands the outcome to the thread that asked for it.
 * get() starts the worker; run() sets up curl, performs the transfer, sorts the outcome into
 * Success or NetworkError and sets done_ last. The accessors look at done_ first and give
 * placeholder values until then, so the plain result fields need no lock. The only signal the
 * other way is cancelled_, which the destructor sets and curl's progress callback polls.
 */
#include "engine/platform/web_request.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <mutex>
#include <utility>

namespace engine {

namespace {

void initCurlOnce() {
    // curl_global_init has to be finished before another thread uses curl, so get() calls this
    // ahead of starting its worker; call_once makes concurrent first calls wait for the one that
    // runs it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // The test comes before the append, so the body never grows past the limit: with 65536 allowed
    // and 60000 held, a chunk of 16384 would make 76384 and is refused whole, while landing
    // exactly on 65536 is accepted. The flag tells run() why the write failed.
    if (transfer->body.size() + bytes > transfer->maxBodyBytes) {
        transfer->bodyTooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Transfer*>(user)->cancelled->load() ? 1 : 0;
}

struct CurlUrl {
    CURLU* handle = curl_url();
    ~CurlUrl() { curl_url_cleanup(handle); }
};

bool isLoopbackHost(std::string host) {
    // A URL writes an IPv6 host in brackets, which inet_pton does not accept: "[::1]" becomes
    // "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

const char* webResultName(WebResult result) {
    switch (result) {
    case WebResult::InProgress: return "InProgress";
    case WebResult::Success: return "Success";
    case WebResult::NetworkError: return "NetworkError";
    }
    return "?";
}

bool isLoopbackUrl(const std::string& url) {
    CurlUrl parsed;
    if (parsed.handle == nullptr ||
        curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    char* host = nullptr;
    if (curl_url_get(parsed.handle, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return false;
    }
    bool loopback = isLoopbackHost(host);
    curl_free(host);
    return loopback;
}

std::unique_ptr<WebRequest> WebRequest::get(std::string url, WebRequestOptions options) {
    initCurlOnce();
    auto request = std::unique_ptr<WebRequest>(new WebRequest(std::move(url), std::move(options)));
    request->worker_ = std::thread([raw = request.get()] { raw->run(); });
    return request;
}

WebRequest::WebRequest(std::string url, WebRequestOptions options)
    : url_(std::move(url)), options_(std::move(options)) {}

WebRequest::~WebRequest() {
    // The flag has to be set before the join, or the join would wait for the transfer to end by
    // itself. The worker uses this object's members through a raw pointer, so it must finish
    // before they are destroyed.
    cancelled_.store(true);
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool WebRequest::isDone() const {
    // Pairs with the release store at the end of run(): whoever sees true also sees the result
    // fields written before it.
    return done_.load(std::memory_order_acquire);
}

WebResult WebRequest::result() const {
    return isDone() ? result_ : WebResult::InProgress;
}

const std::string& WebRequest::text() const {
    static const std::string none;
    return isDone() ? text_ : none;
}

const std::string& WebRequest::error() const {
    static const std::string none;
    return isDone() ? error_ : none;
}

long WebRequest::responseCode() const {
    return isDone() ? responseCode_ : 0;
}

void WebRequest::run() {
    Transfer transfer;
    transfer.maxBodyBytes = options_.maxBodyBytes;
    transfer.cancelled = &cancelled_;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURLcode code = CURLE_FAILED_INIT;
    if (CURL* curl = curl_easy_init()) {
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Signals cannot be used for time-outs from a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
        }
        if (isLoopbackUrl(url_)) {
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
        // This turns down a body whose announced length is too great before it is read;
        // receiveBody covers a length that is not announced.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options_.maxBodyBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Outpost");

        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode_);
        curl_easy_cleanup(curl);
    }

    // Only a 2xx answer carries the resource; a redirect is not followed, so it is a failure too.
    if (code == CURLE_OK && responseCode_ >= 200 && responseCode_ < 300) {
        result_ = WebResult::Success;
        text_ = std::move(transfer.body);
    } else {
        result_ = WebResult::NetworkError;
        if (code == CURLE_OK && responseCode_ >= 300 && responseCode_ < 400) {
            error_ = "HTTP redirect " + std::to_string(responseCode_) + " (redirects are not followed)";
        } else if (code == CURLE_OK) {
            error_ = "HTTP error " + std::to_string(responseCode_);
        } else if (code == CURLE_FILESIZE_EXCEEDED || transfer.bodyTooLarge) {
            // A body stopped by receiveBody ends as a write error, so the flag is what tells it
            // from other write failures. responseCode_ can still be 200 here.
            error_ = "response body exceeds " + std::to_string(options_.maxBodyBytes) + " bytes";
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            error_ = "request cancelled";
        } else {
            error_ = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        }
    }
    done_.store(true, std::memory_order_release);
}

}  // namespace engine
