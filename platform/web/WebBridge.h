#pragma once

#include <QObject>
#include <QString>

// The one object the page's bridge script talks to (from a script world of
// its own, out of the page's reach).
class WebBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void jsToNative(const QString& text) { emit received(text); }

    // The scripts that give the page window.external.jsToNative: one for
    // the page's own world, one for the bridge's world.
    static QString pageScript();
    static QString bridgeScript();

signals:
    void received(const QString& text);
};
