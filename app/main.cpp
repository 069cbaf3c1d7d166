/*
 * Starts the converter application. It prepares the web view layer and the web login around the
 * QApplication, then builds the main window with its view controller, menu bar menu and app
 * delegate. The delegate is told launching has finished before the window is shown and the event
 * loop runs. After the loop returns it runs the delegate's termination step, resets the account
 * windows and releases the web login, then returns the loop's exit status.
 */
#include "app/AppDelegate.h"
#include "app/ConverterSettings.h"
#include "app/MainMenu.h"
#include "app/NSMianWindow.h"
#include "app/QuitAfterShown.h"
#include "app/ViewController.h"
#include "platform/Defaults.h"
#include "platform/web/WebView.h"
#include "user/AccountWindows.h"
#include "user/web/WebLogin.h"

#include <QApplication>
#include <QMenuBar>

int main(int argc, char** argv)
{
    WebView::prepareApplication();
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
    // Blocks until the application quits; everything below is teardown.
    const int status = application.exec();
    delegate.applicationWillTerminate();
    AccountWindows::resetAll();
    WebLogin::release();
    return status;
}
