/*
 * Parses a strings table with a small Scanner over the text. Each take or quoted call first skips
 * whitespace and comments, so these may stand between any two tokens. read expects a quoted key,
 * '=', a quoted value and ';' in turn. The first token that fails sends it past the next ';'. A
 * later entry with the same key replaces the earlier one.
 */
#include "platform/StringsTableReader.h"

namespace {

class Scanner {
public:
    explicit Scanner(const QString& text) : text_(text) {}

    bool atEnd() { skipSpaceAndComments(); return pos_ >= text_.size(); }

    bool take(QChar c)
    {
        skipSpaceAndComments();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool quoted(QString& out)
    {
        if (!take(QLatin1Char('"')))
            return false;
        out.clear();
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_++];
            if (c == QLatin1Char('"'))
                return true;
            if (c == QLatin1Char('\\') && pos_ < text_.size())
                out += unescape(text_[pos_++]);
            else
                out += c;
        }
        // An unterminated quote consumes the rest of the text, so reading ends there.
        return false;
    }

    void skipPast(QChar c)
    {
        while (pos_ < text_.size() && text_[pos_++] != c) {
        }
    }

private:
    static QChar unescape(QChar c)
    {
        if (c == QLatin1Char('n'))
            return QLatin1Char('\n');
        if (c == QLatin1Char('t'))
            return QLatin1Char('\t');
        // Any other escaped character stands for itself, which covers \" and \\.
        return c;
    }

    void skipSpaceAndComments()
    {
        while (pos_ < text_.size()) {
            if (text_[pos_].isSpace())
                ++pos_;
            else if (text_.mid(pos_, 2) == QLatin1String("/*"))
                skipTo(QStringLiteral("*/"));
            else if (text_.mid(pos_, 2) == QLatin1String("//"))
                skipTo(QStringLiteral("\n"));
            else
                return;
        }
    }

    void skipTo(const QString& end)
    {
        const qsizetype found = text_.indexOf(end, pos_ + 2);
        pos_ = found < 0 ? text_.size() : found + end.size();
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

} // namespace

QMap<QString, QString> StringsTableReader::read(const QString& text)
{
    QMap<QString, QString> table;
    Scanner scanner(text);
    while (!scanner.atEnd()) {
        QString key;
        QString value;
        if (scanner.quoted(key) && scanner.take(QLatin1Char('=')) && scanner.quoted(value)
            && scanner.take(QLatin1Char(';'))) {
            table.insert(key, value);
            continue;
        }
        scanner.skipPast(QLatin1Char(';'));
    }
    return table;
}
