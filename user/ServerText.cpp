/*
 * Makes outside text fit for one log line. forLog cuts the text at the cap, stepping back one unit
 * if the cut would split a surrogate pair. It escapes each kept UTF-16 unit with appendEscaped and
 * appends how many units were dropped.
 */
#include "user/ServerText.h"

#include <algorithm>

namespace {

// Covers the bidirectional embeddings and overrides (202A–202E), the isolates (2066–2069), and the
// line and paragraph separators.
bool reordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

QString hex(char16_t c, int digits)
{
    return QString::number(c, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

void appendEscaped(QString& out, char16_t c)
{
    switch (c) {
    case u'\n': out += QStringLiteral("\\n"); return;
    case u'\r': out += QStringLiteral("\\r"); return;
    case u'\t': out += QStringLiteral("\\t"); return;
    case u'\\': out += QStringLiteral("\\\\"); return;
    default: break;
    }
    // C0 controls, DEL and C1 controls become two hex digits: ESC (0x1B) becomes \x1B.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        out += QStringLiteral("\\x") + hex(c, 2);
    else if (reordersText(c))
        out += QStringLiteral("\\u") + hex(c, 4);
    else
        out += QChar(c);
}

} // namespace

QString ServerText::forLog(const QString& text, qsizetype maxCharacters)
{
    // A negative cap is treated as 0, so only the dropped-count note remains.
    qsizetype kept = std::min(text.size(), std::max<qsizetype>(maxCharacters, 0));
    // Never cut between the two halves of one character.
    if (kept < text.size() && kept > 0 && text[kept - 1].isHighSurrogate())
        --kept;
    QString out;
    out.reserve(kept + 32);
    for (qsizetype i = 0; i < kept; ++i)
        appendEscaped(out, text[i].unicode());
    // The count is in UTF-16 units, so each dropped character outside the basic plane counts as 2.
    if (kept < text.size())
        out += QStringLiteral("…[%1 more]").arg(text.size() - kept);
    return out;
}
