/*
 * Implements the process-wide session. The constructor settles partner, language, remembered
 * credentials and machine code from the build configuration and stored defaults, then posts an
 * automatic log-in. Registered and Login call HttpApi's CN endpoints for platforms 1 to 3 and its
 * EN endpoints otherwise. Their replies hop to the GUI thread through MainQueue, where a weak
 * reference to alive_ drops them if the object is gone. applyLoginReply changes the session only
 * after a successful reply, and only if no OutLogin happened since the request was sent. The
 * Sandbox setters write to Defaults at once.
 */
#include "user/NSUserInfo.h"

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "user/HttpApi.h"
#include "user/HttpApiReply.h"
#include "user/MyExtensions.h"
#include "user/TextValue.h"

#include <mutex>

namespace {

const QString kPartnerKey = QStringLiteral("Partner");
const QString kLanguageKey = QStringLiteral("Language_Key");
const QString kUserNameKey = QStringLiteral("UserName_Key");
const QString kUserNicknameKey = QStringLiteral("UserNickname_Key");
const QString kPasswordKey = QStringLiteral("UserPassword_Key");
const QString kPlatformKey = QStringLiteral("nLoginPlatform_Key");
const QString kInstallationKey = QStringLiteral("UploadInstallation_Key");
const QString kActiveKey = QStringLiteral("UploadActive_Key");

constexpr std::int64_t kChinese = 1;
constexpr std::int64_t kLastLanguage = 11;
constexpr std::int64_t kEmailPlatform = 4;
// The password every QQ and WeChat account is registered with.
const char* const kOpenIdPassword = "KLM@WQE&*8135907";

std::unique_ptr<NSUserInfo>& sharedSlot()
{
    static std::unique_ptr<NSUserInfo> slot;
    return slot;
}

std::recursive_mutex& sharedMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool usesCnServer(std::int64_t platform)
{
    return platform >= 1 && platform <= 3;
}

// Platforms 5, 6 and 7 share reg types 2, 1 and 3 with platforms 2, 1 and 3; only the server
// differs. For example, platform 6 sends reg type 1 to the EN endpoint. Unknown platforms send 0.
std::int32_t regTypeOf(std::int64_t platform)
{
    switch (platform) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 2;
    case 6: return 1;
    case 7: return 3;
    default: return 0;
    }
}

QString nonEmptyOr(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

NSUserInfo::NSUserInfo(Sources sources)
    : sources_(std::move(sources))
{
    // Missing sources fall back to the real clock and the real hardware address.
    if (!sources_.today)
        sources_.today = [] { return QDate::currentDate(); };
    if (!sources_.macAddress)
        sources_.macAddress = [] { return MachineInfo::primaryEthernetAddress(); };
    const QMap<QString, QString> configuration = Bundle::main().propertyList(QStringLiteral("Configuration"));
    loadPartner(configuration);
    loadLanguage(configuration);
    loadCredentials();
    machineCode_ = machineCodeFor(sources_.macAddress());
    // Posts rather than logs in, so the constructor and shareInstance() return before any request
    // is made.
    AutomaticLogin();
}

NSUserInfo::~NSUserInfo() = default;

NSUserInfo& NSUserInfo::shareInstance()
{
    // Recursive: creating the session may look itself up again.
    std::lock_guard lock(sharedMutex());
    // Replacing the instance destroys the old one along with its alive_, so work the old one
    // already posted finds the weak reference expired and does nothing.
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<NSUserInfo>();
    return *slot;
}

void NSUserInfo::replaceShareInstance(std::unique_ptr<NSUserInfo> instance)
{
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(instance);
}

void NSUserInfo::loadPartner(const QMap<QString, QString>& configuration)
{
    Defaults& defaults = Defaults::standard();
    // A stored partner wins over the configured one, with "0" as the last resort. Writing it back
    // keeps the first launch's value: configured "17" with nothing stored stores "17".
    partner_ = nonEmptyOr(defaults.string(kPartnerKey),
                          nonEmptyOr(configuration.value(kPartnerKey), QStringLiteral("0")));
    defaults.setString(kPartnerKey, partner_);
}

void NSUserInfo::loadLanguage(const QMap<QString, QString>& configuration)
{
    const std::int64_t built =
        TextValue::integerValue(nonEmptyOr(configuration.value(QStringLiteral("Language")), QStringLiteral("1")));
    language_ = built;
    // A build configured for Chinese ignores any stored choice. Other builds accept a stored code
    // from 0 to 11: build 2 with stored "5" gives 5, and with stored "40" stays 2.
    if (built == kChinese)
        return;
    const QString stored = Defaults::standard().string(kLanguageKey);
    if (stored.isEmpty())
        return;
    const std::int64_t chosen = TextValue::integerValue(stored);
    // A code no build knows (a damaged file) keeps the build's language.
    if (chosen >= 0 && chosen <= kLastLanguage)
        language_ = chosen;
}

void NSUserInfo::loadCredentials()
{
    Defaults& defaults = Defaults::standard();
    sandboxUserName_ = defaults.string(kUserNameKey);
    sandboxUserNickname_ = defaults.string(kUserNicknameKey);
    sandboxPassword_ = defaults.string(kPasswordKey);
    const QString platform = defaults.string(kPlatformKey);
    // A missing platform reads as 0, which AutomaticLogin takes to mean no remembered account.
    sandboxLoginPlatform_ = platform.isEmpty() ? 0 : TextValue::integerValue(platform);
}

QString NSUserInfo::macAddressText(const MachineInfo::MacAddress& a)
{
    return QStringLiteral("%1:%2:%3:%4:%5:%6").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]).arg(a[4]).arg(a[5]);
}

QString NSUserInfo::machineCodeFor(const MachineInfo::MacAddress& address)
{
    return MyExtensions::md5(macAddressText(address)).left(16);
}

void NSUserInfo::setLanguage(std::int64_t language)
{
    language_ = language;
    Defaults::standard().setString(kLanguageKey, QString::number(language));
}

QString NSUserInfo::LanguageStrings() const
{
    // Only code 1 gives "CN"; every other language code gives "GB".
    return language_ == kChinese ? QStringLiteral("CN") : QStringLiteral("GB");
}

std::int64_t NSUserInfo::sysLanguage() const
{
    // Only the first preferred language counts: the three Traditional Chinese region tags give 2,
    // and anything else gives 0.
    const QString first = Defaults::standard().preferredLanguages().value(0);
    for (const char* tag : {"zh-Hant-HK", "zh-Hant-MO", "zh-Hant-TW"}) {
        if (first == QLatin1String(tag))
            return 2;
    }
    return 0;
}

void NSUserInfo::setSandbox_UserName(const QString& name)
{
    sandboxUserName_ = name;
    Defaults::standard().setString(kUserNameKey, name);
}

void NSUserInfo::setSandbox_UserNickname(const QString& nickname)
{
    sandboxUserNickname_ = nickname;
    Defaults::standard().setString(kUserNicknameKey, nickname);
}

void NSUserInfo::setSandbox_Password(const QString& password)
{
    sandboxPassword_ = password;
    Defaults::standard().setString(kPasswordKey, password);
}

void NSUserInfo::setSandbox_LoginPlatform(std::int64_t platform)
{
    sandboxLoginPlatform_ = platform;
    Defaults::standard().setString(kPlatformKey, QString::number(platform));
}

NSUserInfoDelegate* NSUserInfo::delegate() const
{
    // A QObject delegate that has been destroyed reads as null instead of a dangling pointer. A
    // delegate that is not a QObject is returned as set.
    if (delegateIsObject_ && delegateObject_.isNull())
        return nullptr;
    return delegate_;
}

void NSUserInfo::setDelegate(NSUserInfoDelegate* delegate)
{
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateIsObject_ = !delegateObject_.isNull();
}

void NSUserInfo::Registered(const QString& userName, const QString& password, const QString& code,
                            std::int64_t platform, Handler handler)
{
    // Changes no session state. The handler runs on the GUI thread, and only while this object
    // still exists.
    std::weak_ptr<int> alive = alive_;
    auto onGuiThread = [alive, handler](const std::optional<QString>& message) {
        MainQueue::async([alive, handler, message] {
            if (alive.lock() && handler)
                handler(message);
        });
    };
    const HttpApi& api = HttpApi::shareInstance();
    if (usesCnServer(platform))
        api.CN_Register(userName, password, regTypeOf(platform), code, onGuiThread);
    else
        api.EN_Register(userName, password, regTypeOf(platform), code, onGuiThread);
}

void NSUserInfo::Login(const QString& userName, const QString& nickname, const QString& password,
                       std::int64_t platform, Handler handler)
{
    std::weak_ptr<int> alive = alive_;
    // Snapshot taken when the request is sent; applyLoginReply compares it with the count at reply
    // time.
    const std::uint64_t logoutCount = logoutCount_;
    auto onGuiThread = [this, alive, userName, nickname, password, platform, logoutCount, handler](
                           const UrlResponse& response, const QString& refusal) {
        MainQueue::async([=, this] {
            if (alive.lock())
                applyLoginReply(response, refusal, userName, nickname, password, platform, logoutCount, handler);
        });
    };
    const HttpApi& api = HttpApi::shareInstance();
    if (usesCnServer(platform))
        api.CN_GetUserInfo(userName, password, regTypeOf(platform), onGuiThread);
    else
        api.EN_GetUserInfo(userName, password, regTypeOf(platform), onGuiThread);
}

void NSUserInfo::applyLoginReply(const UrlResponse& response, const QString& refusal, const QString& userName,
                                 const QString& nickname, const QString& password, std::int64_t platform,
                                 std::uint64_t logoutCount, const Handler& handler)
{
    auto finish = [&handler](const std::optional<QString>& message) {
        if (handler)
            handler(message);
    };
    // A non-empty refusal is passed to the handler as it is, before the reply data is looked at.
    if (!refusal.isEmpty())
        return finish(refusal);
    const HttpApiReply reply = HttpApiReply::fromData(response.data);
    if (!reply.succeeded())
        return finish(reply.message(LanguageStrings()));
    // The user logged out while this log-in was under way (e.g. the automatic
    // one at start): logging back in would undo the log-out.
    if (logoutCount != logoutCount_)
        return finish(HttpApiReply::unknownErrorMessage(LanguageStrings()));
    // The live fields and their stored copies are both set before the delegate is told, and the
    // delegate is told before the handler runs, so both see the new session.
    bindingPhone_ = reply.text("mobile");
    bindingEmail_ = reply.text("email");
    isLogin_ = true;
    setSandbox_UserName(userName);
    userName_ = userName;
    setSandbox_UserNickname(nickname);
    userNickname_ = nickname;
    setSandbox_LoginPlatform(platform);
    loginPlatform_ = platform;
    setSandbox_Password(password);
    password_ = password;
    tellDelegate();
    finish(std::nullopt);
}

void NSUserInfo::tellDelegate()
{
    if (NSUserInfoDelegate* target = delegate())
        target->LoginMessage(userNickname_, isVip_, loginPlatform_);
}

void NSUserInfo::RefreshUserInfo()
{
    Login(userName_, userNickname_, password_, loginPlatform_);
}

void NSUserInfo::AutomaticLogin()
{
    if (sandboxLoginPlatform_ == 0 || sandboxUserName_.isEmpty())
        return;
    QString password = sandboxPassword_;
    // Phone accounts log in with the hash of an empty password, and QQ and WeChat accounts with
    // the fixed open-id password's hash. Other platforms use the stored password.
    if (sandboxLoginPlatform_ == 1)
        password = MyExtensions::md5(QString());
    else if (sandboxLoginPlatform_ == 2 || sandboxLoginPlatform_ == 3)
        password = MyExtensions::md5(QString::fromLatin1(kOpenIdPassword));
    std::weak_ptr<int> alive = alive_;
    MainQueue::async([this, alive, name = sandboxUserName_, nickname = sandboxUserNickname_, password,
                      platform = sandboxLoginPlatform_] {
        if (alive.lock())
            Login(name, nickname, password, platform);
    });
}

void NSUserInfo::OutLogin()
{
    // Counting first makes any log-in reply still under way fail in applyLoginReply instead of
    // restoring the session.
    ++logoutCount_;
    userName_.clear();
    userNickname_.clear();
    password_.clear();
    bindingPhone_.clear();
    bindingEmail_.clear();
    loginPlatform_ = 0;
    isLogin_ = false;
    isVip_ = false;
    // An e-mail account keeps its address so the log-in window can offer it again.
    if (sandboxLoginPlatform_ != kEmailPlatform) {
        setSandbox_UserNickname(QString());
        setSandbox_UserName(QString());
    }
    setSandbox_Password(QString());
    // The delegate is told with an empty nickname and platform 0.
    setSandbox_LoginPlatform(0);
    if (NSUserInfoDelegate* target = delegate())
        target->LoginMessage(QString(), false, 0);
}

void NSUserInfo::SaveStatInstallation()
{
    Defaults::standard().setString(kInstallationKey, QStringLiteral("1"));
}

bool NSUserInfo::isStatInstallation() const
{
    // True once SaveStatInstallation has stored "1".
    return TextValue::boolValue(Defaults::standard().string(kInstallationKey));
}

void NSUserInfo::SaveStatActive()
{
    Defaults::standard().setString(kActiveKey, today());
}

bool NSUserInfo::isStatActive() const
{
    Defaults& defaults = Defaults::standard();
    // The stored "yyyy/MM/dd" date must equal today's, so the flag turns false when the date
    // changes.
    return defaults.contains(kActiveKey) && defaults.string(kActiveKey) == today();
}

QString NSUserInfo::today() const
{
    return sources_.today().toString(QStringLiteral("yyyy/MM/dd"));
}
