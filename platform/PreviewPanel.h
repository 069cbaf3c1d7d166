#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>

// Supplies the panel's items.
class PreviewPanelDataSource {
public:
    virtual ~PreviewPanelDataSource() = default;
    virtual int numberOfPreviewItems() = 0;
    virtual QUrl previewItemAtIndex(int index) = 0;
};

// The shared preview panel: one window for the process that shows a file
// (images, JPEG 2000 included) and can be shown and hidden again.
class PreviewPanel {
public:
    // Puts the panel's content on screen; tests replace it.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual void show(const QUrl& url, bool floating) = 0;
        virtual void hide() = 0;
        // False as well once the user closed the window.
        virtual bool isShown() const = 0;
    };

    static bool sharedPreviewPanelExists();
    static PreviewPanel& sharedPreviewPanel();
    // nullptr restores the presenter that shows a real window. The panel is hidden first.
    static void setPresenter(std::unique_ptr<Presenter> presenter);

    // The image of a file for showing; JPEG 2000 is read whatever the name.
    // A null image when the file cannot be read as an image.
    static QImage loadImage(const QString& path);

    PreviewPanelDataSource* dataSource() const { return dataSource_; }
    // Non-owning; an owner going away sets it back to nullptr.
    void setDataSource(PreviewPanelDataSource* source) { dataSource_ = source; }
    bool isVisible() const;
    void makeKeyAndOrderFront();
    void orderOut();
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating) { floating_ = floating; }
    // Shows the data source's first item again when the panel is up.
    void reloadData();
    QUrl currentURL() const { return current_; }

private:
    PreviewPanel();
    QUrl firstItem() const;

    std::unique_ptr<Presenter> presenter_;
    PreviewPanelDataSource* dataSource_ = nullptr;
    bool floating_ = true;
    QUrl current_;
};
