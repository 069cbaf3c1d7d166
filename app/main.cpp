#include "app/AppDelegate.h"
#include "app/ConverterSettings.h"
#include "app/MainMenu.h"
#include "app/NSMianWindow.h"
#include "app/QuitAfterShown.h"
#include "app/ViewController.h"
#include "platform/Defaults.h"
#include "user/AccountWindows.h"
#include "user/web/WebLogin.h"

#include <QApplication>
#include <QMenuBar>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The web engine's sandbox cannot start for root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    WebLogin::install();
    application.setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    NSMianWindow window;
    ViewController controller(window, ConverterSettings(Defaults::standard()));
    controller.viewDidLoad();
    MainMenu menu(*window.menuBar());
    AppDelegate delegate(menu);
    QuitAfterShown::installIfRequested(window);

    // The window is usable once the launch reports are done.
    delegate.applicationDidFinishLaunching();
    window.show();
    const int status = application.exec();
    delegate.applicationWillTerminate();
    AccountWindows::resetAll();
    WebLogin::release();
    return status;
}
