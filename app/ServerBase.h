#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class HttpApi;

// Points the whole application at other servers (a test or staging host):
// the environment variable PHOTOVEER_SERVER_BASE, e.g. "http://127.0.0.1:8080",
// replaces scheme, host and port of every server address the application
// talks to (account servers, analytics hosts, update document) and keeps
// their paths. The narrower variables of the analytics client and the update
// check still win for their own address when they are set.
class ServerBase {
public:
    static constexpr char kVariable[] = "PHOTOVEER_SERVER_BASE";

    // The base from the environment; none when unset or not an http(s)
    // address with a host.
    static std::optional<QUrl> fromEnvironment();
    static std::optional<QUrl> parse(const QString& text);

    // The address with the base's scheme, host and port.
    static QString rebase(const QString& address, const QUrl& base);
    // "host" or "host:port": the form the analytics client takes.
    static QString authority(const QUrl& base);

    // The analytics host for a language code, the base's when one is set.
    static QString analyticsHost(int languageCode);
    // The address rebased when the environment sets a base, else unchanged.
    static QString rebasedFromEnvironment(const QString& address);
    // Aims the account API at the base.
    static void apply(const QUrl& base, HttpApi& api);
};
