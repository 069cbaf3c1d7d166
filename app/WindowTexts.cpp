/*
 * Looks up texts and Info values through the supplied functions, falling back to the localised
 * table and main bundle.
 */
#include "app/WindowTexts.h"

#include "app/Localized.h"
#include "platform/Bundle.h"

QString WindowTexts::textFor(const QString& key) const
{
    return text ? text(key) : Localized::string(key);
}

QString WindowTexts::infoFor(const QString& key) const
{
    return info ? info(key) : Bundle::main().infoValue(key);
}
