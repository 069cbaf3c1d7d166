/*
 * Keeps one preview panel for the process. The panel asks its data source for the first item and
 * hands it to a presenter, which tests can replace. The real presenter builds a window with a
 * label the first time it shows something and reuses it. It shows the file's image scaled down to
 * fit the screen, or the file name when the image cannot be read. loadImage reads at most a fixed
 * number of bytes and recognises JPEG 2000 from the bytes.
 */
#include "platform/PreviewPanel.h"

#include "platform/ImageRep.h"
#include "platform/Jpeg2000Codec.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Set only by sharedPreviewPanel, so it says whether the panel has ever been created.
bool panelCreated = false;

// Files larger than this are not read for the preview.
constexpr qint64 kMaxPreviewBytes = 512LL * 1024 * 1024;

class WindowPresenter : public PreviewPanel::Presenter {
public:
    // window_ is a QPointer, so a window already destroyed elsewhere leaves it null and nothing is
    // deleted twice.
    ~WindowPresenter() override { delete window_; }

    void show(const QUrl& url, bool floating) override
    {
        if (!window_)
            build();
        const QString path = url.toLocalFile();
        const QImage image = PreviewPanel::loadImage(path);
        window_->setWindowTitle(QFileInfo(path).fileName());
        // An image that cannot be read shows the file name instead.
        if (image.isNull())
            label_->setText(QFileInfo(path).fileName());
        else
            label_->setPixmap(QPixmap::fromImage(fitted(image)));
        // show() comes after the flag change, because changing window flags can hide a window that
        // is visible.
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    void hide() override
    {
        if (window_)
            window_->hide();
    }

    bool isShown() const override { return window_ && window_->isVisible(); }

private:
    void build()
    {
        window_ = new QWidget(nullptr, Qt::Window);
        label_ = new QLabel(window_);
        label_->setAlignment(Qt::AlignCenter);
        // A file name is shown as it is, never read as markup.
        label_->setTextFormat(Qt::PlainText);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label_);
    }

    QImage fitted(const QImage& image) const
    {
        const QScreen* screen = window_->screen();
        // The room is 80% of the screen's available area; a 1920×1080 available area gives
        // 1536×864.
        const QSize room = screen ? screen->availableSize() * 0.8 : QSize(1024, 768);
        // Images that already fit are not enlarged.
        if (image.width() <= room.width() && image.height() <= room.height())
            return image;
        // Keeps the aspect ratio: a 3000×2000 image in 1536×864 becomes 1296×864.
        return image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QPointer<QWidget> window_;
    QLabel* label_ = nullptr;
};

} // namespace

PreviewPanel::PreviewPanel() : presenter_(std::make_unique<WindowPresenter>()) {}

bool PreviewPanel::sharedPreviewPanelExists()
{
    return panelCreated;
}

PreviewPanel& PreviewPanel::sharedPreviewPanel()
{
    // The static is initialised once, even with callers on several threads, and the panel is never
    // deleted.
    static PreviewPanel* panel = [] {
        panelCreated = true;
        return new PreviewPanel;  // lives for the process, like the window it shows
    }();
    return *panel;
}

void PreviewPanel::setPresenter(std::unique_ptr<Presenter> presenter)
{
    // Setting a presenter also creates the shared panel if it does not exist yet.
    PreviewPanel& panel = sharedPreviewPanel();
    // Hides with the outgoing presenter before it is destroyed by the assignment.
    panel.orderOut();
    panel.presenter_ = presenter ? std::move(presenter) : std::make_unique<WindowPresenter>();
}

QImage PreviewPanel::loadImage(const QString& path)
{
    // Devices and pipes report no size and may never end: plain files only,
    // and never more than the limit even if the file grows meanwhile.
    RegularFile file(path);
    // A file that cannot be opened, or that is over the limit, gives a null image.
    if (!file.isOpen() || file.size() > kMaxPreviewBytes)
        return QImage();
    const std::optional<QByteArray> bytes = file.readAll(kMaxPreviewBytes + 1);
    // The second size check catches a file that grew past the limit after its size was taken.
    if (!bytes || bytes->size() > kMaxPreviewBytes)
        return QImage();
    // JPEG 2000 is recognised by content, so a .JPEG name holding JPEG 2000 bytes still decodes.
    if (Jpeg2000Codec::isJpeg2000(*bytes))
        return Jpeg2000Codec::decode(*bytes);
    ImageRep::allowEngineSizedImages();
    return QImage::fromData(*bytes);
}

bool PreviewPanel::isVisible() const
{
    return presenter_->isShown();
}

QUrl PreviewPanel::firstItem() const
{
    // No data source or no items gives an empty URL; only index 0 is ever shown.
    if (!dataSource_ || dataSource_->numberOfPreviewItems() < 1)
        return QUrl();
    return dataSource_->previewItemAtIndex(0);
}

void PreviewPanel::makeKeyAndOrderFront()
{
    // current_ is updated even when it is an empty URL, so currentURL tracks what was last handed
    // to the presenter.
    current_ = firstItem();
    presenter_->show(current_, floating_);
}

void PreviewPanel::orderOut()
{
    presenter_->hide();
}

void PreviewPanel::reloadData()
{
    // A hidden panel is left hidden instead of being brought up by a reload.
    if (isVisible())
        makeKeyAndOrderFront();
}
