/*
 * Shows an Alert through one process-wide presenter that tests can swap out. The default presenter
 * builds a QMessageBox with plain, length-capped texts. It adds the buttons in the alert's order,
 * with the first accepting and the rest rejecting, and maps the clicked button back to a number
 * counted from FirstButtonReturn. runModal owns the box and blocks in exec. beginSheet opens the
 * box, lets it delete itself on close and calls the completion from its finished signal. The
 * presenter slot is guarded by a mutex, and each call works on its own shared_ptr copy.
 */
#include "platform/Alert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <mutex>

namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    // Warning leaves the switch for the shared return, so any Style value outside the three cases
    // also gets the warning icon.
    switch (style) {
    case Alert::Informational: return QMessageBox::Information;
    case Alert::Critical: return QMessageBox::Critical;
    case Alert::Warning: break;
    }
    return QMessageBox::Warning;
}

constexpr qsizetype kMaxShownCharacters = 600;
constexpr qsizetype kMaxShownLines = 20;

// Alert texts carry what servers and file names say: a long one would make a
// box taller than the screen, its buttons out of reach.
QString shownText(const QString& text)
{
    // The cut is at 600 characters or at the 20th newline, whichever comes first. Setting end to i
    // also ends the loop. Example: 30 lines of "aaaaaaaaaa\n" (11 characters each) put the 20th
    // newline at index 219, so end becomes 219 and that newline and the rest are dropped.
    qsizetype end = std::min(text.size(), kMaxShownCharacters);
    qsizetype lines = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (text[i] == QLatin1Char('\n') && ++lines == kMaxShownLines)
            end = i;
    // A cut between the two halves of a surrogate pair would leave a lone high surrogate, so the
    // cut steps back one place.
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate())
        --end;
    // Only a cut text gets the ellipsis. A text of at most 600 characters with fewer than 20
    // newlines comes back unchanged.
    return end < text.size() ? text.left(end) + QStringLiteral("…") : text;
}

// Builds the box; the buttons are returned in the alert's order. Its texts
// are plain: markup from a server or a file name must not become a link.
QMessageBox* makeBox(const Alert& alert, QWidget* parent, QList<QAbstractButton*>& buttons)
{
    auto* box = new QMessageBox(iconFor(alert.alertStyle()), QString(), QString(), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(shownText(alert.messageText()));
    box->setInformativeText(shownText(alert.informativeText()));
    // The box's text format does not reach the informative label, so that label is found by Qt's
    // internal object name and set to plain text as well. If no label has that name, it keeps Qt's
    // own format.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    for (const QString& title : alert.buttons())
        buttons.append(box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    return box;
}

int responseOf(const QMessageBox& box, const QList<QAbstractButton*>& buttons)
{
    // indexOf gives -1 when no button was clicked (clickedButton is null). Example: three buttons
    // and a closed box give 1000 + 2 = 1002.
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    // Closing the box without a button counts as the last button, the usual cancel.
    return Alert::FirstButtonReturn + (index >= 0 ? index : static_cast<int>(buttons.size()) - 1);
}

class MessageBoxPresenter : public Alert::Presenter {
public:
    int runModal(const Alert& alert, QWidget* parent) override
    {
        QList<QAbstractButton*> buttons;
        // The box is deleted only after responseOf has read its clicked button.
        std::unique_ptr<QMessageBox> box(makeBox(alert, parent, buttons));
        box->exec();
        return responseOf(*box, buttons);
    }

    void beginSheet(const Alert& alert, QWidget* window, Alert::Completion completion) override
    {
        QList<QAbstractButton*> buttons;
        QMessageBox* box = makeBox(alert, window, buttons);
        // buttons is captured by value, so the handler keeps the list after this function returns.
        // Using the box as the connection's context ties the handler's life to the box.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // With no window to attach to, the box blocks the whole application instead.
        box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion](int) {
            if (completion)
                completion(responseOf(*box, buttons));
        });
        // open returns at once, and the completion runs later from the event loop.
        box->open();
    }
};

std::mutex presenterMutex;
// The default presenter is made on first use. Callers must hold presenterMutex while they touch
// the slot.
std::shared_ptr<Alert::Presenter>& presenterSlot()
{
    static std::shared_ptr<Alert::Presenter> presenter = std::make_shared<MessageBoxPresenter>();
    return presenter;
}

std::shared_ptr<Alert::Presenter> currentPresenter()
{
    std::lock_guard lock(presenterMutex);
    // Returning a copy keeps the presenter alive through a call even if setPresenter swaps it
    // meanwhile.
    return presenterSlot();
}

} // namespace

void Alert::Presenter::beginSheet(const Alert& alert, QWidget* window, Completion completion)
{
    // The default sheet blocks in runModal and calls the completion before returning.
    const int response = runModal(alert, window);
    if (completion)
        completion(response);
}

void Alert::setPresenter(std::shared_ptr<Presenter> presenter)
{
    std::lock_guard lock(presenterMutex);
    // A null presenter installs a fresh default presenter.
    presenterSlot() = presenter ? std::move(presenter) : std::make_shared<MessageBoxPresenter>();
}

QStringList Alert::buttons() const
{
    // An alert with no titles answers with the single OK button, so a box is never shown without
    // buttons.
    return buttons_.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons_;
}

int Alert::runModal(QWidget* parent) const
{
    return currentPresenter()->runModal(*this, parent);
}

void Alert::beginSheetModalForWindow(QWidget* window, Completion completion) const
{
    currentPresenter()->beginSheet(*this, window, std::move(completion));
}
