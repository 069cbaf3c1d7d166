#pragma once

#include "platform/MachineInfo.h"
#include "platform/UrlSession.h"
#include "user/NSUserInfoDelegate.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The process-wide session: language, machine code, partner, the logged-in
// user and the credentials remembered across launches. Lives on the GUI
// thread: server replies are applied there, as are handler calls.
class NSUserInfo {
public:
    // Nothing on success, else the message to show.
    using Handler = std::function<void(const std::optional<QString>& message)>;

    // What tests replace: today's date (local time) and the hardware address.
    struct Sources {
        std::function<QDate()> today;
        std::function<MachineInfo::MacAddress()> macAddress;
    };

    // Runs the start-up sequence: configuration, partner, language,
    // remembered credentials, machine code, automatic log-in (posted).
    explicit NSUserInfo(Sources sources = {});
    ~NSUserInfo();
    NSUserInfo(const NSUserInfo&) = delete;
    NSUserInfo& operator=(const NSUserInfo&) = delete;

    static NSUserInfo& shareInstance();
    // Tests install their own instance; nullptr makes the next
    // shareInstance() start afresh.
    static void replaceShareInstance(std::unique_ptr<NSUserInfo> instance);

    std::int64_t Language() const { return language_; }
    void setLanguage(std::int64_t language);
    // "CN" for Simplified Chinese, else "GB".
    QString LanguageStrings() const;
    std::int64_t sysLanguage() const;

    QString MachineCode() const { return machineCode_; }
    void setMachineCode(const QString& code) { machineCode_ = code; }
    QString Partner() const { return partner_; }
    void setPartner(const QString& partner) { partner_ = partner; }
    QString UserName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }
    QString UserNickname() const { return userNickname_; }
    void setUserNickname(const QString& nickname) { userNickname_ = nickname; }
    QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    QString BindingPhone() const { return bindingPhone_; }
    void setBindingPhone(const QString& phone) { bindingPhone_ = phone; }
    QString BindingEmail() const { return bindingEmail_; }
    void setBindingEmail(const QString& email) { bindingEmail_ = email; }
    std::int64_t LoginPlatform() const { return loginPlatform_; }
    void setLoginPlatform(std::int64_t platform) { loginPlatform_ = platform; }
    bool isLogin() const { return isLogin_; }
    void setIsLogin(bool value) { isLogin_ = value; }
    // The account flag the delegate is told with every log-in.
    bool isVip() const { return isVip_; }

    // Remembered credentials; the setters persist at once.
    QString Sandbox_UserName() const { return sandboxUserName_; }
    void setSandbox_UserName(const QString& name);
    QString Sandbox_UserNickname() const { return sandboxUserNickname_; }
    void setSandbox_UserNickname(const QString& nickname);
    QString Sandbox_Password() const { return sandboxPassword_; }
    void setSandbox_Password(const QString& password);
    std::int64_t Sandbox_LoginPlatform() const { return sandboxLoginPlatform_; }
    void setSandbox_LoginPlatform(std::int64_t platform);

    // A weak reference: a delegate that is a QObject is dropped when it is destroyed.
    NSUserInfoDelegate* delegate() const;
    void setDelegate(NSUserInfoDelegate* delegate);

    void Registered(const QString& userName, const QString& password, const QString& code,
                    std::int64_t platform, Handler handler);
    void Login(const QString& userName, const QString& nickname, const QString& password,
               std::int64_t platform, Handler handler = {});
    void RefreshUserInfo();
    void AutomaticLogin();
    void OutLogin();

    void SaveStatInstallation();
    bool isStatInstallation() const;
    void SaveStatActive();
    bool isStatActive() const;

    // "0:28:66:171:205:239" for 00 1C 42 AB CD EF.
    static QString macAddressText(const MachineInfo::MacAddress& address);
    // The first 16 hex digits of the MD5 of the address text.
    static QString machineCodeFor(const MachineInfo::MacAddress& address);

private:
    void loadPartner(const QMap<QString, QString>& configuration);
    void loadLanguage(const QMap<QString, QString>& configuration);
    void loadCredentials();
    void applyLoginReply(const UrlResponse& response, const QString& refusal, const QString& userName,
                         const QString& nickname, const QString& password, std::int64_t platform,
                         std::uint64_t logoutCount, const Handler& handler);
    void tellDelegate();
    QString today() const;

    Sources sources_;
    std::atomic<std::int64_t> language_{1};
    QString machineCode_;
    QString partner_;
    QString userName_;
    QString userNickname_;
    QString password_;
    QString bindingPhone_;
    QString bindingEmail_;
    std::int64_t loginPlatform_ = 0;
    bool isLogin_ = false;
    bool isVip_ = false;
    QString sandboxUserName_;
    QString sandboxUserNickname_;
    QString sandboxPassword_;
    std::int64_t sandboxLoginPlatform_ = 0;
    NSUserInfoDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
    // Counts log-outs, so a log-in reply that was under way during one is not
    // applied afterwards.
    std::uint64_t logoutCount_ = 0;
    // Work posted to the GUI thread checks this before touching the object.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
