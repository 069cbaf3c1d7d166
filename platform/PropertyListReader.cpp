/*
 * Turns the XML of a property list into a flat map. enterTopDictionary walks through the plist
 * wrapper to the first dict. readDictionary then pairs each key element with the value element
 * after it, and readScalar gives that value's text. Any XML error empties the whole result.
 */
#include "platform/PropertyListReader.h"

#include <QXmlStreamReader>

namespace {

// True once a dict start element is reached, descending only through plist elements; any other
// first element, or none at all, gives false.
bool enterTopDictionary(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("dict"))
            return true;
        if (xml.name() != QLatin1String("plist"))
            return false;
    }
    return false;
}

// Reads the value element the reader stands on; false for a container.
bool readScalar(QXmlStreamReader& xml, QString& value)
{
    const auto name = xml.name();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        value = name == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0");
        xml.skipCurrentElement();
        return true;
    }
    if (name == QLatin1String("array") || name == QLatin1String("dict")) {
        xml.skipCurrentElement();
        return false;
    }
    const bool isString = name == QLatin1String("string");
    value = xml.readElementText(QXmlStreamReader::SkipChildElements);
    // Numbers and dates lose surrounding whitespace, while string text is kept exactly as written.
    if (!isString)
        value = value.trimmed();
    return true;
}

} // namespace

QMap<QString, QString> PropertyListReader::readDictionary(const QByteArray& bytes)
{
    QMap<QString, QString> result;
    QXmlStreamReader xml(bytes);
    if (!enterTopDictionary(xml))
        return {};
    QString key;
    bool haveKey = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            haveKey = true;
            continue;
        }
        QString value;
        if (readScalar(xml, value) && haveKey)
            result.insert(key, value);
        // A value with no key before it, or a second value after one key, is dropped; a skipped
        // container still uses up its key.
        haveKey = false;
    }
    if (xml.hasError())
        return {};
    return result;
}
