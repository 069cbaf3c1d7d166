#pragma once

#include "platform/UrlSession.h"
#include "user/CUserActionLog.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Json {
class Value;
}

// Reports product events to the analytics server: every report but the file
// upload is a JSON object, AES-128 encrypted, Base64 encoded and posted.
class UserActionAnalysis {
public:
    using LogSink = std::function<void(const QString&)>;

    // A launch without network must stay quick: synchronous reports wait at most this long.
    static constexpr std::chrono::milliseconds kDefaultSynchronousTimeout{std::chrono::seconds(3)};
    static constexpr std::chrono::milliseconds kAsynchronousTimeout{std::chrono::seconds(60)};
    static constexpr std::chrono::milliseconds kUploadTimeout{std::chrono::seconds(15)};
    // UploadLogAction sends at most the newest this many bytes of the log.
    static constexpr qint64 kMaxUploadedLogBytes = 1024 * 1024;

    UserActionAnalysis();
    virtual ~UserActionAnalysis();
    UserActionAnalysis(const UserActionAnalysis&) = delete;
    UserActionAnalysis& operator=(const UserActionAnalysis&) = delete;

    static UserActionAnalysis& shareInstance();
    // Tests put their own instance in place; nullptr restores the process-wide one.
    static void replaceShareInstance(UserActionAnalysis* replacement);

    void SetDomainName(const QString& domainName);
    void SetAppId(std::int32_t appId);
    void SetOSBit(std::int32_t osBit);
    void SetChannelCode(const QString& channelCode);
    void SetVersion(const QString& version);
    void SetMachineCode(const QString& machineCode);
    void SetOS(const QString& os);
    void SetUserName(const QString& userName);

    const QString& domainName() const { return domainName_; }
    std::int32_t appId() const { return appId_; }
    std::int32_t osBit() const { return osBit_; }
    const QString& channelCode() const { return channelCode_; }
    const QString& version() const { return version_; }
    const QString& machineCode() const { return machineCode_; }
    const QString& os() const { return os_; }
    const QString& userName() const { return userName_; }
    std::int32_t actionType() const { return actionType_; }
    const std::vector<CUserActionLog>& logs() const { return logs_; }

    // With `synchronous` true the caller waits for the server's verdict (true
    // only when the reply's integer value is 1 or more); with false the report
    // goes out in the background and the call returns true at once.
    bool ProductAction(std::int32_t typeId, bool synchronous);
    bool EventAction(bool synchronous);
    bool ErrorAction(const QString& content, bool synchronous);
    // Always synchronous; an absent content or contact leaves its member out.
    bool Feedback(const std::optional<QString>& content, const std::optional<QString>& contact);

    // Sends the application's old log file as an error report in the background.
    bool UploadLogAction();
    // Uploads a local file as multipart form data; the reply is not used.
    bool DumpFileAction(const QString& path);

    void AddLog(const QString& code, std::uint32_t times, bool hasValue, const QString& value);
    void ClearLogs();

    // AES-128 ECB PKCS#7 under the report key, then Base64; empty on failure.
    QByteArray EncryEncode(const QByteArray& json) const;

    UrlRequest requestWithURl(const QUrl& url, const QString& fileName, const QString& localFilePath,
                              const QString& boundary) const;

    // Called after a synchronous report was accepted.
    virtual void RequestEvent(std::int32_t actionType);

    void setSynchronousTimeout(std::chrono::milliseconds timeout) { synchronousTimeout_ = timeout; }
    // Where the log texts go; by default the application log (standard error).
    void setLogSink(LogSink sink);

private:
    struct ReportTexts;

    Json::Value productJson(std::int32_t typeId) const;
    Json::Value eventJson(const std::vector<CUserActionLog>& logs) const;
    Json::Value errorJson(const QString& content) const;
    Json::Value feedbackJson(const std::optional<QString>& content, const std::optional<QString>& contact) const;

    UrlRequest reportRequest(const char* page, const Json::Value& root) const;
    bool sendReport(const char* page, const Json::Value& root, const ReportTexts& texts, bool synchronous);
    bool judgeSynchronousReply(const UrlResponse& response, const ReportTexts& texts);
    void log(const QString& text) const;

    QString domainName_;
    std::int32_t appId_ = 0;
    std::int32_t osBit_ = 0;
    QString channelCode_;
    QString version_;
    QString machineCode_;
    QString os_;
    QString userName_;
    std::int32_t actionType_ = 0;
    std::vector<CUserActionLog> logs_;
    std::chrono::milliseconds synchronousTimeout_ = kDefaultSynchronousTimeout;
    LogSink logSink_;
};
