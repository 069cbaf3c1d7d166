#include "app/NSTableCellLabel.h"

NSTableCellLabel::NSTableCellLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // File names and messages are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
}
