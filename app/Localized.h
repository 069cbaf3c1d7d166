#pragma once

#include <QString>

// The interface text for a key in the table of the current language; the
// empty text when the key is missing.
class Localized {
public:
    static QString string(const QString& key);
};
