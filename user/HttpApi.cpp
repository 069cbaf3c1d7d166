/*
 * Builds signed GET requests for two account servers, a Chinese one and an international one, and
 * passes their replies to callers' handlers. Each public CN_ or EN_ method picks a Server and
 * calls an At helper that lists the query's key and value pairs. sendForMessage or sendForRaw then
 * checks the values with formatQuery, signs the query with the server's key in signedUrl, and
 * sends it through GetHttpURL. A query holding a character outside the allowed set is not sent;
 * its handler gets a refusal message posted through MainQueue instead. The shared instance is
 * created on first use and can be replaced, both under one mutex.
 */
#include "user/HttpApi.h"

#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "user/HttpApiReply.h"
#include "user/MyExtensions.h"
#include "user/NSUserInfo.h"
#include "user/TextValue.h"

#include <mutex>

// cn chooses between the two base addresses in signedUrl, productId goes into each query, and key
// signs the query.
struct HttpApi::Server {
    bool cn;
    const char* productId;
    const char* key;
};

namespace {

// Deployment addresses, kept here only; the hosts are placeholders until
// the real ones are set for a release (tests set their own through the setters).
constexpr const char* kCnBaseUrl = "https://account-cn.photoveer.example/v1.0";
constexpr const char* kEnBaseUrl = "https://account.photoveer.example/v1.0";
constexpr const char* kWxLoginUrl = "http://www-cn.photoveer.example/login_official/login.html";
constexpr const char* kSocialLoginUrl = "https://www.photoveer.example/twitter/authorization.html";

// Holds the shared instance; an empty slot is filled on the next shareInstance call.
std::unique_ptr<HttpApi>& sharedSlot()
{
    static std::unique_ptr<HttpApi> slot;
    return slot;
}

// Guards the slot while shareInstance fills it and while replaceShareInstance swaps it; the
// returned reference is used outside the lock.
std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Characters a query value may hold as they are: unreserved ones and the
// delimiters that mean nothing inside a value. '&', '=', '#', '%', '+',
// spaces, controls and non-ASCII would change or break the signed query.
bool isQuerySafe(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    // Non-ASCII is refused even where the listed characters would not match, and a space is not
    // listed: "é" or "a b" makes a value unsafe.
    return u < 0x80 && QStringLiteral("-._~!$'()*,;:@/?").contains(c);
}

// Name of the string table of the session's current language, used to pick the language of refusal
// and reply messages.
QString currentTable()
{
    return NSUserInfo::shareInstance().LanguageStrings();
}

std::chrono::milliseconds timeoutOf(std::int64_t seconds)
{
    // Negative seconds become zero; 30 gives 30000 ms.
    return std::chrono::milliseconds(std::max<std::int64_t>(seconds, 0) * 1000);
}

} // namespace

// Reads the partner and machine code from the session, and the app's short version from the
// bundle, when the object is built.
HttpApi::HttpApi()
    : HttpApi(NSUserInfo::shareInstance().Partner(), NSUserInfo::shareInstance().MachineCode(),
              Bundle::main().infoValue(QStringLiteral("CFBundleShortVersionString")))
{
}

// All four addresses start at their built-in defaults.
HttpApi::HttpApi(const QString& partner, const QString& uuid, const QString& shortVersion)
    : cnUrl_(defaultCN_UrlHTTP())
    , enUrl_(defaultEN_UrlHTTP())
    , wxLoginUrl_(defaultWXLoginUrl())
    , socialLoginUrl_(defaultSocialLoginUrl())
    , partner_(partner)
    , uuid_(uuid)
    , nAppVersion_(versionNumber(shortVersion))
{
}

HttpApi& HttpApi::shareInstance()
{
    // Only finding or creating the slot happens under the lock.
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<HttpApi>();
    return *slot;
}

void HttpApi::replaceShareInstance(std::unique_ptr<HttpApi> api)
{
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(api);
}

QString HttpApi::defaultCN_UrlHTTP() { return QString::fromLatin1(kCnBaseUrl); }
QString HttpApi::defaultEN_UrlHTTP() { return QString::fromLatin1(kEnBaseUrl); }
QString HttpApi::defaultWXLoginUrl() { return QString::fromLatin1(kWxLoginUrl); }
QString HttpApi::defaultSocialLoginUrl() { return QString::fromLatin1(kSocialLoginUrl); }

QString HttpApi::SocialLoginUrl(std::int64_t platform) const
{
    constexpr std::int64_t kFacebook = 5;
    QUrl url(socialLoginUrl_);
    // Facebook (5) keeps the address as it is; for other platforms an https address is switched to
    // http, and any other scheme is left alone.
    if (platform != kFacebook && url.scheme() == QLatin1String("https"))
        url.setScheme(QStringLiteral("http"));
    return url.toString();
}

std::int32_t HttpApi::versionNumber(const QString& shortVersion)
{
    QString digits = shortVersion;
    // Dots are dropped and the digits read as one number: "2.3.1" gives 231.
    digits.remove(QLatin1Char('.'));
    return TextValue::intValue(digits);
}

QString HttpApi::LC() const
{
    return LC(NSUserInfo::shareInstance().Language());
}

QString HttpApi::LC(std::int64_t language)
{
    static const char* const tags[] = {"en_GB", "zh_CN", "zh_HK", "ja_JP", "ko_KR", "de_DE",
                                       "ru_RU", "ar_EG", "pt_PT", "es_ES", "fr_FR", "id_ID"};
    // Indexes 0 to 11 map into the table; anything else, negative included, gives zh_CN. For
    // example 3 gives ja_JP.
    if (language < 0 || language >= static_cast<std::int64_t>(std::size(tags)))
        return QStringLiteral("zh_CN");
    return QString::fromLatin1(tags[language]);
}

// Function-local static, built on the first call and shared by every request to this server;
// product id 22.
const HttpApi::Server& HttpApi::cnServer()
{
    static const Server server{true, "22", "RfuLp4#N8QA%yXc7"};
    return server;
}

const HttpApi::Server& HttpApi::enServer()
{
    // Same for the international server, with product id 1042.
    static const Server server{false, "1042", "mTg3Rw%K!hdsuYe&"};
    return server;
}

QString HttpApi::signedUrl(const Server& server, const QString& page, const QString& query) const
{
    const QString base = server.cn ? cnUrl_ : enUrl_;
    // The pages passed in end with '?', so the result is base/page?query&s=signature; the
    // signature covers only the query text, not the page or the base.
    return QStringLiteral("%1/%2%3&s=%4")
        .arg(base, page, query, MyExtensions::URL_Sign(query, QString::fromLatin1(server.key)));
}

QString HttpApi::CN_GetSignHttpUrl(const QString& page, const QString& query) const
{
    return signedUrl(cnServer(), page, query);
}

QString HttpApi::EN_GetSignHttpUrl(const QString& page, const QString& query) const
{
    return signedUrl(enServer(), page, query);
}

void HttpApi::GetHttpURL(const QString& url, std::function<void(const UrlResponse&)> completionHandler) const
{
    UrlRequest request;
    // Parsed in StrictMode; formatQuery has already kept out characters that would need escaping.
    request.url = QUrl(url, QUrl::StrictMode);
    // outTime_ is in seconds and is clamped at zero by timeoutOf.
    request.timeout = timeoutOf(outTime_);
    UrlSession::shared().send(std::move(request), std::move(completionHandler));
}

std::optional<QString> HttpApi::formatQuery(Query pairs)
{
    QString query;
    // Keys stay in the order given, joined by '&'; only the values are checked, not the keys.
    for (const auto& [key, value] : pairs) {
        for (const QChar c : value) {
            // One unsafe character anywhere refuses the whole query, not just that pair.
            if (!isQuerySafe(c))
                return std::nullopt;
        }
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QLatin1String(key) + QLatin1Char('=') + value;
    }
    // No pairs give an empty string, not nullopt; an empty value gives "key=".
    return query;
}

QString HttpApi::refusalMessage(const QString& table)
{
    // The table's own text wins; the built-in texts are used only when it is empty.
    const QString text = Bundle::main().localizedString(QStringLiteral("invalidCharacters"), table);
    if (!text.isEmpty())
        return text;
    return table == QLatin1String("CN") ? QStringLiteral("输入的内容含有无法发送的字符，请修改后重试。")
                                        : QStringLiteral("The text contains characters that cannot be sent. Please change it and try again.");
}

void HttpApi::sendForMessage(const Server& server, const char* page, Query pairs, MessageHandler handler) const
{
    // Taken before sending, so the reply's message is in the language that was current when the
    // request was made, even if the language changes meanwhile.
    const QString table = currentTable();
    const std::optional<QString> query = formatQuery(pairs);
    if (!query) {
        const QString message = refusalMessage(table);
        // Posted through MainQueue::async rather than called in place; a null handler gets
        // nothing.
        if (handler)
            MainQueue::async([handler, message] { handler(message); });
        return;
    }
    GetHttpURL(signedUrl(server, QString::fromLatin1(page), *query), [handler, table](const UrlResponse& response) {
        if (!handler)
            return;
        const HttpApiReply reply = HttpApiReply::fromData(response.data);
        // Success gives nullopt; any other reply gives the reply's message in the captured table.
        if (reply.succeeded())
            handler(std::nullopt);
        else
            handler(reply.message(table));
    });
}

void HttpApi::sendForRaw(const Server& server, const char* page, Query pairs, RawHandler handler) const
{
    const std::optional<QString> query = formatQuery(pairs);
    if (!query) {
        const QString message = refusalMessage(currentTable());
        // The refusal comes with an empty response, so callers tell it apart by the non-empty
        // message.
        if (handler)
            MainQueue::async([handler, message] { handler(UrlResponse{}, message); });
        return;
    }
    GetHttpURL(signedUrl(server, QString::fromLatin1(page), *query), [handler](const UrlResponse& response) {
        // A sent request always comes with an empty message, whatever the response holds.
        if (handler)
            handler(response, QString());
    });
}

void HttpApi::registerAt(const Server& server, const QString& userName, const QString& password,
                         std::int32_t reg_type, const QString& verify, MessageHandler handler) const
{
    // Keys are listed in alphabetical order; formatQuery keeps that order, so the signed text
    // follows it.
    sendForMessage(server, "register.php?",
                   {{"adid", QStringLiteral("0")},
                    {"lc", LC()},
                    {"partner_id", partner_},
                    {"password", password},
                    {"product_id", QString::fromLatin1(server.productId)},
                    {"reg_type", QString::number(reg_type)},
                    {"uid", uuid_},
                    {"username", userName},
                    {"verify", verify},
                    {"version", QString::number(nAppVersion_)}},
                   std::move(handler));
}

void HttpApi::CN_Register(const QString& userName, const QString& password, std::int32_t reg_type,
                          const QString& verify, MessageHandler handler) const
{
    registerAt(cnServer(), userName, password, reg_type, verify, std::move(handler));
}

void HttpApi::EN_Register(const QString& userName, const QString& password, std::int32_t reg_type,
                          const QString& verify, MessageHandler handler) const
{
    registerAt(enServer(), userName, password, reg_type, verify, std::move(handler));
}

void HttpApi::getUserInfoAt(const Server& server, const QString& userName, const QString& password,
                            RawHandler handler) const
{
    // version here is the fixed value 2, not the app's version number.
    sendForRaw(server, "getuserinfo.php?",
               {{"password", password},
                {"product_id", QString::fromLatin1(server.productId)},
                {"uid", uuid_},
                {"username", userName},
                {"version", QStringLiteral("2")}},
               std::move(handler));
}

// The third argument is not used.
void HttpApi::CN_GetUserInfo(const QString& userName, const QString& password, std::int32_t, RawHandler handler) const
{
    getUserInfoAt(cnServer(), userName, password, std::move(handler));
}

void HttpApi::EN_GetUserInfo(const QString& userName, const QString& password, std::int32_t, RawHandler handler) const
{
    getUserInfoAt(enServer(), userName, password, std::move(handler));
}

void HttpApi::sendCodeAt(const Server& server, const QString& userName, const QString& phone, const QString& email,
                         std::int32_t type, MessageHandler handler) const
{
    // By mobile only when a phone number is given and no e-mail; with both given, 0 is sent.
    const bool byMobile = !phone.isEmpty() && email.isEmpty();
    sendForMessage(server, "sendcaptcha.php?",
                   {{"by_mobile", QString::number(byMobile ? 1 : 0)},
                    {"email", email},
                    {"lc", LC()},
                    {"mobile", phone},
                    {"product_id", QString::fromLatin1(server.productId)},
                    {"type", QString::number(type)},
                    {"username", userName},
                    {"version", QString::number(nAppVersion_)}},
                   std::move(handler));
}

void HttpApi::CN_SendCode(const QString& userName, const QString& phone, const QString& email, std::int32_t type,
                          MessageHandler handler) const
{
    sendCodeAt(cnServer(), userName, phone, email, type, std::move(handler));
}

void HttpApi::EN_SendCode(const QString& userName, const QString& phone, const QString& email, std::int32_t type,
                          MessageHandler handler) const
{
    sendCodeAt(enServer(), userName, phone, email, type, std::move(handler));
}

void HttpApi::EN_CheckUserName(const QString& userName, CheckHandler handler) const
{
    // The raw reply is parsed in the handler below to read isExist, email and mobile.
    sendForRaw(enServer(), "checkusername.php?",
               {{"lc", LC()},
                {"product_id", QString::fromLatin1(enServer().productId)},
                {"username", userName},
                {"version", QString::number(nAppVersion_)}},
               [handler](const UrlResponse& response, const QString&) {
                   if (!handler)
                       return;
                   const HttpApiReply reply = HttpApiReply::fromData(response.data);
                   // A reply that does not succeed reports the name as absent, with empty e-mail
                   // and mobile.
                   if (reply.succeeded())
                       handler(reply.flag("isExist"), reply.text("email"), reply.text("mobile"));
                   else
                       handler(false, QString(), QString());
               });
}

void HttpApi::EN_Modify(const QString& userName, const QString& phone, const QString& email, const QString& oldPass,
                        const QString& newPass, const QString& verify, MessageHandler handler) const
{
    // by_pass is 1 when no verification code is given and 0 when one is.
    sendForMessage(enServer(), "modify.php?",
                   {{"by_pass", QString::number(verify.isEmpty() ? 1 : 0)},
                    {"email", email},
                    {"lc", LC()},
                    {"mobile", phone},
                    {"newpass", newPass},
                    {"password", oldPass},
                    {"product_id", QString::fromLatin1(enServer().productId)},
                    {"username", userName},
                    {"verify", verify},
                    {"version", QString::number(nAppVersion_)}},
                   std::move(handler));
}

QString HttpApi::QQLoginUrl() const
{
    // value_or turns a refused query into an empty one, which is still signed below.
    const QString query = formatQuery({{"lc", LC()},
                                       {"n", QStringLiteral("1")},
                                       {"product_id", QString::fromLatin1(cnServer().productId)},
                                       {"version", QString::number(nAppVersion_)}})
                              .value_or(QString());
    // The page path carries its own '?' and is signed against the Chinese server.
    return signedUrl(cnServer(), QStringLiteral("login_authorized/qq/login.php?"), query);
}

QString HttpApi::UrlErrInfo(const QString& code)
{
    // Fixed messages for the server's error codes, in Chinese only.
    static const std::pair<const char*, const char*> table[] = {
        {"SignErr", "参数签名错误！"},
        {"InvalidName", "无效用户名，请联系在线客服"},
        {"InvalidPass", "无效密码，请联系在线客服"},
        {"MobileIsExist", "手机号已存在."},
        {"InvalidUID", "UID是无效的！"},
        {"UserIsExist", "很抱歉，此用户名已存在，请修改用户名。"},
        {"UserNotExist", "该用户名不存在！"},
        {"InvalidMobile", "很抱歉，您的行动电话号码是无效的，请重新输入！"},
        {"SMSSendFrequent30s", "您的短信验证请求发送太过频繁，已经被限制在30秒内无法再次提交，如果有紧急事务请联系客服人员。"},
        {"SMSSendFrequent5m", "您的短信验证请求发送太过频繁，已经被限制在5分钟内无法再次提交，如果有紧急事务请联系客服人员。"},
        {"SMSSendFrequent24h", "您的短信验证请求发送太过频繁，已经被限制在24小时内无法再次提交，如果有紧急事务请联系客服人员。"},
        {"SMSSendFrequent1h", "您的短信验证请求发送太过频繁，已经被限制在1小时内无法再次提交，如果有紧急事务请联系客服人员。"},
        {"SMSSendBlacklist", "您的行动电话号码因故被列为禁止名单，请联系客服人员。"},
        {"SMSSendBusy", "系统繁忙，请稍后重试。"},
    };
    // Exact, case-sensitive match on the code; no match gives the fixed fallback message.
    for (const auto& [key, message] : table) {
        if (code == QLatin1String(key))
            return QString::fromUtf8(message);
    }
    return QStringLiteral("未知错误");
}
