/*
 * Declares the change-password dialog singleton. Its widgets are public fields so callers and
 * tests can fill and inspect them, and they stay null until the first Show builds the window.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// Changes the logged-in e-mail account's password: the old one and the new
// one twice.
class ModifyPasswordWindow {
public:
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 210;

    ModifyPasswordWindow() = default;
    ~ModifyPasswordWindow();
    ModifyPasswordWindow(const ModifyPasswordWindow&) = delete;
    ModifyPasswordWindow& operator=(const ModifyPasswordWindow&) = delete;

    static ModifyPasswordWindow& shareInstance();
    static void resetShareInstance();

    void Show(QObject* sender = nullptr);
    void RefreshUI();
    void UpdateViewDarkAqua();
    void OKButtonEvent();
    void CancelButtonEvent();

    // x of the form for a language code.
    static int viewX(std::int64_t language);

    // Null before the first Show or after Qt destroys the window, since window_ is a QPointer.
    QWidget* window() const { return window_; }
    QLabel* NavigationBackground = nullptr;
    QWidget* View = nullptr;
    QLineEdit* OldPasswordInput = nullptr;
    QLineEdit* NewPasswordInput = nullptr;
    QLineEdit* RepeatPasswordInput = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* OldPasswordTitle = nullptr;
    QLabel* NewPasswordTitle = nullptr;
    QLabel* RepeatPasswordTitle = nullptr;

private:
    void loadWindow();
    void windowDidLoad();
    void changed(const std::optional<QString>& message, const QString& userName, const QString& newPassword);

    // Guarded pointer: becomes null by itself if the window is destroyed elsewhere, which every
    // handler checks before touching widgets.
    QPointer<QWidget> window_;
    // Lifetime token: callbacks keep only weak copies and ignore replies once this object, and the
    // token with it, is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
