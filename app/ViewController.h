#pragma once

#include "app/ConversionRun.h"
#include "app/ConversionRunDelegate.h"
#include "app/ConverterSettings.h"
#include "app/DragDropView.h"
#include "app/HeicFileList.h"
#include "app/NSTableCellDeleteViewDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class NSMianWindow;
class QWidget;

// The converter window's controller: the list of HEIC files, the output
// settings, the list's buttons and texts, and the convert/stop button that
// drives a ConversionRun.
class ViewController : public QObject,
                       public NSTableCellDeleteViewDelegate,
                       public DragDropViewDelegate,
                       public ConversionRunDelegate {
    Q_OBJECT
public:
    ViewController(NSMianWindow& window, ConverterSettings settings, QObject* parent = nullptr);
    ~ViewController() override;

    // The controller whose view was loaded; nullptr before.
    static ViewController* shareInstance();

    void viewDidLoad();

    // Settings and run state.
    const QString& SaveSuff() const { return SaveSuff_; }
    float ImageZooming() const { return ImageZooming_; }
    int32_t nQuality() const { return nQuality_; }
    const QString& CachePath() const { return CachePath_; }
    const std::optional<QString>& SavePath() const { return SavePath_; }
    bool isSaveHEICPath() const { return isSaveHEICPath_; }
    bool bExif() const { return bExif_; }
    bool isStopTo() const { return run_.isStopTo(); }
    bool isExifEnabled() const;
    HeicFileList& TablePathArr() { return TablePathArr_; }
    ConversionRun& run() { return run_; }
    NSMianWindow& window() { return window_; }

    // Menu actions: the chosen item's index is its tag.
    void OutFileTypeMenuEvent(int index);
    void SelectImageSizeEvent(int tag);
    void ImageQualityEvent(int tag);

    // List actions.
    void AddHeicFileBtEvent();
    bool AddHeicPath(const QString& path);
    void dragDropViewFileList(const QStringList& paths) override;
    int numberOfRowsInTableView() const { return TablePathArr_.size(); }
    QWidget* tableView(const QString& identifier, int row);
    void DeleteEvent(const std::shared_ptr<NSDazeDiData>& row) override;
    void PreViewEvent(const std::shared_ptr<NSDazeDiData>& row) override;
    void RemoverAllBtEvent();
    void AllSelectBtEvent(bool checked);
    void SelectEvent() override;
    void AllDeleteBtEvent();

    // Output folder actions.
    void SaveHEICPathBTEvent();
    void SaveCustomPathBTEvent();
    void OpenPathBtEvent();
    void SelectPathBtEvent();

    void RefreshUI();
    // The title's log-in entry: the log-in window of the language, unless a user is logged in.
    void TitleLoginEven();
    // The controls and the keys of their texts, as RefreshUI sets them.
    std::vector<std::pair<QWidget*, QString>> RefreshUIKeys() const;

    // The run.
    void DAZEDiBtEvent();
    void ToBtState(bool enabled);

    static QString byte(uint64_t size);
    // The image data re-encoded as JPEG with a compression factor from 0 to 1; empty for empty data.
    static QByteArray compressedImageDataWithImg(const QByteArray& data, double factor);
    static int heightForString(const QString& text, int fontSize);
    // "ConversionSuccessful" and the like: the first %d, %i, %ld or %@ of
    // the text becomes the count; any other '%' stays as it is.
    static QString insertCount(const QString& format, int32_t count);

private:
    void conversionRowFailed(int row, const QString& key) override;
    void conversionRowWritten(int row, const QString& path) override;
    void conversionRowAnimating(int row, int dots) override;
    void conversionStopped() override;
    void conversionFinished(int32_t count) override;
    void runEnded();

    void connectActions();
    void placeAccountView();
    void fillMenus();
    void applyFolderMode();
    void refreshListView();
    void reloadData();
    void showConvertButton();
    bool refuseWhileRunning();
    void informativeAlert(const QString& key);
    std::shared_ptr<NSDazeDiData> runRow(int row) const;

    NSMianWindow& window_;
    ConverterSettings settings_;
    HeicFileList TablePathArr_;
    ConversionRun run_;
    std::vector<std::shared_ptr<NSDazeDiData>> runRows_;
    QString SaveSuff_ = QStringLiteral("JPG");
    float ImageZooming_ = 1.0f;
    int32_t nQuality_ = 100;
    QString CachePath_;
    std::optional<QString> SavePath_;
    bool isSaveHEICPath_ = true;
    bool bExif_ = false;
    QPointer<QWidget> accountView_;
};
