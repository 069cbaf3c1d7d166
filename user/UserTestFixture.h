/*
 * Gives each test fresh process-wide state: user defaults in a file under a temporary directory, a
 * main bundle read from that directory, and a session plus account-server client built on demand.
 * SetUp writes the resource files before any session exists. startSession then replaces the shared
 * session and client in turn. TearDown removes the shared instances before the bundle and
 * defaults. MessageProbe turns an asynchronous handler call into a value a test can wait for.
 */
#pragma once

// Shared set-up of the session and account-server tests: user defaults in a
// temporary file, a bundle of test resources, both fake account servers and
// an account-server client aimed at them.

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/UrlSession.h"
#include "testing/FakeAccountServer.h"
#include "user/HttpApi.h"
#include "user/NSUserInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace user_test {

using testing_support::FakeAccountServer;
using testing_support::HttpReply;

// A failed open ends only this helper with a fatal test failure; the calling test goes on running.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Keys and values are pasted into the XML unescaped, so they must not contain markup characters
// such as < or &.
inline QByteArray plistOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [key, value] : entries)
        xml += QByteArray("<key>") + key + "</key><string>" + value + "</string>\n";
    return xml + "</dict></plist>\n";
}

class UserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Defaults are replaced first, so any later reads and writes in the test go to the
        // temporary file.
        Defaults::replaceStandard(std::make_unique<Defaults>(defaultsPath()));
        writeFile(dir.path() + "/Info.plist", plistOf({{"CFBundleShortVersionString", "1.2.3"}}));
        // The two string tables give different texts for the same key, so a test can see which
        // table a session picked.
        writeFile(dir.path() + "/CN.strings", "\"unknownError\" = \"CN-unknown\";\n");
        writeFile(dir.path() + "/GB.strings", "\"unknownError\" = \"GB-unknown\";\n");
        setConfiguration(plistOf({{"Partner", "5"}, {"Language", "0"}}));
    }

    void TearDown() override
    {
        // The shared session and client go first, while the bundle and defaults still exist.
        NSUserInfo::replaceShareInstance(nullptr);
        HttpApi::replaceShareInstance(nullptr);
        UrlSession::resetShared();
        // Runs events already queued before the bundle and defaults are removed.
        QCoreApplication::processEvents();
        Bundle::replaceMain(nullptr);
        Defaults::replaceStandard(nullptr);
    }

    QString defaultsPath() const { return dir.path() + "/defaults.ini"; }

    // A new bundle, so nothing read before is kept.
    void setConfiguration(const QByteArray& plist)
    {
        writeFile(dir.path() + "/Configuration.plist", plist);
        Bundle::replaceMain(std::make_unique<Bundle>(dir.path()));
    }

    // A fresh session as at a new start of the application, with the
    // account-server client aimed at the fakes.
    NSUserInfo& startSession(NSUserInfo::Sources sources = {})
    {
        // A fixed MAC address unless the test supplies one, so results do not depend on the
        // machine.
        if (!sources.macAddress)
            sources.macAddress = [] { return MachineInfo::MacAddress{0, 0x1c, 0x42, 0xab, 0xcd, 0xef}; };
        // The old client is dropped before the new session is created, and the new client is
        // installed only after it.
        HttpApi::replaceShareInstance(nullptr);
        NSUserInfo::replaceShareInstance(std::make_unique<NSUserInfo>(sources));
        auto api = std::make_unique<HttpApi>();
        aimAtFakes(*api);
        HttpApi::replaceShareInstance(std::move(api));
        return NSUserInfo::shareInstance();
    }

    void aimAtFakes(HttpApi& api)
    {
        // Both regional base URLs point at the local fake servers.
        api.setCN_UrlHTTP(QString::fromStdString(cn.baseUrl()));
        api.setEN_UrlHTTP(QString::fromStdString(en.baseUrl()));
        api.setWXLoginUrl(QStringLiteral("http://127.0.0.1:1/login_official/login.html"));
    }

    std::vector<std::string> violations() const
    {
        // The cn fake's violations come first, then the en fake's.
        std::vector<std::string> all = cn.violations();
        for (const std::string& v : en.violations())
            all.push_back(v);
        return all;
    }

    QTemporaryDir dir;
    FakeAccountServer cn{FakeAccountServer::cn()};
    FakeAccountServer en{FakeAccountServer::en()};
};

// Collects one handler result delivered through the GUI thread's event loop.
struct MessageProbe {
    // Outer empty: no call yet; inner empty: the handler was called without a message.
    std::optional<std::optional<QString>> result;
    bool onMainThread = false;

    NSUserInfo::Handler handler()
    {
        // Captures the probe by address, so the probe must outlive every copy of the handler.
        return [this](const std::optional<QString>& message) {
            result = message;
            onMainThread = MainQueue::isMainThread();
        };
    }
    bool wait(int millis = 5000)
    {
        // Runs the event loop until a result arrives; returns false when the timeout passes first.
        return QTest::qWaitFor([this] { return result.has_value(); }, millis);
    }
};

} // namespace user_test
