/*
 * Checks that WebLoginDelegate calls only the delegate set last, and that it skips a QObject
 * delegate once that delegate has been deleted.
 */
#include "user/web/WebLoginDelegate.h"

#include "user/NSWebViewLoginWindowDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <vector>

namespace {

// This delegate is not a QObject, so WebLoginDelegate can guard it only by its raw pointer.
struct Plain : NSWebViewLoginWindowDelegate {
    std::vector<QString> received;
    void urlLoginInfo(const QString& text, std::uint64_t) override { received.push_back(text); }
};

// This delegate is a QObject, so WebLoginDelegate tracks it and notices when it is deleted.
struct Window : QObject, NSWebViewLoginWindowDelegate {
    std::vector<QString>* received = nullptr;
    void urlLoginInfo(const QString& text, std::uint64_t) override { received->push_back(text); }
};

TEST(WebLoginDelegate, HandsOverToTheLastSetDelegateWhileItLives)
{
    WebLoginDelegate<NSWebViewLoginWindowDelegate> delegate;
    delegate.urlLoginInfo(QStringLiteral("nobody"), 2); // none set: nothing happens

    Plain plain;
    delegate.set(&plain);
    delegate.urlLoginInfo(QStringLiteral("a"), 2);
    EXPECT_EQ(plain.received, std::vector<QString>{QStringLiteral("a")});

    std::vector<QString> received;
    auto window = std::make_unique<Window>();
    window->received = &received;
    delegate.set(window.get());
    delegate.urlLoginInfo(QStringLiteral("b"), 3);
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("b")});
    // Setting a new delegate replaces the old one: "b" reached only the window, so plain still
    // holds just "a".
    EXPECT_EQ(plain.received.size(), 1u) << "the earlier delegate is let go";

    // A window deleted while its web log-in ran is never called.
    window.release()->deleteLater();
    // Runs the deferred delete at once, without an event loop, so the window is gone before the
    // next hand-over; received outlives the window, so its count can still be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delegate.urlLoginInfo(QStringLiteral("c"), 3);
    EXPECT_EQ(received.size(), 1u);
}

} // namespace
