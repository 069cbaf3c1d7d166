#pragma once

#include "testing/FakeHttpServer.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One of the two account servers, on 127.0.0.1 under "/v1.0". Every request
// is checked on its raw request line: known page, keys exactly those of the
// page in alphabetical order, the server's product id, and the "s"
// signature (MD5 hex of the query text followed by the server's key). Then
// it answers with the next scripted reply for the page, or from a small
// account store: register.php creates an account (an e-mail user name is
// also its address), getuserinfo.php checks user name and password,
// sendcaptcha.php gives a held account a new code, and modify.php changes a
// held account's password after checking the old one or that code.
class FakeAccountServer {
public:
    struct Identity {
        std::string productId;
        std::string signKey;
    };
    static Identity cn();
    static Identity en();

    struct Call {
        std::string page;  // "register.php"
        std::string query; // the signed text, without "&s=..."
        std::vector<std::pair<std::string, std::string>> params;
        std::string param(const std::string& key) const;
    };

    struct Account {
        std::string password;
        std::string email;
        std::string mobile;
    };

    explicit FakeAccountServer(Identity identity);

    // "http://127.0.0.1:<port>/v1.0"
    std::string baseUrl() const;
    // Queues a reply for the next request to the page ("register.php").
    void script(const std::string& page, HttpReply reply);
    void addAccount(const std::string& userName, Account account);
    bool hasAccount(const std::string& userName) const;
    std::string password(const std::string& userName) const;
    // The last code sent for the account; empty when none is pending.
    std::string lastCode(const std::string& userName) const;

    std::vector<Call> calls() const;
    bool waitForCalls(size_t count, std::chrono::milliseconds timeout) const;
    // Every way a request broke the protocol, one text each.
    std::vector<std::string> violations() const;

    static HttpReply json(const std::string& body);
    // The lower-case MD5 hex of the bytes (OpenSSL).
    static std::string md5Hex(const std::string& bytes);

private:
    HttpReply handle(const HttpRequest& request);
    bool check(const HttpRequest& request, Call& call);
    HttpReply fromStore(const Call& call);
    void violation(const std::string& text);

    Identity identity_;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<HttpReply>> scripts_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> codes_;
    int codeCount_ = 0;
    std::vector<Call> calls_;
    std::vector<std::string> violations_;
    std::unique_ptr<FakeHttpServer> http_;
};

} // namespace testing_support
