/*
 * Fake analytics server for tests. FakeHttpServer hands each request to handle(). handle() records
 * any request to "errorfile.ashx" as an upload and answers 404 to anything but a POST to one of
 * the four report pages. Otherwise it records the report with its Base64 body decrypted under
 * kReportKey, then answers through replyFor(). Reply modes can be set as a default or per page,
 * and recorded state is guarded by mutex_ for the tests that poll reports().
 */
#include "testing/FakeAnalyticsServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace testing_support {

namespace {

const char* const kReportPages[] = {"action.ashx", "event.ashx", "error.ashx", "suggest.ashx"};

bool isReportPage(const std::string& page)
{
    return std::find(std::begin(kReportPages), std::end(kReportPages), page) != std::end(kReportPages);
}

// Rejects empty text or text whose length is not a multiple of 4. EVP_DecodeBlock writes 3 bytes
// for every 4 characters, counting pad positions, so the '=' found in the last two characters is
// subtracted: a 4-character block ending in one '=' yields 3 bytes, resized to 2.
std::optional<std::string> base64Decode(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    const size_t pads = static_cast<size_t>(std::count(text.end() - 2, text.end(), '='));
    bytes.resize(static_cast<size_t>(n) - pads);
    return bytes;
}

// The key must be exactly 16 bytes. The buffer allows one extra block. EVP_DecryptFinal_ex removes
// PKCS#7 padding and fails on bad padding or a cipher length that is not a whole number of blocks,
// and any failure gives nullopt.
std::optional<std::string> aes128EcbDecrypt(const std::string& cipher, const std::string& key)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || key.size() != 16
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.data()), nullptr)
            != 1)
        return std::nullopt;
    std::string plain(cipher.size() + 16, '\0');
    int n = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size()))
            != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n, &tail) != 1)
        return std::nullopt;
    plain.resize(static_cast<size_t>(n + tail));
    return plain;
}

// Status stays at HttpReply's default; only the body and content type are set.
HttpReply textReply(const std::string& body)
{
    HttpReply reply;
    reply.body = body;
    reply.contentType = "text/html";
    return reply;
}

} // namespace

FakeAnalyticsServer::FakeAnalyticsServer()
    : server_([this](const HttpRequest& request) { return handle(request); })
{
}

std::string FakeAnalyticsServer::host() const
{
    return "127.0.0.1:" + std::to_string(server_.port());
}

// Setting a default drops every per-page override, so per-page replies must be set after it.
void FakeAnalyticsServer::setReply(AnalyticsReply reply)
{
    std::lock_guard lock(mutex_);
    defaultReply_ = reply;
    pageReplies_.clear();
}

void FakeAnalyticsServer::setReply(const std::string& page, AnalyticsReply reply)
{
    std::lock_guard lock(mutex_);
    pageReplies_[page] = reply;
}

// Read when a TooLate reply is built, so a change applies to later requests only.
void FakeAnalyticsServer::setLateDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    lateDelay_ = delay;
}

std::vector<AnalyticsReport> FakeAnalyticsServer::reports() const
{
    std::lock_guard lock(mutex_);
    return reports_;
}

bool FakeAnalyticsServer::waitForReports(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (reports().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<HttpRequest> FakeAnalyticsServer::uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

// Clears recorded reports and uploads but keeps the reply settings.
void FakeAnalyticsServer::clear()
{
    std::lock_guard lock(mutex_);
    reports_.clear();
    uploads_.clear();
}

// Returns nullopt when the text is not valid Base64 or when decryption fails.
std::optional<std::string> FakeAnalyticsServer::decryptReport(const std::string& base64)
{
    const auto cipher = base64Decode(base64);
    if (!cipher)
        return std::nullopt;
    return aes128EcbDecrypt(*cipher, kReportKey);
}

std::string FakeAnalyticsServer::forgedBody()
{
    return "0\n【日志】[语言]forged\x1b[2J" + std::string(2000, 'A');
}

HttpReply FakeAnalyticsServer::replyFor(const std::string& page) const
{
    std::lock_guard lock(mutex_);
    const auto found = pageReplies_.find(page);
    // A per-page setting takes precedence over the default.
    switch (found != pageReplies_.end() ? found->second : defaultReply_) {
    case AnalyticsReply::Accept: return textReply("1");
    case AnalyticsReply::Refuse: return textReply("0");
    case AnalyticsReply::NotANumber: return textReply("abc");
    case AnalyticsReply::EmptyBody: return textReply("");
    case AnalyticsReply::Forged: return textReply(forgedBody());
    case AnalyticsReply::NoReply: {
        HttpReply reply;
        // FakeHttpServer then closes the connection without sending any bytes.
        reply.closeWithoutReply = true;
        return reply;
    }
    case AnalyticsReply::TooLate: {
        HttpReply reply = textReply("1");
        // FakeHttpServer sleeps this long before sending, and stops early if the server is
        // shutting down.
        reply.delay = lateDelay_;
        return reply;
    }
    }
    // Reached only for a value outside the listed enumerators.
    return textReply("1");
}

HttpReply FakeAnalyticsServer::handle(const HttpRequest& request)
{
    // Drops the leading '/', so "/event.ashx" gives "event.ashx"; the query was already split off
    // by the HTTP parser.
    const std::string page = request.path.empty() ? std::string() : request.path.substr(1);
    if (page == "errorfile.ashx") {
        std::lock_guard lock(mutex_);
        uploads_.push_back(request);
        return textReply("{}");
    }
    // A GET to a report page is also answered 404 and is not recorded.
    if (!isReportPage(page) || request.method != "POST") {
        HttpReply notFound = textReply("");
        notFound.status = 404;
        return notFound;
    }
    // The report is stored even when the body does not decrypt, with json left empty.
    AnalyticsReport report{page, request.body, decryptReport(request.body), request.headers};
    {
        // The lock is released before replyFor(), which takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        reports_.push_back(std::move(report));
    }
    return replyFor(page);
}

} // namespace testing_support
