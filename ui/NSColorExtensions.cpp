#include "ui/NSColorExtensions.h"

namespace NSColorExtensions {

namespace {

// Reads the leading hexadecimal digits of a pair after any blanks, as a
// scanner would; none gives 0.
int hexPair(const QString& pair)
{
    int value = 0;
    qsizetype i = 0;
    while (i < pair.size() && pair[i].isSpace())
        ++i;
    for (; i < pair.size(); ++i) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(pair[i]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QColor ColorHex(const QString& text)
{
    const QString hex = text.trimmed().toUpper();
    if (hex.size() != 6)
        return QColor(Qt::white);
    return QColor::fromRgbF(hexPair(hex.mid(0, 2)) / 255.0f, hexPair(hex.mid(2, 2)) / 255.0f,
                            hexPair(hex.mid(4, 2)) / 255.0f, 1.0f);
}

} // namespace NSColorExtensions
