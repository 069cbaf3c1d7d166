#include "app/QuitAfterShown.h"

#include <QCoreApplication>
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
        // Queued, so the quit lands in the running event loop.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
}
