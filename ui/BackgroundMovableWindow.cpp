/*
 * Lets a top-level window be dragged by the system from any left press its children leave
 * unhandled; other presses go to the normal QWidget handling.
 */
#include "ui/BackgroundMovableWindow.h"

#include <QMouseEvent>
#include <QWindow>

BackgroundMovableWindow::BackgroundMovableWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
}

void BackgroundMovableWindow::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no child took reach the window itself.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
