/*
 * Checks that ServerText::forLog escapes control and reordering characters, and that it cuts long
 * text at the cap while counting the rest. Each escaping case pairs an input with its exact logged
 * form. The cutting cases include a cut that would fall inside a surrogate pair.
 */
#include "user/ServerText.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerTextTest, ControlAndReorderingCharactersAreEscaped)
{
    struct Case {
        const char* name;
        QString text;
        QString logged;
    } cases[] = {
        {"plain", QStringLiteral("abc 用户"), QStringLiteral("abc 用户")},
        {"line breaks", QStringLiteral("0\r\n[forged]\n"), QStringLiteral("0\\r\\n[forged]\\n")},
        {"tab and escape", QStringLiteral("a\tb") + QChar(0x1b) + QStringLiteral("[2J"), QStringLiteral("a\\tb\\x1B[2J")},
        {"NUL, DEL and C1", QString(QChar(0)) + QChar(0x7f) + QChar(0x85), QStringLiteral("\\x00\\x7F\\x85")},
        {"a backslash stays apart from escapes", QStringLiteral("\\n"), QStringLiteral("\\\\n")},
        {"line separator and right-to-left override", QString(QChar(0x2028)) + QChar(0x202e),
         QStringLiteral("\\u2028\\u202E")},
    };
    // Among the cases, ESC before "[2J" comes out as \x1B, so a terminal control sequence is
    // logged as plain text. A literal backslash-n gets a doubled backslash, so it cannot pass for
    // an escaped line break.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerText::forLog(c.text), c.logged);
    }
}

TEST(ServerTextTest, LongTextIsCutAndTheRestCounted)
{
    const qsizetype cap = ServerText::kMaxLoggedCharacters;
    // Text exactly at the cap is kept whole, with no count appended.
    EXPECT_EQ(ServerText::forLog(QString(cap, QLatin1Char('a'))), QString(cap, QLatin1Char('a')));
    EXPECT_EQ(ServerText::forLog(QString(cap + 1000, QLatin1Char('a'))),
              QString(cap, QLatin1Char('a')) + QString::fromUtf8("…[1000 more]"));
    // A character outside the basic plane is kept whole or dropped whole.
    const QString emoji = QString::fromUtf8("😀");
    // The input is cap-1 letters plus two emoji, cap+3 units in all. Cutting at cap would split
    // the first emoji's pair, so the cut steps back to cap-1 and reports 4 more.
    const QString logged = ServerText::forLog(QString(cap - 1, QLatin1Char('a')) + emoji + emoji);
    EXPECT_EQ(logged, QString(cap - 1, QLatin1Char('a')) + QString::fromUtf8("…[4 more]"));
}

} // namespace
