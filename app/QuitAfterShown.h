#pragma once

#include <QObject>

class QWidget;

// For the launch test and the launch benchmark only: with the environment
// variable PHOTOVEER_QUIT_AFTER_SHOWN set to "1" the main window is closed as
// soon as it has been shown, and the application then quits (exit code 0) as
// it does after its last window, so a script can time a launch and tell that
// it reached the window and ended on its own.
class QuitAfterShown : public QObject {
    Q_OBJECT
public:
    static constexpr char kVariable[] = "PHOTOVEER_QUIT_AFTER_SHOWN";

    // Watches the window when the variable asks for it.
    static void installIfRequested(QWidget& window);

    explicit QuitAfterShown(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
