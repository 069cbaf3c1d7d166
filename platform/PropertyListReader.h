#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads the top-level dictionary of an XML property list. Scalar values
// become text ("<true/>" gives "1", "<false/>" gives "0", numbers their
// decimal text); nested arrays and dictionaries are skipped.
class PropertyListReader {
public:
    static QMap<QString, QString> readDictionary(const QByteArray& xml);
};
