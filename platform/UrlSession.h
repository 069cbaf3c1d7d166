#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

struct UrlRequest {
    QUrl url;
    QByteArray method = "GET";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

struct UrlResponse {
    // Absent when no reply came: unreachable host, refused or dropped
    // connection, time-out, invalid address. An HTTP error status with a
    // body still has its data.
    std::optional<QByteArray> data;
    int statusCode = 0;
    QString errorText;
};

// HTTP client with its own network thread. Every request ends in exactly
// one completion, at the latest when its time-out runs out.
class UrlSession {
public:
    using Completion = std::function<void(const UrlResponse&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // A longer reply ends like a failed one: no document these servers send
    // comes near it, and a reply is held in memory whole.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

    UrlSession();
    ~UrlSession();
    UrlSession(const UrlSession&) = delete;
    UrlSession& operator=(const UrlSession&) = delete;

    static UrlSession& shared();
    // Tests drop the shared session (and its thread) between cases.
    static void resetShared();

    // Starts the request; the completion runs on the session's thread.
    void send(UrlRequest request, Completion completion);
    void get(const QUrl& url, std::chrono::milliseconds timeout, Completion completion);

    // Blocks the calling thread (never the session's own) until the reply or
    // the time-out; the request runs on the session's thread, so no event
    // loop is nested on the caller's.
    UrlResponse sendSynchronous(UrlRequest request);
    UrlResponse postSynchronous(const QUrl& url, const QByteArray& body, const Headers& headers,
                                std::chrono::milliseconds timeout);

    // Returns at once; the completion runs on the GUI thread.
    void postAsynchronous(const QUrl& url, const QByteArray& body, const Headers& headers,
                          std::chrono::milliseconds timeout, Completion completion);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
    QNetworkAccessManager* manager_ = nullptr;
};
