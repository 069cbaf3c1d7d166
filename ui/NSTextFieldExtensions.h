#pragma once

class QKeyEvent;
class QWidget;

namespace NSTextFieldExtensions {

// Copy and paste shortcuts for the text field or text view that has the
// focus: Control+C copies and Control+V pastes when no other modifier is
// held. Returns whether the key was handled; otherwise the caller's own
// handling goes on.
bool performKeyEquivalent(QWidget* focus, const QKeyEvent& event);

} // namespace NSTextFieldExtensions
