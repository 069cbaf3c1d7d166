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
#include <optional>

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
    // Qt would send the request to a redirect's address itself, without a
    // single-use body; the session follows redirects with requests of its own.
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        result.setRawHeader(name, value);
    return result;
}

// A request body that can be read once and never rewound. Qt sends a request
// again when the server drops the connection without answering; no request
// may reach a server twice (a report would be counted twice, a GET to the
// account server registers a user or sends an SMS code), and a body that
// cannot be rewound turns that second send into an error.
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

// Every method goes out with a single-use body, an empty one included. Qt
// buffers a body (and so can rewind it) unless its length is given, so the
// length header is set even for a GET without a body.
QNetworkReply* sendOnce(QNetworkAccessManager* manager, const UrlRequest& request)
{
    QNetworkRequest networkRequest = ::networkRequest(request);
    auto* body = new SingleUseBody(request.body);
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    QNetworkReply* reply = manager->sendCustomRequest(networkRequest, request.method, body);
    body->setParent(reply);
    return reply;
}

constexpr int kMaxRedirects = 50;  // as many as Qt follows

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isBodyHeader(const QPair<QByteArray, QByteArray>& header)
{
    const QByteArray name = header.first.toLower();
    return name == "content-type" || name == "content-length";
}

// The request a redirect answer asks for, when it is to be followed: 307 and
// 308 keep method and body, the others go on as a GET without a body; never
// from https down to plain http.
std::optional<UrlRequest> redirectOf(const UrlRequest& request, const QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!isRedirect(status) || !target.isValid())
        return std::nullopt;
    UrlRequest next = request;
    next.url = request.url.resolved(target);
    const QString scheme = next.url.scheme();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (request.url.scheme() == QLatin1String("https") && scheme == QLatin1String("http")))
        return std::nullopt;
    if (status != 307 && status != 308 && request.method != "HEAD") {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf(isBodyHeader);
    }
    return next;
}

// Runs on the session's thread. A redirect's request gets what is left of
// the time-out.
void startRequest(QNetworkAccessManager* manager, const UrlRequest& request,
                  const UrlSession::Completion& completion, int redirectsLeft = kMaxRedirects)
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
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [manager, request, reply, abortReason, completion, redirectsLeft, started] {
        reply->deleteLater();
        std::optional<UrlRequest> next;
        if (abortReason->isEmpty() && redirectsLeft > 0)
            next = redirectOf(request, reply);
        if (!next) {
            completion(responseOf(reply, *abortReason));
            return;
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        next->timeout = request.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
        if (next->timeout <= std::chrono::milliseconds(0)) {
            completion(failure(QStringLiteral("The request timed out.")));
            return;
        }
        startRequest(manager, *next, completion, redirectsLeft - 1);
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
