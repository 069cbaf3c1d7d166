/*
 * Calls performKeyEquivalent directly with synthetic key events and watches the shared clipboard
 * to tell whether anything was copied. A line edit supplies the copied text, and a text edit
 * receives the paste.
 */
#include "ui/NSTextFieldExtensions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace {

TEST(PerformKeyEquivalent, ControlCCopiesAndControlVPastes)
{
    QLineEdit source(QStringLiteral("copied text"));
    source.selectAll();
    // Cleared first, so the later equality proves that this copy put the text there.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(NSTextFieldExtensions::performKeyEquivalent(
        &source, QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"))));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied text"));

    QTextEdit target;
    // The paste reads the clipboard that the copy just filled.
    EXPECT_TRUE(NSTextFieldExtensions::performKeyEquivalent(
        &target, QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"))));
    EXPECT_EQ(target.toPlainText(), QStringLiteral("copied text"));
}

TEST(PerformKeyEquivalent, OtherModifiersKeysAndWidgetsAreNotHandled)
{
    QLineEdit field(QStringLiteral("text"));
    field.selectAll();
    QLabel label(QStringLiteral("label"));
    struct Case {
        const char* name;
        QWidget* focus;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Each case breaks one condition: an extra or different modifier, no modifier, a key other
    // than C or V, a widget that is not a text editor, or no focus at all.
    const Case cases[] = {
        {"shift", &field, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier},
        {"meta", &field, Qt::Key_C, Qt::MetaModifier},
        {"alt", &field, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier},
        {"none", &field, Qt::Key_C, Qt::NoModifier},
        {"other key", &field, Qt::Key_X, Qt::ControlModifier},
        {"label", &label, Qt::Key_C, Qt::ControlModifier},
        {"no focus", nullptr, Qt::Key_C, Qt::ControlModifier},
    };
    // A known clipboard value, so any copy that slipped through would replace it with "text".
    QApplication::clipboard()->setText(QStringLiteral("before"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(NSTextFieldExtensions::performKeyEquivalent(c.focus, QKeyEvent(QEvent::KeyPress, c.key, c.modifiers)));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

} // namespace
