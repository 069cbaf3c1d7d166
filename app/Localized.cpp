/*
 * Looks the key up in the bundle's table named by the user's language setting.
 */
#include "app/Localized.h"

#include "platform/Bundle.h"
#include "user/NSUserInfo.h"

QString Localized::string(const QString& key)
{
    return Bundle::main().localizedString(key, NSUserInfo::shareInstance().LanguageStrings());
}
