#pragma once

#include <QMap>
#include <QString>

// Reads a localisation table of lines `"key" = "value";` with C-style
// comments and the escapes \" \\ \n \t inside the quotes. A malformed entry
// is skipped up to its ';' and reading goes on.
class StringsTableReader {
public:
    static QMap<QString, QString> read(const QString& text);
};
