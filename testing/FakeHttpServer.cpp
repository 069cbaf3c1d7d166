#include "testing/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

// Caps both the bytes gathered while looking for the head and the Content-Length honoured.
constexpr size_t kMaxRequestBytes = 16 * 1024 * 1024;
constexpr int kPollMillis = 50;

// Port 0 lets the kernel choose a free port, which boundPort() then reads back with getsockname.
int bindLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    return fd;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Any poll event counts, including hangup; the following recv then returns 0 or an error and the
// caller stops.
bool readable(int fd, int millis)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, millis) > 0;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs from both ends; an all-blank line gives "".
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The request line is split at its first and last space, so the target keeps any inner spaces. A
// malformed line leaves every field empty, including the headers. Header names are trimmed and
// lower-cased, a repeated header keeps its last value, and a line without ':' is skipped.
void parseHead(const std::string& head, HttpRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string::npos || lastSpace <= firstSpace)
        return;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos)
        request.query = request.target.substr(question + 1);
    // Walks each CRLF-separated line after the request line; head ends before the blank line, so
    // the last line has no CRLF and next becomes npos.
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        lineEnd = next;
    }
}

// A missing or unparsable Content-Length gives 0, meaning no body is read.
size_t contentLength(const HttpRequest& request)
{
    const auto found = request.headers.find("content-length");
    if (found == request.headers.end())
        return 0;
    try {
        return std::min<size_t>(std::stoul(found->second), kMaxRequestBytes);
    } catch (const std::exception&) {
        return 0;
    }
}

// Only these three statuses have their own phrase; any other status is sent with the generic
// "Status".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; the first failure
// ends the send silently.
void sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler)
    : handler_(std::move(handler))
{
    // Backlog 16. The port is read only after bind, and the accept thread starts last so handler_
    // and port_ are already set.
    listener_ = bindLoopback();
    if (::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
    port_ = boundPort(listener_);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // Set first so the accept loop and each connection loop exit within one poll interval. The
    // accept thread is joined before connections_ is locked, so no thread is added while they are
    // joined.
    stopping_ = true;
    acceptThread_.join();
    ::close(listener_);
    std::lock_guard lock(connectionsMutex_);
    for (std::thread& connection : connections_)
        connection.join();
}

std::string FakeHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<HttpRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(requestsMutex_);
    return requests_;
}

void FakeHttpServer::clearRequests()
{
    std::lock_guard lock(requestsMutex_);
    requests_.clear();
}

// Unlike the polling helpers in the fakes, this checks once more after the deadline, so a zero
// timeout still reports the current count.
bool FakeHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(requestsMutex_);
            if (requests_.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(requestsMutex_);
    return requests_.size() >= count;
}

// Returns a port that was free a moment ago and now has no listener, for connection-refused cases.
int FakeHttpServer::closedPort()
{
    const int fd = bindLoopback();
    const int port = boundPort(fd);
    ::close(fd);
    return port;
}

void FakeHttpServer::acceptLoop()
{
    while (!stopping_) {
        // On timeout the loop goes back to re-check stopping_.
        if (!readable(listener_, kPollMillis))
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(connectionsMutex_);
        // Connection threads are joined only in the destructor; each one closes its own socket
        // when serve() returns.
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void FakeHttpServer::serve(int fd)
{
    std::string received;
    size_t headEnd = std::string::npos;
    char buffer[8192];
    // Reads until the blank line appears, the peer closes, the server stops or the cap is reached;
    // bytes past the head are kept as the start of the body.
    while (!stopping_ && headEnd == std::string::npos && received.size() < kMaxRequestBytes) {
        if (!readable(fd, kPollMillis))
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<size_t>(n));
        headEnd = received.find("\r\n\r\n");
    }
    // Without a complete head the connection is closed with no reply and nothing recorded.
    if (headEnd == std::string::npos)
        return;
    HttpRequest request;
    parseHead(received.substr(0, headEnd), request);
    const size_t wanted = contentLength(request);
    std::string body = received.substr(headEnd + 4);
    // Reads further bytes until Content-Length is met. Early EOF leaves a short body, and extra
    // bytes beyond it are dropped below.
    while (!stopping_ && body.size() < wanted) {
        if (!readable(fd, kPollMillis))
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        body.append(buffer, static_cast<size_t>(n));
    }
    request.body = body.substr(0, wanted);
    // Recorded before the handler runs, so requests() also includes requests whose reply is
    // delayed or dropped.
    record(request);

    const HttpReply reply = handler_(request);
    const auto deadline = std::chrono::steady_clock::now() + reply.delay;
    // Sleeps in 10 ms steps so a long delay does not hold up the destructor.
    while (!stopping_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reply.closeWithoutReply || stopping_)
        return;
    // Status 200 with body "1" becomes "HTTP/1.1 200 OK\r\nContent-Type:
    // text/html\r\nContent-Length: 1\r\nConnection: close\r\n\r\n1"; a Location header is added
    // only when one is set.
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status)
        + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size())
        + (reply.location.empty() ? "" : "\r\nLocation: " + reply.location) + "\r\nConnection: close\r\n\r\n"
        + reply.body;
    sendAll(fd, response);
}

void FakeHttpServer::record(const HttpRequest& request)
{
    std::lock_guard lock(requestsMutex_);
    requests_.push_back(request);
}

} // namespace testing_support
