#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// A panel that lets the user choose files, folders or both. The chosen paths
// are read with URLs() after an OK answer (1); Cancel answers 0.
class OpenPanel {
public:
    static constexpr int OK = 1;
    static constexpr int Cancel = 0;
    using Completion = std::function<void(int response, const QStringList& paths)>;

    // Shows panels; tests replace it so nothing waits for a person. A
    // presenter answers with the response and the chosen paths.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual int runModal(const OpenPanel& panel, QWidget* parent, QStringList& chosen) = 0;
        // The default answers at once with runModal's result.
        virtual void beginSheet(const OpenPanel& panel, QWidget* window, Completion completion);
    };

    // nullptr restores the presenter that shows real file dialogs.
    static void setPresenter(std::shared_ptr<Presenter> presenter);

    // A panel for one folder, files not selectable.
    static OpenPanel folderPanel();

    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool value) { canChooseFiles_ = value; }
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool value) { canChooseDirectories_ = value; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool value) { allowsMultipleSelection_ = value; }
    // File extensions without the dot, matched in any case; empty allows all.
    QStringList allowedFileTypes() const { return allowedFileTypes_; }
    void setAllowedFileTypes(const QStringList& types) { allowedFileTypes_ = types; }
    QString prompt() const { return prompt_; }
    void setPrompt(const QString& prompt) { prompt_ = prompt; }
    QString directory() const { return directory_; }
    void setDirectory(const QString& directory) { directory_ = directory; }

    int runModal(QWidget* parent = nullptr);
    // The completion gets the chosen paths: the panel may be gone by then.
    void beginSheetModalForWindow(QWidget* window, Completion completion);
    QStringList URLs() const { return urls_; }

private:
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
    QStringList allowedFileTypes_;
    QString prompt_;
    QString directory_;
    QStringList urls_;
};
