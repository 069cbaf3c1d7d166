/*
 * Turns an OpenPanel's settings into a Qt file dialog and shows it through a replaceable
 * presenter. The presenter lives in a process-wide slot that setPresenter writes and
 * currentPresenter reads, both under one mutex. runModal waits for the answer and keeps the paths
 * in urls_. beginSheetModalForWindow hands the paths only to the completion, and only on OK.
 */
#include "platform/OpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

namespace {

// A dialog that accepts files and folders alike: a chosen folder is taken as
// it is instead of being entered.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    // When every chosen path exists, QDialog::accept closes the dialog as it is, which keeps a
    // chosen folder instead of entering it. As soon as one path does not exist, QFileDialog's own
    // accept handles the selection.
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty())
            return;
        for (const QString& path : chosen)
            if (!QFileInfo::exists(path))
                return QFileDialog::accept();
        QDialog::accept();
    }
};

// Lists each type in lower and upper case; {"heic", "JPG"} gives "*.heic *.HEIC *.jpg *.JPG".
QString nameFilter(const QStringList& types)
{
    QStringList patterns;
    for (const QString& type : types)
        patterns << QStringLiteral("*.") + type.toLower() << QStringLiteral("*.") + type.toUpper();
    return patterns.join(QLatin1Char(' '));
}

QFileDialog* makeDialog(const OpenPanel& panel, QWidget* parent)
{
    const bool both = panel.canChooseFiles() && panel.canChooseDirectories();
    QFileDialog* dialog = both ? new FilesAndFoldersDialog(parent) : new QFileDialog(parent);
    // When both files and folders are allowed, the dialog is Qt's own widget dialog, which the
    // accept override is written for.
    dialog->setOption(QFileDialog::DontUseNativeDialog, both);
    // When files cannot be chosen, the mode is Directory, even if folders are not allowed either.
    if (!panel.canChooseFiles())
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(panel.allowsMultipleSelection() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The filter is set only when files can be chosen, so a folder-only dialog is not narrowed by
    // extensions.
    if (!panel.allowedFileTypes().isEmpty() && panel.canChooseFiles())
        dialog->setNameFilter(nameFilter(panel.allowedFileTypes()));
    if (!panel.prompt().isEmpty())
        dialog->setLabelText(QFileDialog::Accept, panel.prompt());
    if (!panel.directory().isEmpty())
        dialog->setDirectory(panel.directory());
    return dialog;
}

class FileDialogPresenter : public OpenPanel::Presenter {
public:
    int runModal(const OpenPanel& panel, QWidget* parent, QStringList& chosen) override
    {
        // The dialog is deleted when runModal returns, whatever the answer.
        std::unique_ptr<QFileDialog> dialog(makeDialog(panel, parent));
        if (dialog->exec() != QDialog::Accepted)
            return OpenPanel::Cancel;
        chosen = dialog->selectedFiles();
        return OpenPanel::OK;
    }

    void beginSheet(const OpenPanel& panel, QWidget* window, OpenPanel::Completion completion) override
    {
        QFileDialog* dialog = makeDialog(panel, window);
        // The dialog deletes itself once closed. The lambda runs in the dialog's context, so it
        // cannot outlive it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
            const bool ok = result == QDialog::Accepted;
            completion(ok ? OpenPanel::OK : OpenPanel::Cancel, ok ? dialog->selectedFiles() : QStringList());
        });
        // open() returns at once; the answer comes later through finished.
        dialog->open();
    }
};

std::mutex presenterMutex;
std::shared_ptr<OpenPanel::Presenter>& presenterSlot()
{
    // The default presenter is created when the slot is first used.
    static std::shared_ptr<OpenPanel::Presenter> presenter = std::make_shared<FileDialogPresenter>();
    return presenter;
}

// Returns a copy taken under the lock, so a presenter that is replaced during a call stays alive
// until that call ends.
std::shared_ptr<OpenPanel::Presenter> currentPresenter()
{
    std::lock_guard lock(presenterMutex);
    return presenterSlot();
}

} // namespace

// Runs the modal dialog and calls the completion before returning, so callers of the default
// presenter get their answer synchronously.
void OpenPanel::Presenter::beginSheet(const OpenPanel& panel, QWidget* window, Completion completion)
{
    QStringList chosen;
    const int response = runModal(panel, window, chosen);
    completion(response, chosen);
}

void OpenPanel::setPresenter(std::shared_ptr<Presenter> presenter)
{
    std::lock_guard lock(presenterMutex);
    // A null argument installs a new real-dialog presenter, so the slot is never empty.
    presenterSlot() = presenter ? std::move(presenter) : std::make_shared<FileDialogPresenter>();
}

OpenPanel OpenPanel::folderPanel()
{
    OpenPanel panel;
    panel.setCanChooseFiles(false);
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(false);
    return panel;
}

int OpenPanel::runModal(QWidget* parent)
{
    QStringList chosen;
    const int response = currentPresenter()->runModal(*this, parent, chosen);
    // A Cancel clears the paths of any earlier OK, so URLs() never shows stale paths.
    urls_ = response == OK ? chosen : QStringList();
    return response;
}

void OpenPanel::beginSheetModalForWindow(QWidget* window, Completion completion)
{
    // The panel may be gone when the answer comes, so the completion alone gets the paths.
    currentPresenter()->beginSheet(*this, window, [completion = std::move(completion)](int response, const QStringList& paths) {
        // An empty completion is ignored. Paths that a presenter offers with a Cancel are not
        // passed on.
        if (completion)
            completion(response, response == OK ? paths : QStringList());
    });
}
