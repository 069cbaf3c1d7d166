#include "app/QuitAfterShown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

void QuitAfterShown::installIfRequested(QWidget& window)
{
    if (qEnvironmentVariable(kVariable) == QLatin1String("1"))
        new QuitAfterShown(window);
}

QuitAfterShown::QuitAfterShown(QWidget& window) : QObject(&window)
{
    window.installEventFilter(this);
}

bool QuitAfterShown::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        // Closes the window as a user would, so the application ends only
        // through quitting after its last window. Queued, so the close lands
        // in the running event loop.
        QTimer::singleShot(0, static_cast<QWidget*>(watched), &QWidget::close);
    }
    return QObject::eventFilter(watched, event);
}
