#include "platform/web/WebBridge.h"

#include <QFile>

namespace {

// The event that carries a text from the page's world to the bridge's.
constexpr const char* kEvent = "photoveer-jsToNative";

} // namespace

QString WebBridge::pageScript()
{
    // Kept from before the page's scripts run, so a page replacing them
    // cannot redirect the hand-over; window.external cannot be replaced.
    return QStringLiteral(R"js((function () {
    var dispatch = EventTarget.prototype.dispatchEvent;
    var Event = CustomEvent;
    var doc = document;
    var external = Object.freeze({
        jsToNative: function (text) {
            dispatch.call(doc, new Event('%1', {detail: text === undefined ? '' : String(text)}));
        }
    });
    Object.defineProperty(window, 'external', {value: external, writable: false, configurable: false});
})();)js")
        .arg(QLatin1String(kEvent));
}

QString WebBridge::bridgeScript()
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channel.open(QIODevice::ReadOnly);
    // Texts handed over before the channel is up wait for it.
    return QString::fromUtf8(channel.readAll()) + QStringLiteral(R"js(
(function () {
    var pending = [];
    var bridge = null;
    document.addEventListener('%1', function (event) {
        var text = typeof event.detail === 'string' ? event.detail : '';
        if (bridge)
            bridge.jsToNative(text);
        else
            pending.push(text);
    });
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.bridge;
        pending.forEach(function (text) { bridge.jsToNative(text); });
        pending = [];
    });
})();)js")
                                                          .arg(QLatin1String(kEvent));
}
