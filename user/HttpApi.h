#pragma once

#include "platform/UrlSession.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

// Client of the CN and EN account servers: signed GET requests whose JSON
// replies become one message text (or nothing on success) for the caller.
// Handlers run on the URL session's thread; callers hop to the GUI thread.
class HttpApi {
public:
    // Nothing on success, else the message to show.
    using MessageHandler = std::function<void(const std::optional<QString>& message)>;
    // The reply as it came; `refusal` is non-empty when nothing was sent
    // because a value cannot travel in the query.
    using RawHandler = std::function<void(const UrlResponse& response, const QString& refusal)>;
    using CheckHandler = std::function<void(bool exists, const QString& email, const QString& mobile)>;
    using Query = std::initializer_list<std::pair<const char*, QString>>;

    // Values from the session (partner, machine code) and the bundle (version).
    HttpApi();
    HttpApi(const QString& partner, const QString& uuid, const QString& shortVersion);

    static HttpApi& shareInstance();
    // Tests install an instance aimed at 127.0.0.1; nullptr drops it.
    static void replaceShareInstance(std::unique_ptr<HttpApi> api);

    // Deployment addresses: the two servers' base URLs (ending in "/v1.0")
    // and the WeChat log-in page.
    static QString defaultCN_UrlHTTP();
    static QString defaultEN_UrlHTTP();
    static QString defaultWXLoginUrl();
    // The social log-in page of the English interface (Facebook, Twitter, Google).
    static QString defaultSocialLoginUrl();

    QString CN_UrlHTTP() const { return cnUrl_; }
    void setCN_UrlHTTP(const QString& url) { cnUrl_ = url; }
    QString EN_UrlHTTP() const { return enUrl_; }
    void setEN_UrlHTTP(const QString& url) { enUrl_ = url; }
    void setWXLoginUrl(const QString& url) { wxLoginUrl_ = url; }
    void setSocialLoginUrl(const QString& url) { socialLoginUrl_ = url; }
    QString Partner() const { return partner_; }
    QString UUID() const { return uuid_; }
    // Seconds an account request may take; the update check waits as long.
    static constexpr std::int64_t kDefaultOutTime = 10;

    std::int64_t OutTime() const { return outTime_; }
    void setOutTime(std::int64_t seconds) { outTime_ = seconds; }
    std::int32_t nAppVersion() const { return nAppVersion_; }
    // "1.2.3" gives 123: the dots dropped, the rest read as a decimal number.
    static std::int32_t versionNumber(const QString& shortVersion);

    QString LC() const;
    static QString LC(std::int64_t language);

    QString CN_GetSignHttpUrl(const QString& page, const QString& query) const;
    QString EN_GetSignHttpUrl(const QString& page, const QString& query) const;
    void GetHttpURL(const QString& url, std::function<void(const UrlResponse&)> completionHandler) const;

    void CN_Register(const QString& userName, const QString& password, std::int32_t reg_type,
                     const QString& verify, MessageHandler handler) const;
    void EN_Register(const QString& userName, const QString& password, std::int32_t reg_type,
                     const QString& verify, MessageHandler handler) const;
    void CN_GetUserInfo(const QString& userName, const QString& password, std::int32_t reg_type,
                        RawHandler handler) const;
    void EN_GetUserInfo(const QString& userName, const QString& password, std::int32_t reg_type,
                        RawHandler handler) const;
    void CN_SendCode(const QString& userName, const QString& phone, const QString& email, std::int32_t type,
                     MessageHandler handler) const;
    void EN_SendCode(const QString& userName, const QString& phone, const QString& email, std::int32_t type,
                     MessageHandler handler) const;
    void EN_CheckUserName(const QString& userName, CheckHandler handler) const;
    void EN_Modify(const QString& userName, const QString& phone, const QString& email, const QString& oldPass,
                   const QString& newPass, const QString& verify, MessageHandler handler) const;

    QString QQLoginUrl() const;
    QString WXLoginUrl() const { return wxLoginUrl_; }
    // Facebook's page over https, Twitter's and Google's over http (an
    // address already on http stays so).
    QString SocialLoginUrl(std::int64_t platform) const;

    static QString UrlErrInfo(const QString& code);

    // The query text of the pairs in the given order; nothing when a value
    // holds a character that would change the query's meaning or is not
    // plain ASCII (such values are refused, never escaped, so the signature
    // keeps covering exactly what the server reads).
    static std::optional<QString> formatQuery(Query pairs);
    static QString refusalMessage(const QString& table);

private:
    struct Server;
    static const Server& cnServer();
    static const Server& enServer();
    QString signedUrl(const Server& server, const QString& page, const QString& query) const;
    void sendForMessage(const Server& server, const char* page, Query pairs, MessageHandler handler) const;
    void sendForRaw(const Server& server, const char* page, Query pairs, RawHandler handler) const;
    void registerAt(const Server& server, const QString& userName, const QString& password, std::int32_t reg_type,
                    const QString& verify, MessageHandler handler) const;
    void getUserInfoAt(const Server& server, const QString& userName, const QString& password,
                       RawHandler handler) const;
    void sendCodeAt(const Server& server, const QString& userName, const QString& phone, const QString& email,
                    std::int32_t type, MessageHandler handler) const;

    QString cnUrl_;
    QString enUrl_;
    QString wxLoginUrl_;
    QString socialLoginUrl_;
    QString partner_;
    QString uuid_;
    std::int64_t outTime_ = kDefaultOutTime;
    std::int32_t nAppVersion_ = 0;
};
