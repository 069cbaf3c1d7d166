#include "platform/UrlSession.h"

#include "platform/MainQueue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>

class UrlSession::Worker : public QThread {
public:
    QNetworkAccessManager* startManager()
    {
        start();
        return ready_.get_future().get();
    }

protected:
    void run() override
    {
        QNetworkAccessManager manager;
        ready_.set_value(&manager);
        exec();
    }

private:
    std::promise<QNetworkAccessManager*> ready_;
};

namespace {

std::unique_ptr<UrlSession>& sharedSlot()
{
    static std::unique_ptr<UrlSession> slot;
    return slot;
}

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

UrlResponse failure(const QString& text)
{
    UrlResponse response;
    response.errorText = text;
    return response;
}

// `abortReason` is why the session ended the request itself, empty when it did not.
UrlResponse responseOf(QNetworkReply* reply, const QString& abortReason)
{
    if (!abortReason.isEmpty())
        return failure(abortReason);
    UrlResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.statusCode = status.toInt();
        response.data = reply->readAll();
    }
    if (reply->error() != QNetworkReply::NoError)
        response.errorText = reply->errorString();
    return response;
}

QNetworkRequest networkRequest(const UrlRequest& request)
{
    QNetworkRequest result(request.url);
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    for (const auto& [name, value] : request.headers)
        result.setRawHeader(name, value);
    return result;
}

// A request body that can be read once and never rewound. Qt sends a request
// again when the server drops the connection without answering; a POST must
// reach the server at most once (a report would be counted twice), and a body
// that cannot be rewound turns that second send into an error.
class SingleUseBody : public QIODevice {
public:
    explicit SingleUseBody(const QByteArray& bytes) : bytes_(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, bytes_.size() - position_);
        std::memcpy(data, bytes_.constData() + position_, static_cast<size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

bool isIdempotent(const QByteArray& method)
{
    return method == "GET" || method == "HEAD";
}

QNetworkReply* sendOnce(QNetworkAccessManager* manager, const UrlRequest& request)
{
    QNetworkRequest networkRequest = ::networkRequest(request);
    if (isIdempotent(request.method))
        return manager->sendCustomRequest(networkRequest, request.method, request.body);
    auto* body = new SingleUseBody(request.body);
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    QNetworkReply* reply = manager->sendCustomRequest(networkRequest, request.method, body);
    body->setParent(reply);
    return reply;
}

// Runs on the session's thread.
void startRequest(QNetworkAccessManager* manager, const UrlRequest& request,
                  const UrlSession::Completion& completion)
{
    if (!request.url.isValid() || request.url.scheme().isEmpty() || request.url.host().isEmpty()) {
        completion(failure(QStringLiteral("unsupported URL")));
        return;
    }
    QNetworkReply* reply = sendOnce(manager, request);
    auto abortReason = std::make_shared<QString>();
    auto abortFor = [reply, abortReason](const QString& reason) {
        if (abortReason->isEmpty())
            *abortReason = reason;
        reply->abort();
    };
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply,
                     [abortFor] { abortFor(QStringLiteral("The request timed out.")); });
    timer->start(request.timeout);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [abortFor](qint64 received, qint64 total) {
        if (received > UrlSession::kMaxReplyBytes || total > UrlSession::kMaxReplyBytes)
            abortFor(QStringLiteral("The reply is too large."));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, abortReason, completion] {
        const UrlResponse response = responseOf(reply, *abortReason);
        reply->deleteLater();
        completion(response);
    });
}

UrlRequest postRequest(const QUrl& url, const QByteArray& body, const UrlSession::Headers& headers,
                       std::chrono::milliseconds timeout)
{
    UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    request.headers = headers;
    request.timeout = timeout;
    return request;
}

} // namespace

UrlSession::UrlSession()
    : worker_(std::make_unique<Worker>())
{
    manager_ = worker_->startManager();
}

UrlSession::~UrlSession()
{
    worker_->quit();
    worker_->wait();
}

UrlSession& UrlSession::shared()
{
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<UrlSession>();
    return *slot;
}

void UrlSession::resetShared()
{
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

void UrlSession::send(UrlRequest request, Completion completion)
{
    QNetworkAccessManager* manager = manager_;
    QMetaObject::invokeMethod(
        manager, [manager, request = std::move(request), completion = std::move(completion)] {
            startRequest(manager, request, completion);
        },
        Qt::QueuedConnection);
}

void UrlSession::get(const QUrl& url, std::chrono::milliseconds timeout, Completion completion)
{
    UrlRequest request;
    request.url = url;
    request.timeout = timeout;
    send(std::move(request), std::move(completion));
}

UrlResponse UrlSession::sendSynchronous(UrlRequest request)
{
    if (QThread::currentThread() == worker_.get())
        return failure(QStringLiteral("synchronous request on the session's own thread"));
    auto result = std::make_shared<std::promise<UrlResponse>>();
    std::future<UrlResponse> future = result->get_future();
    send(std::move(request), [result](const UrlResponse& response) { result->set_value(response); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return failure(QStringLiteral("the session was closed"));  // torn down mid-request
    }
}

UrlResponse UrlSession::postSynchronous(const QUrl& url, const QByteArray& body, const Headers& headers,
                                        std::chrono::milliseconds timeout)
{
    return sendSynchronous(postRequest(url, body, headers, timeout));
}

void UrlSession::postAsynchronous(const QUrl& url, const QByteArray& body, const Headers& headers,
                                  std::chrono::milliseconds timeout, Completion completion)
{
    send(postRequest(url, body, headers, timeout), [completion = std::move(completion)](const UrlResponse& response) {
        MainQueue::async([completion, response] { completion(response); });
    });
}
