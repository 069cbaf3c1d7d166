/*
 * Picks the analytics host by language code, unless the override environment variable supplies
 * one.
 */
#include "user/AnalyticsHosts.h"

#include <QByteArray>
#include <QtGlobal>

namespace AnalyticsHosts {

namespace {

constexpr char kLanguage1Host[] = "tj.photoveer.cn";
constexpr char kOtherLanguagesHost[] = "tj.photoveer.com";

} // namespace

QString forLanguage(int languageCode)
{
    const QByteArray replacement = qgetenv(kOverrideVariable);
    // A variable that is set but empty counts as unset; a non-empty value is returned verbatim,
    // decoded as UTF-8.
    if (!replacement.isEmpty())
        return QString::fromUtf8(replacement);
    return QString::fromLatin1(languageCode == 1 ? kLanguage1Host : kOtherLanguagesHost);
}

} // namespace AnalyticsHosts
