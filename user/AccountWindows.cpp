/*
 * Gathers the account windows' shared instances so the application can destroy them all at once,
 * or lay them out again after a language change, through each class's own static accessors.
 */
#include "user/AccountWindows.h"

#include "user/BackPasswordWindow.h"
#include "user/EnLoginWindowController.h"
#include "user/HomeUserHeadView.h"
#include "user/ModifyPasswordWindow.h"
#include "user/NSLoginWindow.h"
#include "user/NSPersonalCenterWindow.h"

namespace AccountWindows {

void resetAll()
{
    HomeUserHeadView::resetShareInstance();
    NSPersonalCenterWindow::resetShareInstance();
    ModifyPasswordWindow::resetShareInstance();
    BackPasswordWindow::resetShareInstance();
    EnLoginWindowController::resetShareInstance();
    NSLoginWindow::resetShareInstance();
}

// HomeUserHeadView and NSLoginWindow are not refreshed here.
void refreshAll()
{
    EnLoginWindowController::shareInstance().RefreshUI();
    ModifyPasswordWindow::shareInstance().RefreshUI();
    BackPasswordWindow::shareInstance().RefreshUI();
    NSPersonalCenterWindow::shareInstance().RefreshUI();
}

} // namespace AccountWindows
