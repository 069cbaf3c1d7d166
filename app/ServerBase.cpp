/*
 * Turns the base address from the environment variable into a QUrl and splices its scheme, host
 * and port into other addresses. analyticsHost and rebasedFromEnvironment read the environment
 * again on each call, so nothing is cached between calls.
 */
#include "app/ServerBase.h"

#include "user/AnalyticsHosts.h"
#include "user/HttpApi.h"

#include <QtGlobal>

std::optional<QUrl> ServerBase::fromEnvironment()
{
    const QString text = qEnvironmentVariable(kVariable);
    if (text.isEmpty())
        return std::nullopt;
    return parse(text);
}

std::optional<QUrl> ServerBase::parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

QString ServerBase::rebase(const QString& address, const QUrl& base)
{
    QUrl url(address);
    url.setScheme(base.scheme());
    url.setHost(base.host());
    // A base without a port gives -1 here, which clears any port the address had. User info is
    // emptied so it is not carried over to the new host.
    url.setPort(base.port());
    url.setUserInfo(QString());
    return url.toString();
}

QString ServerBase::authority(const QUrl& base)
{
    return base.authority(QUrl::FullyEncoded);
}

QString ServerBase::analyticsHost(int languageCode)
{
    const std::optional<QUrl> base = fromEnvironment();
    if (base && qEnvironmentVariableIsEmpty(AnalyticsHosts::kOverrideVariable))
        return authority(*base);
    return AnalyticsHosts::forLanguage(languageCode);
}

QString ServerBase::rebasedFromEnvironment(const QString& address)
{
    const std::optional<QUrl> base = fromEnvironment();
    return base ? rebase(address, *base) : address;
}

void ServerBase::apply(const QUrl& base, HttpApi& api)
{
    api.setCN_UrlHTTP(rebase(HttpApi::defaultCN_UrlHTTP(), base));
    api.setEN_UrlHTTP(rebase(HttpApi::defaultEN_UrlHTTP(), base));
    api.setWXLoginUrl(rebase(HttpApi::defaultWXLoginUrl(), base));
    api.setSocialLoginUrl(rebase(HttpApi::defaultSocialLoginUrl(), base));
}
