/*
 * Builds and sends statistics reports. Each report action sets actionType_ and builds a JSON
 * object from the values given through the Set methods. sendReport writes that object as styled
 * JSON, encrypts it with AesEncryptBuffer, Base64-encodes the cipher and posts it to a page on
 * domainName_. A synchronous send is judged by judgeSynchronousReply, and an asynchronous send by
 * a completion that logs through a copy of the sink. Event records build up through AddLog until
 * EventAction sends and clears them. shareInstance serves one process-wide object unless
 * replaceShareInstance has set another.
 */
#include "user/UserActionAnalysis.h"

#include "platform/Paths.h"
#include "user/ServerText.h"
#include "user/TextValue.h"
#include "user/crypto/AesBuffer.h"
#include "user/crypto/Base64.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <json/json.h>

#include <cstdio>

namespace {

// The key that EncryEncode passes to AesEncryptBuffer for every report body.
constexpr char kReportKey[] = "Qvr@Tn#517#LOMBA";
// The file name and multipart boundary that DumpFileAction uses for its upload.
constexpr char kUploadFileName[] = "12312asdasd.tmp";
constexpr char kUploadBoundary[] = "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-";

// Stored in actionType_ for event, error and feedback reports; ProductAction stores its own typeId
// instead.
constexpr std::int32_t kEventType = 5;
constexpr std::int32_t kErrorType = 6;
constexpr std::int32_t kFeedbackType = 8;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString replyText(const QByteArray& body)
{
    return QString::fromUtf8(body);
}

QString logText(const char* text)
{
    return QString::fromUtf8(text);
}

std::string styledJson(const Json::Value& root)
{
    Json::StyledWriter writer;
    return writer.write(root);
}

// The default sink writes each text as one UTF-8 line to standard error and flushes it, so the
// line shows up at once.
UserActionAnalysis::LogSink standardErrorSink()
{
    return [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
    };
}

// Any malformed UTF-8 yields nullopt instead of replacement characters.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless, so a sequence cut off at the end of the bytes counts as an error rather than
    // waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The log grows without bound and a report holds it several times over
// (JSON, cipher, Base64), so only its newest part is read; a cut inside a
// character drops that character's remaining bytes.
QByteArray newestLogBytes(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {}; // a pipe in its place would block the open
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 limit = UserActionAnalysis::kMaxUploadedLogBytes;
    // For a file of limit+10 bytes, the read starts at byte 10 and takes limit bytes.
    const bool cut = file.size() > limit;
    if (cut && !file.seek(file.size() - limit))
        return {};
    QByteArray bytes = file.read(limit);
    if (cut) {
        qsizetype continuation = 0;
        // A UTF-8 character has at most three continuation bytes (10xxxxxx) after its lead byte,
        // so at most three are dropped from the front.
        while (continuation < 3 && continuation < bytes.size()
               && (static_cast<unsigned char>(bytes[continuation]) & 0xC0) == 0x80)
            ++continuation;
        bytes.remove(0, continuation);
    }
    return bytes;
}

// Null until replaceShareInstance sets it; held in a function-local static.
UserActionAnalysis*& replacement()
{
    static UserActionAnalysis* instance = nullptr;
    return instance;
}

} // namespace

// The three log texts of one kind of report.
struct UserActionAnalysis::ReportTexts {
    QString unknownError;
    QString synchronousError;  // "%1" is the reply body
    QString asynchronousError; // likewise
};

UserActionAnalysis::UserActionAnalysis()
    : logSink_(standardErrorSink())
{
}

UserActionAnalysis::~UserActionAnalysis() = default;

// Returns the replacement if one is set, and otherwise a lazily built process-wide instance. The
// replacement is held only as a raw pointer and is never deleted here.
UserActionAnalysis& UserActionAnalysis::shareInstance()
{
    if (UserActionAnalysis* other = replacement())
        return *other;
    static UserActionAnalysis instance;
    return instance;
}

void UserActionAnalysis::replaceShareInstance(UserActionAnalysis* other)
{
    replacement() = other;
}

void UserActionAnalysis::SetDomainName(const QString& domainName) { domainName_ = domainName; }
void UserActionAnalysis::SetAppId(std::int32_t appId) { appId_ = appId; }
void UserActionAnalysis::SetOSBit(std::int32_t osBit) { osBit_ = osBit; }
void UserActionAnalysis::SetChannelCode(const QString& channelCode) { channelCode_ = channelCode; }
void UserActionAnalysis::SetVersion(const QString& version) { version_ = version; }
void UserActionAnalysis::SetMachineCode(const QString& machineCode) { machineCode_ = machineCode; }
void UserActionAnalysis::SetOS(const QString& os) { os_ = os; }
void UserActionAnalysis::SetUserName(const QString& userName) { userName_ = userName; }

// An empty sink restores the standard-error sink, so logSink_ is never empty and log can call it
// without a check.
void UserActionAnalysis::setLogSink(LogSink sink)
{
    logSink_ = sink ? std::move(sink) : standardErrorSink();
}

void UserActionAnalysis::log(const QString& text) const
{
    logSink_(text);
}

void UserActionAnalysis::RequestEvent(std::int32_t)
{
}

// ProductAction's body: product and machine details with the type id, but no user name.
Json::Value UserActionAnalysis::productJson(std::int32_t typeId) const
{
    Json::Value root;
    root["AppId"] = Json::Value(appId_);
    root["OsBit"] = Json::Value(osBit_);
    root["TypeId"] = Json::Value(typeId);
    root["ChannelCode"] = utf8(channelCode_);
    root["Version"] = utf8(version_);
    root["MachineCode"] = utf8(machineCode_);
    root["Os"] = utf8(os_);
    return root;
}

Json::Value UserActionAnalysis::eventJson(const std::vector<CUserActionLog>& logs) const
{
    Json::Value root;
    Json::Value list;
    for (const CUserActionLog& record : logs) {
        Json::Value item;
        item["Code"] = record.Code;
        item["Value"] = record.Value;
        // Times and Mode are written as unsigned JSON values.
        item["Times"] = Json::Value(Json::UInt{record.Times});
        item["Mode"] = Json::Value(Json::UInt{record.Mode});
        list.append(item);
    }
    root["Logs"] = list;
    root["AppId"] = Json::Value(appId_);
    root["OsBit"] = Json::Value(osBit_);
    root["Version"] = utf8(version_);
    root["Username"] = utf8(userName_);
    root["MachineCode"] = utf8(machineCode_);
    return root;
}

Json::Value UserActionAnalysis::errorJson(const QString& content) const
{
    Json::Value root;
    root["AppId"] = Json::Value(appId_);
    root["Version"] = utf8(version_);
    root["Os"] = utf8(os_);
    root["OsBit"] = Json::Value(osBit_);
    root["Content"] = utf8(content);
    return root;
}

Json::Value UserActionAnalysis::feedbackJson(const std::optional<QString>& content,
                                             const std::optional<QString>& contact) const
{
    Json::Value root;
    root["AppId"] = Json::Value(appId_);
    root["Version"] = utf8(version_);
    // An absent content or contact leaves its key out, whereas an empty text writes "".
    if (content)
        root["Content"] = utf8(*content);
    if (contact)
        root["Contact"] = utf8(*contact);
    return root;
}

// If encryption fails, this returns an empty array, and reportRequest then uses that empty array
// as the body.
QByteArray UserActionAnalysis::EncryEncode(const QByteArray& json) const
{
    std::vector<std::uint8_t> cipher;
    if (AesEncryptBuffer(reinterpret_cast<const std::uint8_t*>(json.constData()), static_cast<std::size_t>(json.size()),
                         cipher, reinterpret_cast<const std::uint8_t*>(kReportKey))
        != 0)
        return {};
    return QByteArray::fromStdString(Base64Encode(cipher.data(), cipher.size()));
}

UrlRequest UserActionAnalysis::reportRequest(const char* page, const Json::Value& root) const
{
    UrlRequest request;
    // TolerantMode accepts whatever text domainName_ holds when the URL is built.
    request.url = QUrl(QStringLiteral("http://%1/%2").arg(domainName_, QString::fromLatin1(page)), QUrl::TolerantMode);
    request.method = "POST";
    request.body = EncryEncode(QByteArray::fromStdString(styledJson(root)));
    // The length is that of the Base64 body actually sent.
    request.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(request.body.size())));
    // What the platform's connection adds by itself to a POST without a type.
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    return request;
}

bool UserActionAnalysis::judgeSynchronousReply(const UrlResponse& response, const ReportTexts& texts)
{
    if (!response.data) {
        log(texts.unknownError);
        return false;
    }
    const QString body = replyText(*response.data);
    // The reply is read as a number, so a non-numeric body reads as 0 and fails. The body is
    // passed through forLog so it stays on one capped log line.
    if (TextValue::intValue(body) < 1) {
        log(texts.synchronousError.arg(ServerText::forLog(body)));
        return false;
    }
    RequestEvent(actionType_);
    return true;
}

bool UserActionAnalysis::sendReport(const char* page, const Json::Value& root, const ReportTexts& texts,
                                    bool synchronous)
{
    UrlRequest request = reportRequest(page, root);
    if (synchronous) {
        // Only the synchronous path uses synchronousTimeout_; the asynchronous one uses
        // kAsynchronousTimeout.
        request.timeout = synchronousTimeout_;
        return judgeSynchronousReply(UrlSession::shared().sendSynchronous(std::move(request)), texts);
    }
    // The completion may outlive this object: it keeps copies of what it needs.
    UrlSession::shared().postAsynchronous(
        request.url, request.body, request.headers, kAsynchronousTimeout,
        [sink = logSink_, texts](const UrlResponse& response) {
            // No data is logged as an unknown error; a reply that reads as 0 or less is logged
            // with its body.
            if (!response.data)
                sink(texts.unknownError);
            else if (TextValue::intValue(replyText(*response.data)) <= 0)
                sink(texts.asynchronousError.arg(ServerText::forLog(replyText(*response.data))));
        });
    // An asynchronous send returns true at once, before any reply, so the result says nothing
    // about the outcome.
    return true;
}

bool UserActionAnalysis::ProductAction(std::int32_t typeId, bool synchronous)
{
    // Built once on first use and shared by every later call.
    static const ReportTexts texts{logText("【日志】[ProductAction]ProductAction - unknownError"),
                                   logText("【日志】[ProductAction]ProductAction - Error:%1"),
                                   logText("【日志】[ProductAction] ProductAction - Error:%1")};
    actionType_ = typeId;
    return sendReport("action.ashx", productJson(typeId), texts, synchronous);
}

bool UserActionAnalysis::EventAction(bool synchronous)
{
    static const ReportTexts texts{logText("【日志】[EventAction]ProductAction - unknownError"),
                                   logText("【日志】[EventAction]ProductAction - Error:%1"),
                                   logText("【日志】[EventAction]ProductAction - Error:%1")};
    // With no records, nothing is sent and the result is false.
    if (logs_.empty())
        return false;
    actionType_ = kEventType;
    const Json::Value root = eventJson(logs_);
    // The records are cleared before the send, so a failed send does not keep them for a later
    // EventAction.
    ClearLogs(); // the records go whatever the outcome
    return sendReport("event.ashx", root, texts, synchronous);
}

bool UserActionAnalysis::ErrorAction(const QString& content, bool synchronous)
{
    static const ReportTexts texts{logText("【日志】[ErrorAction]ProductAction - unknownError"),
                                   logText("【日志】[ErrorAction]ProductAction - Error:%1"),
                                   logText("【日志】[ErrorAction]ProductAction - Error:%1")};
    actionType_ = kErrorType;
    return sendReport("error.ashx", errorJson(content), texts, synchronous);
}

bool UserActionAnalysis::Feedback(const std::optional<QString>& content, const std::optional<QString>& contact)
{
    static const ReportTexts texts{logText("【日志】[Feedback]ProductAction - unknownError"),
                                   logText("【日志】[Feedback]ProductAction - Error:%1"),
                                   logText("【日志】[Feedback]ProductAction - Error:%1")};
    actionType_ = kFeedbackType;
    // Feedback is always sent synchronously, so its result reflects the server's reply.
    return sendReport("suggest.ashx", feedbackJson(content, contact), texts, true);
}

void UserActionAnalysis::AddLog(const QString& code, std::uint32_t times, bool hasValue, const QString& value)
{
    CUserActionLog record;
    record.Code = utf8(code);
    if (hasValue)
        record.Value = utf8(value);
    record.Times = times;
    // Mode records whether Value was filled; without a value, Value keeps its default.
    record.Mode = hasValue ? CUserActionLog::kWithValue : CUserActionLog::kWithoutValue;
    logs_.push_back(std::move(record));
}

void UserActionAnalysis::ClearLogs()
{
    logs_.clear();
}

bool UserActionAnalysis::UploadLogAction()
{
    // The log is read from Kelvor-Mac/Corvel.log under the application support folder.
    const QString path = QDir(QStringLiteral("%1/Kelvor-Mac").arg(Paths::applicationSupport()))
                             .filePath(QStringLiteral("Corvel.log"));
    const QByteArray bytes = newestLogBytes(path);
    if (bytes.isEmpty())
        return false;
    // Bytes that are not valid UTF-8 are sent as empty content. The send is asynchronous, so the
    // result is true whatever the reply.
    ErrorAction(strictUtf8(bytes).value_or(QString()), false);
    return true;
}

UrlRequest UserActionAnalysis::requestWithURl(const QUrl& url, const QString& fileName, const QString& localFilePath,
                                              const QString& boundary) const
{
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = kUploadTimeout;
    QByteArray body;
    // The body is a single multipart part: the boundary, the headers, a blank line, the raw file
    // bytes, then the closing boundary.
    body += QStringLiteral("\r\n--%1\r\n").arg(boundary).toUtf8();
    body += QStringLiteral("Content-Disposition: form-data; name=\"File\"; filename=\"%1\"\r\n").arg(fileName).toUtf8();
    body += QByteArrayLiteral("Content-Type:text/plain \r\n");
    body += QByteArrayLiteral("Content-Transfer-Encoding: binary\r\n\r\n");
    QFile file(localFilePath);
    // A file that cannot be opened leaves the part empty, and the request is still built.
    if (file.open(QIODevice::ReadOnly))
        body += file.readAll();
    body += QStringLiteral("\r\n--%1--\r\n").arg(boundary).toUtf8();
    request.body = body;
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QStringLiteral("multipart/form-data; boundary=%1").arg(boundary).toUtf8()));
    return request;
}

bool UserActionAnalysis::DumpFileAction(const QString& path)
{
    // The query carries the app id, the version and the OS, with b fixed at 64.
    const QString address = QStringLiteral("http://%1/%2?aid=%3&v=%4&os=%5&b=64")
                                .arg(domainName_, QStringLiteral("errorfile.ashx"), QString::number(appId_), version_, os_);
    UrlRequest request = requestWithURl(QUrl(address, QUrl::TolerantMode), QString::fromLatin1(kUploadFileName), path,
                                        QString::fromLatin1(kUploadBoundary));
    // The reply is ignored, so the result is always true.
    UrlSession::shared().send(std::move(request), [](const UrlResponse&) {});
    return true;
}
