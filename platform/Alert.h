#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// A message box with buttons, run modally or attached to a window as a sheet.
// The buttons answer 1000, 1001, ... in the order they were added; an alert
// without buttons gets one "OK" button.
class Alert {
public:
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    static constexpr int FirstButtonReturn = 1000;
    using Completion = std::function<void(int response)>;

    // Shows alerts; tests replace it so nothing waits for a person.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual int runModal(const Alert& alert, QWidget* parent) = 0;
        // The default answers at once with runModal's result.
        virtual void beginSheet(const Alert& alert, QWidget* window, Completion completion);
    };

    // nullptr restores the presenter that shows real message boxes.
    static void setPresenter(std::shared_ptr<Presenter> presenter);

    QString messageText() const { return messageText_; }
    void setMessageText(const QString& text) { messageText_ = text; }
    QString informativeText() const { return informativeText_; }
    void setInformativeText(const QString& text) { informativeText_ = text; }
    Style alertStyle() const { return style_; }
    void setAlertStyle(Style style) { style_ = style; }
    QStringList buttons() const;
    void addButtonWithTitle(const QString& title) { buttons_.append(title); }

    int runModal(QWidget* parent = nullptr) const;
    // completion may be empty: the answer is then dropped.
    void beginSheetModalForWindow(QWidget* window, Completion completion = {}) const;

private:
    QString messageText_;
    QString informativeText_;
    Style style_ = Warning;
    QStringList buttons_;
};
