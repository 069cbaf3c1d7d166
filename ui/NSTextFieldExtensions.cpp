/*
 * Maps Control+C and Control+V onto copy and paste for whichever of the three Qt text editors has
 * the focus. It reports false for anything else, so the caller keeps handling the key.
 */
#include "ui/NSTextFieldExtensions.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace NSTextFieldExtensions {

namespace {

// A template because the three editors share copy() and paste() but have no common base that
// declares them.
template <typename Editor>
bool send(Editor* editor, int key)
{
    if (key == Qt::Key_C)
        editor->copy();
    else if (key == Qt::Key_V)
        editor->paste();
    else
        return false;
    return true;
}

} // namespace

bool performKeyEquivalent(QWidget* focus, const QKeyEvent& event)
{
    // The keypad flag is dropped, so a key from the numeric keypad still matches; any other extra
    // modifier fails the exact comparison.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!focus || modifiers != Qt::ControlModifier)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return send(line, event.key());
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return send(text, event.key());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return send(plain, event.key());
    return false;
}

} // namespace NSTextFieldExtensions
