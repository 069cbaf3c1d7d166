#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// One HTTP request as it arrived, target kept byte for byte.
struct HttpRequest {
    std::string method;
    std::string target;  // path and query exactly as on the request line
    std::string path;    // target up to the '?'
    std::string query;   // target after the first '?', empty without one
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// What the server does with one request.
struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};  // wait before answering
    bool closeWithoutReply = false;      // drop the connection instead
    std::string location = {};           // a Location header, for redirects; none when empty
};

// A real HTTP/1.1 server on 127.0.0.1 for tests: each connection gets one
// request and one reply (Connection: close), produced by the handler on a
// thread of the server. Requests are recorded in arrival order.
class FakeHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit FakeHttpServer(Handler handler);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    std::vector<HttpRequest> requests() const;
    void clearRequests();
    // Waits until at least `count` requests were received.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // A port on 127.0.0.1 where nothing listens (bound, then released).
    static int closedPort();

private:
    void acceptLoop();
    void serve(int socket);
    void record(const HttpRequest& request);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;
    mutable std::mutex requestsMutex_;
    std::vector<HttpRequest> requests_;
};

} // namespace testing_support
