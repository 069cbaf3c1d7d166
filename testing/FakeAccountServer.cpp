/*
 * Stands in for the account service in tests. FakeHttpServer hands each request to handle().
 * handle() first runs check() on the method, path, page, key order, product id and MD5 signature,
 * logging each failure into violations_, and then records the Call. An invalid request gets a
 * SignErr reply. A valid one gets the next queued script reply for its page, or else fromStore()
 * answers from accounts_ and codes_. All shared state sits behind mutex_, which handle() still
 * holds while fromStore() runs, so fromStore() reads and writes the maps without locking.
 */
#include "testing/FakeAccountServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <thread>

namespace testing_support {

namespace {

// Every path must start with this prefix, and its length is cut off to get the page name, so
// "/v1.0/modify.php" yields "modify.php".
const std::string kPrefix = "/v1.0/";

// Expected query keys for each page, in the exact order a valid request sends them. check()
// compares the whole list, so a missing, extra, repeated or reordered key is one violation. The
// map is a function-local static, built on first use.
const std::map<std::string, std::vector<std::string>>& pageKeys()
{
    static const std::map<std::string, std::vector<std::string>> keys = {
        {"register.php",
         {"adid", "lc", "partner_id", "password", "product_id", "reg_type", "uid", "username", "verify", "version"}},
        {"getuserinfo.php", {"password", "product_id", "uid", "username", "version"}},
        {"sendcaptcha.php", {"by_mobile", "email", "lc", "mobile", "product_id", "type", "username", "version"}},
        {"checkusername.php", {"lc", "product_id", "username", "version"}},
        {"modify.php",
         {"by_pass", "email", "lc", "mobile", "newpass", "password", "product_id", "username", "verify", "version"}},
    };
    return keys;
}

// Splits on '&' and then on the first '=' with no percent-decoding, so "a=1&b&c=" gives (a,1),
// (b,""), (c,""). Because the loop runs while start <= size, an empty query gives one ("","")
// pair, and a trailing '&' adds another.
std::vector<std::pair<std::string, std::string>> splitQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> params;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        const size_t equals = item.find('=');
        params.emplace_back(item.substr(0, equals), equals == std::string::npos ? "" : item.substr(equals + 1));
        start = end + 1;
    }
    return params;
}

// Wraps text in quotes and escapes only '"' and '\\', so a"b becomes "a\"b"; other characters pass
// through unchanged.
std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

FakeAccountServer::Identity FakeAccountServer::cn() { return {"22", "RfuLp4#N8QA%yXc7"}; }
FakeAccountServer::Identity FakeAccountServer::en() { return {"1042", "mTg3Rw%K!hdsuYe&"}; }

// Linear search that returns the first value given for the key. A missing key yields the marker
// "<absent>" rather than "", so an empty value and a missing key stay distinguishable.
std::string FakeAccountServer::Call::param(const std::string& key) const
{
    for (const auto& [name, value] : params) {
        if (name == key)
            return value;
    }
    return "<absent>";
}

// The handler lambda captures this. http_ is declared last, so it is built after every map and
// mutex it touches and destroyed before them.
FakeAccountServer::FakeAccountServer(Identity identity)
    : identity_(std::move(identity))
    , http_(std::make_unique<FakeHttpServer>([this](const HttpRequest& request) { return handle(request); }))
{
}

std::string FakeAccountServer::baseUrl() const
{
    // No trailing slash is added; clients append "/page.php", which lines up with kPrefix.
    return http_->baseUrl() + "/v1.0";
}

// Replies queue per page, first in first out, and each is used once. A queued reply wins over the
// account store, but only a request that passes check() consumes one.
void FakeAccountServer::script(const std::string& page, HttpReply reply)
{
    std::lock_guard lock(mutex_);
    scripts_[page].push_back(std::move(reply));
}

// Replaces any account already held under the same user name.
void FakeAccountServer::addAccount(const std::string& userName, Account account)
{
    std::lock_guard lock(mutex_);
    accounts_[userName] = std::move(account);
}

bool FakeAccountServer::hasAccount(const std::string& userName) const
{
    std::lock_guard lock(mutex_);
    return accounts_.count(userName) != 0;
}

std::vector<FakeAccountServer::Call> FakeAccountServer::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// Polls calls() every 5 ms until count is reached, returning false once the deadline passes. A
// count that is already met returns true at once, even with a zero timeout.
bool FakeAccountServer::waitForCalls(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (calls().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> FakeAccountServer::violations() const
{
    std::lock_guard lock(mutex_);
    return violations_;
}

// Sets only the body; status, content type and the other fields keep HttpReply's defaults.
HttpReply FakeAccountServer::json(const std::string& body)
{
    HttpReply reply;
    reply.body = body;
    return reply;
}

// EVP_Digest hashes in one call, then each digest byte becomes two lower-case hex digits, high
// nibble first, giving 32 characters for MD5.
std::string FakeAccountServer::md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Takes mutex_ itself, so it must only be called while the lock is not held; check() runs before
// handle() locks for this reason.
void FakeAccountServer::violation(const std::string& text)
{
    std::lock_guard lock(mutex_);
    violations_.push_back(text);
}

// Fills call as it goes. The first three failures (method or prefix, unknown page, no "&s=")
// return at once with call partly filled. The later checks all run, so one request can log several
// violations. Returns true only if no check failed.
bool FakeAccountServer::check(const HttpRequest& request, Call& call)
{
    // rfind with position 0 is a starts-with test. The query has already been split off into
    // request.query.
    if (request.method != "GET" || request.path.rfind(kPrefix, 0) != 0) {
        violation("not a GET under /v1.0: " + request.method + " " + request.target);
        return false;
    }
    call.page = request.path.substr(kPrefix.size());
    const auto expected = pageKeys().find(call.page);
    if (expected == pageKeys().end()) {
        violation("unknown page: " + call.page);
        return false;
    }
    // The last "&s=" separates the signed text from the signature. A query that begins with "s="
    // and has no '&' before it counts as unsigned.
    const size_t signature = request.query.rfind("&s=");
    if (signature == std::string::npos) {
        violation("no signature: " + request.target);
        return false;
    }
    call.query = request.query.substr(0, signature);
    call.params = splitQuery(call.query);
    bool ok = true;
    // Expects MD5 hex of the exact query text before "&s=" with signKey appended, compared byte
    // for byte, so upper-case hex fails.
    if (request.query.substr(signature + 3) != md5Hex(call.query + identity_.signKey)) {
        violation("bad signature: " + request.target);
        ok = false;
    }
    std::vector<std::string> keys;
    for (const auto& param : call.params)
        keys.push_back(param.first);
    // The lists must match element by element, so sending every key in the wrong order still
    // fails.
    if (keys != expected->second) {
        violation("keys missing, extra or out of order: " + call.query);
        ok = false;
    }
    // A missing product_id reads as "<absent>" and is reported the same way as a wrong one.
    if (call.param("product_id") != identity_.productId) {
        violation("wrong product id: " + call.query);
        ok = false;
    }
    if (call.page == "getuserinfo.php" && call.param("version") != "2") {
        violation("getuserinfo.php without version 2: " + call.query);
        ok = false;
    }
    return ok;
}

// check() runs before locking because violation() locks. The call is recorded even when invalid,
// so calls() counts every request handled, including partly filled ones.
HttpReply FakeAccountServer::handle(const HttpRequest& request)
{
    Call call;
    const bool valid = check(request, call);
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    if (!valid)
        return json(R"({"result":0,"errMsg":"SignErr"})");
    // operator[] creates an empty queue the first time a page is seen.
    auto& queue = scripts_[call.page];
    if (!queue.empty()) {
        HttpReply reply = queue.front();
        queue.pop_front();
        return reply;
    }
    // fromStore() runs with mutex_ still held from above.
    return fromStore(call);
}

std::string FakeAccountServer::password(const std::string& userName) const
{
    std::lock_guard lock(mutex_);
    const auto account = accounts_.find(userName);
    // An unknown user gives "", the same as an account whose password is empty.
    return account == accounts_.end() ? std::string() : account->second.password;
}

std::string FakeAccountServer::lastCode(const std::string& userName) const
{
    std::lock_guard lock(mutex_);
    const auto code = codes_.find(userName);
    return code == codes_.end() ? std::string() : code->second;
}

// Picks the reply by page. An unlisted page, or sendcaptcha.php or modify.php for an unknown user,
// falls through to plain {"result":1}. The caller holds mutex_.
HttpReply FakeAccountServer::fromStore(const Call& call)
{
    const std::string userName = call.param("username");
    const auto account = accounts_.find(userName);
    if (call.page == "register.php") {
        if (account != accounts_.end())
            return json(R"({"result":0,"errMsg":"UserIsExist"})");
        // A user name containing '@' also becomes the account's email; mobile stays empty.
        const bool email = userName.find('@') != std::string::npos;
        accounts_[userName] = Account{call.param("password"), email ? userName : "", ""};
        return json(R"({"result":1})");
    }
    if (call.page == "sendcaptcha.php" && account != accounts_.end()) {
        // The counter is pre-incremented, so the first code is "482101" and the next is "482102".
        // A new code replaces any code still pending for that user.
        codes_[userName] = std::to_string(482100 + ++codeCount_);
        return json(R"({"result":1})");
    }
    if (call.page == "modify.php" && account != accounts_.end()) {
        // by_pass "1" checks the old password; any other value, including "<absent>", checks the
        // verify code instead.
        if (call.param("by_pass") == "1" && account->second.password != call.param("password"))
            return json(R"({"result":0,"errMsg":"InvalidPass"})");
        if (call.param("by_pass") != "1") {
            const auto code = codes_.find(userName);
            if (code == codes_.end() || code->second != call.param("verify"))
                return json(R"({"result":0,"errMsg":"InvalidVerify"})");
            // A matched code is erased so it works once, while a failed attempt leaves it pending.
            codes_.erase(code);
        }
        account->second.password = call.param("newpass");
        return json(R"({"result":1})");
    }
    if (call.page == "getuserinfo.php") {
        if (account == accounts_.end())
            return json(R"({"result":0,"errMsg":"UserNotExist"})");
        if (account->second.password != call.param("password"))
            return json(R"({"result":0,"errMsg":"InvalidPass"})");
        // For example {"result":1,"email":"a@b","mobile":""}.
        return json(R"({"result":1,"email":)" + jsonText(account->second.email) + R"(,"mobile":)"
                    + jsonText(account->second.mobile) + "}");
    }
    if (call.page == "checkusername.php") {
        // An unknown user is still a success, with isExist false.
        if (account == accounts_.end())
            return json(R"({"result":1,"isExist":false})");
        return json(R"({"result":1,"isExist":true,"email":)" + jsonText(account->second.email) + R"(,"mobile":)"
                    + jsonText(account->second.mobile) + "}");
    }
    return json(R"({"result":1})");
}

} // namespace testing_support
