/*
 * Posts work to the event loop of the thread that owns the application object, and tells whether
 * the caller is that thread.
 */
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void MainQueue::async(std::function<void()> task)
{
    QCoreApplication* app = QCoreApplication::instance();
    // An empty function is dropped as well, so the event loop never gets a task it cannot call.
    if (!app || !task)
        return;
    // The queued connection posts the call, so it runs later even when the caller is already on
    // the GUI thread.
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

bool MainQueue::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, no thread counts as the main one.
    return app && QThread::currentThread() == app->thread();
}
