#pragma once

#include "testing/FakeHttpServer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How the fake answers a report.
enum class AnalyticsReply {
    Accept,     // "1"
    Refuse,     // "0"
    NotANumber, // "abc"
    EmptyBody,  // 200 with no bytes
    NoReply,    // connection dropped without an answer
    TooLate,    // "1", but only after the late delay
    Forged,     // "0", a line break, a forged log line, an escape sequence and 2000 more bytes
};

// One report as it arrived on a ".ashx" report page.
struct AnalyticsReport {
    std::string page;        // e.g. "action.ashx"
    std::string body;        // the posted Base64 text
    std::optional<std::string> json; // the decrypted JSON text; absent when the body did not decrypt
    std::map<std::string, std::string> headers;
};

// The analytics server on 127.0.0.1: the report pages "action.ashx",
// "event.ashx", "error.ashx" and "suggest.ashx" decode and decrypt what they
// receive (with OpenSSL, independently of the client's own cipher) and answer
// as scripted; "errorfile.ashx" records multipart uploads.
class FakeAnalyticsServer {
public:
    static constexpr char kReportKey[] = "Qvr@Tn#517#LOMBA";

    FakeAnalyticsServer();

    // "127.0.0.1:<port>", the form the client takes as its domain name.
    std::string host() const;

    void setReply(AnalyticsReply reply);
    void setReply(const std::string& page, AnalyticsReply reply);
    void setLateDelay(std::chrono::milliseconds delay);

    std::vector<AnalyticsReport> reports() const;
    bool waitForReports(size_t count, std::chrono::milliseconds timeout) const;
    std::vector<HttpRequest> uploads() const;
    void clear();

    // The body of a Forged reply.
    static std::string forgedBody();
    // Base64 text -> AES-128-ECB/PKCS#7 plaintext under the report key.
    static std::optional<std::string> decryptReport(const std::string& base64);

private:
    HttpReply handle(const HttpRequest& request);
    HttpReply replyFor(const std::string& page) const;

    mutable std::mutex mutex_;
    AnalyticsReply defaultReply_ = AnalyticsReply::Accept;
    std::map<std::string, AnalyticsReply> pageReplies_;
    std::chrono::milliseconds lateDelay_{std::chrono::seconds(10)};
    std::vector<AnalyticsReport> reports_;
    std::vector<HttpRequest> uploads_;
    // Last: its threads call handle(), so it starts after and stops before the rest.
    FakeHttpServer server_;
};

} // namespace testing_support
