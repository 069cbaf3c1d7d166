#pragma once

#include <QString>

// Texts of the account windows: the table of the session's language.
namespace UserStrings {

// The text for the key; the empty text when the key is missing.
QString localizedString(const QString& key);

} // namespace UserStrings
