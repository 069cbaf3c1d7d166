/*
 * Looks up account-window texts in the main bundle, using the current session's language table.
 */
#include "user/UserStrings.h"

#include "platform/Bundle.h"
#include "user/NSUserInfo.h"

namespace UserStrings {

QString localizedString(const QString& key)
{
    return Bundle::main().localizedString(key, NSUserInfo::shareInstance().LanguageStrings());
}

} // namespace UserStrings
