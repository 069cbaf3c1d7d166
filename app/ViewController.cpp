/*
 * Drives the main window. It keeps the file list in TablePathArr_ and builds each table row's four
 * cell widgets from it. Menu, button and drop events become list changes or settings, and the
 * convert button starts and stops a ConversionRun on a snapshot of the selected rows. viewDidLoad
 * must run once after construction: it registers the shared instance, prepares the cache folder,
 * fills the menus and connects the controls. While a run is active, list changes are refused and
 * the settings controls are disabled. The run reports back through the conversionRow and
 * conversion methods, which find rows in runRows_ by index.
 */
#include "app/ViewController.h"

#include "app/Localized.h"
#include "app/NSDazeDiData.h"
#include "app/NSMianWindow.h"
#include "app/NSOCPreView.h"
#include "app/NSTableCellDeleteView.h"
#include "app/NSTableCellFileName.h"
#include "app/NSTableCellFileSize.h"
#include "app/NSTableCellStateView.h"
#include "app/SizeText.h"

#include "platform/Alert.h"
#include "platform/ImageRep.h"
#include "platform/OpenPanel.h"
#include "platform/Paths.h"
#include "ui/NSButtonExtensions.h"
#include "ui/NamedImage.h"
#include "user/DesktopOpener.h"
#include "user/EnLoginWindowController.h"
#include "user/HomeUserHeadView.h"
#include "user/NSLoginWindow.h"
#include "user/NSUserInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QUrl>

#include <cmath>

namespace {

// The controller returned by shareInstance. It is set in viewDidLoad and is null before that and
// after the destructor clears it.
ViewController* g_instance = nullptr;

// The text buttons' title colour, given as 0–255 components divided into the 0–1 range that
// fromRgbF takes.
const QColor kTitleColour = QColor::fromRgbF(18 / 255.0f, 105 / 255.0f, 113 / 255.0f, 1.0f);

void setButtonTitle(QAbstractButton& button, const QString& title, const QColor& colour)
{
    button.setText(title);
    NSButtonExtensions::setTextColor(button, colour);
}

} // namespace

ViewController::ViewController(NSMianWindow& window, ConverterSettings settings, QObject* parent)
    : QObject(parent), window_(window), settings_(settings), run_(*this)
{
}

ViewController::~ViewController()
{
    // The account view outlives this window: take it out before the window deletes its children.
    if (QWidget* account = accountView_.data())
        account->setParent(nullptr);
    // The pointer is cleared only when it still names this object, so a newer registered
    // controller is left in place.
    if (g_instance == this)
        g_instance = nullptr;
}

ViewController* ViewController::shareInstance()
{
    return g_instance;
}

void ViewController::viewDidLoad()
{
    g_instance = this;
    // The cache folder is created and emptied of earlier runs' leftovers before any run can start.
    // The run later receives this folder as its CachePath.
    CachePath_ = QStringLiteral("%1/.Photov").arg(Paths::caches());
    QDir().mkpath(CachePath_);
    ConversionRun::clearLeftovers(CachePath_);
    placeAccountView();

    window_.DropView->RegisterForDragged();
    window_.DropView->setDelegate(this);
    TablePathArr_.removeAll();

    window_.ShowPath->setText(settings_.initialSavePath());
    isSaveHEICPath_ = settings_.isSaveHEICPath();
    // isSaveHEICPath_ true means outputs go next to their sources. In that case the path field and
    // the folder button are disabled.
    applyFolderMode();

    fillMenus();
    NSButtonExtensions::setTextColor(*window_.Exif, kTitleColour);
    NSButtonExtensions::setTextColor(*window_.OpenPathBt, kTitleColour);
    NSButtonExtensions::setTextColor(*window_.AddHeicFileBt, Qt::gray);
    NSButtonExtensions::setTextColor(*window_.AddFileBt, kTitleColour);
    // Exif is enabled only for formats ConverterSettings accepts; fillMenus has just reset the
    // format to JPG.
    window_.Exif->setEnabled(isExifEnabled());

    showConvertButton();
    window_.TableNavigationView->hide();
    window_.TableView->setAlternatingRowColors(false);
    connectActions();
    RefreshUI();
}

void ViewController::placeAccountView()
{
    // The account widget is shared; it is moved into this window's title layout. accountView_
    // keeps it so the destructor can detach it.
    QWidget* account = HomeUserHeadView::shareInstance().view();
    auto* layout = qobject_cast<QHBoxLayout*>(window_.UserOperationView->layout());
    // A box layout is created only when the view has none of that kind. Otherwise the existing one
    // is reused.
    if (!layout) {
        layout = new QHBoxLayout(window_.UserOperationView);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Centred in the title's height, like the title's other controls.
    layout->addWidget(account, 0, Qt::AlignVCenter);
    accountView_ = account;
}

void ViewController::TitleLoginEven()
{
    if (NSUserInfo::shareInstance().isLogin())
        return;
    // Language code 1 opens one login window; any other code opens the other.
    if (NSUserInfo::shareInstance().Language() == 1)
        NSLoginWindow::shareInstance().ShowLogin(nullptr);
    else
        EnLoginWindowController::shareInstance().ShowLogin(nullptr);
}

void ViewController::fillMenus()
{
    window_.OutFileType->clear();
    window_.OutFileType->addItems(ConverterSettings::formatTitles());
    window_.OutFileType->setCurrentIndex(0);
    // The fields must match the menu items shown, because later only user choices update them.
    // Here menu index 0 goes with "JPG", and the last size and quality entries go with zoom 1.0
    // and quality 100.
    SaveSuff_ = QStringLiteral("JPG");
    for (QComboBox* menu : {window_.SelectImageSize, window_.ImageQuality}) {
        menu->clear();
        menu->addItems(ConverterSettings::percentTitles());
        menu->setCurrentIndex(menu->count() - 1);
    }
    ImageZooming_ = 1.0f;
    nQuality_ = 100;
}

void ViewController::connectActions()
{
    // activated is emitted only on user choice, so the setCurrentIndex calls in fillMenus do not
    // reach these handlers.
    connect(window_.OutFileType, &QComboBox::activated, this, &ViewController::OutFileTypeMenuEvent);
    connect(window_.SelectImageSize, &QComboBox::activated, this, &ViewController::SelectImageSizeEvent);
    connect(window_.ImageQuality, &QComboBox::activated, this, &ViewController::ImageQualityEvent);
    connect(window_.AddHeicFileBt, &QPushButton::clicked, this, &ViewController::AddHeicFileBtEvent);
    // Both add buttons open the same file panel.
    connect(window_.AddFileBt, &QPushButton::clicked, this, &ViewController::AddHeicFileBtEvent);
    connect(window_.AllSelectBt, &QCheckBox::clicked, this, &ViewController::AllSelectBtEvent);
    connect(window_.AllDeleteBt, &QPushButton::clicked, this, &ViewController::AllDeleteBtEvent);
    connect(window_.SaveHEICPath, &QRadioButton::clicked, this, &ViewController::SaveHEICPathBTEvent);
    connect(window_.SaveCustomPath, &QRadioButton::clicked, this, &ViewController::SaveCustomPathBTEvent);
    connect(window_.OpenPathBt, &QPushButton::clicked, this, &ViewController::OpenPathBtEvent);
    connect(window_.SelectPathBt, &QPushButton::clicked, this, &ViewController::SelectPathBtEvent);
    connect(window_.DazeDiBt, &QPushButton::clicked, this, &ViewController::DAZEDiBtEvent);
}

bool ViewController::isExifEnabled() const
{
    return ConverterSettings::isExifEnabled(SaveSuff_);
}

void ViewController::OutFileTypeMenuEvent(int index)
{
    const QString title = window_.OutFileType->itemText(index);
    // An empty title leaves the previous suffix and the Exif state unchanged.
    if (title.isEmpty())
        return;
    SaveSuff_ = title;
    window_.Exif->setEnabled(isExifEnabled());
}

void ViewController::SelectImageSizeEvent(int tag)
{
    // The tag is the menu index from activated; ConverterSettings maps it to a zoom factor.
    ImageZooming_ = ConverterSettings::zoomForTag(tag);
}

void ViewController::ImageQualityEvent(int tag)
{
    nQuality_ = ConverterSettings::qualityForTag(tag);
}

// The list.

void ViewController::AddHeicFileBtEvent()
{
    OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(true);
    // The panel offers only heic files. A chosen folder is expanded by the list itself rather than
    // by AddHeicPath.
    panel.setAllowedFileTypes({QStringLiteral("heic")});
    if (panel.runModal(&window_) != OpenPanel::OK)
        return;
    for (const QString& path : panel.URLs()) {
        if (QFileInfo(path).isDir())
            TablePathArr_.addFolderEntries(path);
        else
            AddHeicPath(path);
    }
    refreshListView();
}

bool ViewController::AddHeicPath(const QString& path)
{
    return TablePathArr_.AddHeicPath(path);
}

void ViewController::dragDropViewFileList(const QStringList& paths)
{
    // Dropping is refused until the run has ended, stopping included, with
    // the same answer as every other change of the list.
    if (refuseWhileRunning())
        return;
    for (const QString& path : paths)
        AddHeicPath(path);
    refreshListView();
}

QWidget* ViewController::tableView(const QString& identifier, int index)
{
    // An index with no row data yields no widget.
    const std::shared_ptr<NSDazeDiData> row = TablePathArr_.at(index);
    if (!row)
        return nullptr;
    // The identifier picks one of four column kinds; an unknown one yields no cell. Cells that
    // report user actions get this controller as their delegate.
    if (identifier == QLatin1String("name")) {
        auto* cell = new NSTableCellFileName;
        cell->setDelegate(this);
        cell->setDazeDiData(row);
        return cell;
    }
    if (identifier == QLatin1String("size")) {
        auto* cell = new NSTableCellFileSize;
        cell->FileSize()->setText(row->HeicFileSize());
        return cell;
    }
    if (identifier == QLatin1String("delete")) {
        auto* cell = new NSTableCellDeleteView;
        cell->setDelegate(this);
        cell->setDazeDiData(row);
        return cell;
    }
    if (identifier == QLatin1String("state")) {
        auto* cell = new NSTableCellStateView;
        cell->setDazeDiData(row);
        return cell;
    }
    return nullptr;
}

void ViewController::reloadData()
{
    QTableWidget& table = *window_.TableView;
    // Every cell widget of every row is rebuilt. QTableWidget deletes a widget when another
    // replaces it. The loop reads the first four names of NSMianWindow::kColumns.
    table.setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < 4; ++column)
            table.setCellWidget(row, column, tableView(QString::fromLatin1(NSMianWindow::kColumns[column]), row));
}

void ViewController::refreshListView()
{
    // While rows exist, the large add button is hidden and the navigation bar and alternating
    // colours are shown.
    const bool rows = !TablePathArr_.isEmpty();
    window_.AddHeicFileBt->setHidden(rows);
    window_.TableNavigationView->setVisible(rows);
    window_.TableView->setAlternatingRowColors(rows);
    reloadData();
    // Every change of the list can change whether all rows are selected.
    SelectEvent();
}

bool ViewController::refuseWhileRunning()
{
    // Refuses a change while a run is active, including while a stop is still pending. The user is
    // told why, and true is returned so callers return early.
    if (!run_.isRunning())
        return false;
    informativeAlert(QStringLiteral("HeicFileToing"));
    return true;
}

void ViewController::informativeAlert(const QString& key)
{
    Alert alert;
    alert.addButtonWithTitle(Localized::string(QStringLiteral("OK")));
    alert.setMessageText(Localized::string(QStringLiteral("Prompt")));
    alert.setInformativeText(Localized::string(key));
    alert.setAlertStyle(Alert::Informational);
    alert.runModal(&window_);
}

void ViewController::DeleteEvent(const std::shared_ptr<NSDazeDiData>& row)
{
    if (refuseWhileRunning())
        return;
    TablePathArr_.remove(row);
    refreshListView();
}

void ViewController::PreViewEvent(const std::shared_ptr<NSDazeDiData>& row)
{
    if (row)
        NSOCPreView::shareInstance().PreViewFilePaht(QUrl::fromLocalFile(row->ToPath()));
}

void ViewController::RemoverAllBtEvent()
{
    if (refuseWhileRunning() || TablePathArr_.isEmpty())
        return;
    Alert alert;
    alert.addButtonWithTitle(Localized::string(QStringLiteral("RemoveAll")));
    alert.addButtonWithTitle(Localized::string(QStringLiteral("Cancel")));
    alert.setMessageText(Localized::string(QStringLiteral("Prompt")));
    alert.setInformativeText(Localized::string(QStringLiteral("isRemoveAllTitle")));
    // Only the first button, RemoveAll, clears the list. Cancel or any other answer leaves it
    // unchanged.
    if (alert.runModal(&window_) != Alert::FirstButtonReturn)
        return;
    TablePathArr_.removeAll();
    refreshListView();
}

void ViewController::AllSelectBtEvent(bool checked)
{
    // Reloaded so each row's cells show the new selection state.
    TablePathArr_.setAllSelected(checked);
    reloadData();
}

void ViewController::SelectEvent()
{
    window_.AllSelectBt->setChecked(TablePathArr_.isAllSelected());
}

void ViewController::AllDeleteBtEvent()
{
    if (refuseWhileRunning())
        return;
    TablePathArr_.removeSelected();
    refreshListView();
}

// The output folder.

void ViewController::applyFolderMode()
{
    // The radio pair and the path controls' enablement all derive from the one flag.
    window_.SaveHEICPath->setChecked(isSaveHEICPath_);
    window_.SaveCustomPath->setChecked(!isSaveHEICPath_);
    window_.ShowPath->setEnabled(!isSaveHEICPath_);
    window_.SelectPathBt->setEnabled(!isSaveHEICPath_);
}

void ViewController::SaveHEICPathBTEvent()
{
    isSaveHEICPath_ = true;
    applyFolderMode();
    // Remembered in settings, which viewDidLoad reads back through isSaveHEICPath.
    settings_.rememberSaveHEICPath(true);
}

void ViewController::SaveCustomPathBTEvent()
{
    isSaveHEICPath_ = false;
    applyFolderMode();
    settings_.rememberSaveHEICPath(false);
}

void ViewController::OpenPathBtEvent()
{
    // Opens the folder named in the path field. Localized::string is passed so the opener can
    // localize its own messages.
    DesktopOpener::open(QUrl::fromLocalFile(window_.ShowPath->text()), &window_, &Localized::string);
}

void ViewController::SelectPathBtEvent()
{
    OpenPanel panel = OpenPanel::folderPanel();
    panel.setCanChooseFiles(false);
    panel.setCanChooseDirectories(true);
    panel.setPrompt(Localized::string(QStringLiteral("Select")));
    // The sheet's callback may arrive after this controller is gone. The guarded pointer then
    // makes it do nothing.
    QPointer<ViewController> self = this;
    panel.beginSheetModalForWindow(&window_, [self](int response, const QStringList& paths) {
        if (!self || response != OpenPanel::OK || paths.isEmpty())
            return;
        // Only the first chosen path is used, both for the field and for the saved setting.
        self->window_.ShowPath->setText(paths.front());
        self->settings_.rememberSavePath(paths.front());
    });
}

// Texts.

std::vector<std::pair<QWidget*, QString>> ViewController::RefreshUIKeys() const
{
    // Pairs each control with its localization key. RefreshUI sets a label's or button's text from
    // it, and a control that is neither is skipped.
    return {
        {window_.AllSelectBt, "AllSelect"},           {window_.AllDeleteBt, "AllDelete"},
        {window_.FileNameTitle, "FileName"},          {window_.FileSizeTitle, "FileSize"},
        {window_.FileStateTitle, "FileState"},        {window_.FilePreViewTitle, "Preview"},
        {window_.OutputFormatText, "OutputFormat"},   {window_.ImageSizeText, "ImageSize"},
        {window_.JPGEQualityText, "JPGEQuality"},     {window_.Exif, "SaveExif"},
        {window_.OutputPath, "OutputPath"},           {window_.SaveHEICPath, "SourceFilePath"},
        {window_.SaveCustomPath, "CustomOutputPath"}, {window_.OpenPathBt, "OpenPath"},
        {window_.AddHeicFileBt, "AddHeicFileBt"},     {window_.AddFileBt, "AddFile"},
    };
}

void ViewController::RefreshUI()
{
    const bool chinese = NSUserInfo::shareInstance().Language() == 1;
    // Language code 1 selects one logo; any other code selects the other.
    window_.LogoImage->setPixmap(NamedImage::load(chinese ? QStringLiteral("LogoR") : QStringLiteral("HeadLogo")));
    window_.AppName->setText(QStringLiteral("Photoveer"));
    for (const auto& [control, key] : RefreshUIKeys()) {
        const QString text = Localized::string(key);
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
    }
    showConvertButton();
    NSButtonExtensions::setTextColor(*window_.OpenPathBt, kTitleColour);
    NSButtonExtensions::setTextColor(*window_.AddFileBt, kTitleColour);
    NSButtonExtensions::setTextColor(*window_.AllDeleteBt, kTitleColour);
    HomeUserHeadView::shareInstance().RefreshUI();
}

// The run.

void ViewController::showConvertButton()
{
    // The title follows the run, so a language change during a run keeps "Stop".
    QString title = Localized::string(QStringLiteral("Conversion"));
    QString image = QStringLiteral("ToBt");
    // isStopTo is true once stop() has been asked while the worker is still busy, so the button
    // then reads "Stoping".
    if (run_.isRunning()) {
        title = run_.isStopTo() ? Localized::string(QStringLiteral("Stoping"))
                                : Localized::string(QStringLiteral("Stop"));
        image = QStringLiteral("StopToBt");
    }
    setButtonTitle(*window_.DazeDiBt, title, Qt::white);
    window_.DazeDiBt->setIcon(NamedImage::load(image));
}

void ViewController::DAZEDiBtEvent()
{
    // The checks run in order: an empty list alerts, an active run is stopped, and an empty
    // selection alerts.
    if (TablePathArr_.isEmpty()) {
        informativeAlert(QStringLiteral("AddHeicFileTitle"));
        return;
    }
    if (run_.isRunning()) {
        // A second press while stopping is ignored: the worker is still busy.
        if (!run_.isStopTo()) {
            run_.stop();
            showConvertButton();
        }
        return;
    }
    // prepareSelectedForRun returns how many rows will run. Zero ends the press with an alert.
    // Otherwise the table is reloaded so the prepared rows show their new state.
    if (TablePathArr_.prepareSelectedForRun() == 0) {
        informativeAlert(QStringLiteral("SelectHeicFileTitle"));
        return;
    }
    reloadData();
    // An empty SavePath means each output goes next to its source. Otherwise the folder is taken
    // from the path field.
    SavePath_ = isSaveHEICPath_ ? std::nullopt : std::optional<QString>(window_.ShowPath->text());
    // EXIF is carried only when the box is both checked and enabled. A format without EXIF
    // therefore never carries it, even when the box stayed checked.
    bExif_ = window_.Exif->isChecked() && window_.Exif->isEnabled();

    ConversionSettings settings;
    settings.SaveSuff = SaveSuff_;
    settings.ImageZooming = ImageZooming_;
    settings.nQuality = nQuality_;
    settings.SavePath = SavePath_;
    settings.CachePath = CachePath_;
    settings.bExif = bExif_;
    // runRow looks up the run's reports in runRows_ by index until runEnded clears it.
    runRows_ = TablePathArr_.rows();
    run_.start(TablePathArr_.snapshot(), settings);
    showConvertButton();
    ToBtState(false);
}

void ViewController::ToBtState(bool enabled)
{
    window_.OutFileType->setEnabled(enabled);
    window_.SelectImageSize->setEnabled(enabled);
    window_.ImageQuality->setEnabled(enabled);
    // Exif is touched only when the current format allows it, so a disabled box stays disabled
    // when controls come back.
    if (isExifEnabled())
        window_.Exif->setEnabled(enabled);
    // The folder button stays off while outputs go next to their sources.
    window_.SelectPathBt->setEnabled(enabled && !isSaveHEICPath_);
    window_.AddFileBt->setEnabled(enabled);
    // The row animation runs while the controls are disabled and stops when they return.
    if (enabled)
        run_.stopAnimation();
    else
        run_.startAnimation();
}

std::shared_ptr<NSDazeDiData> ViewController::runRow(int row) const
{
    // An out-of-range index, including any index after runEnded cleared the rows, yields null and
    // the report is dropped.
    if (row < 0 || row >= static_cast<int>(runRows_.size()))
        return nullptr;
    return runRows_[static_cast<size_t>(row)];
}

void ViewController::conversionRowFailed(int row, const QString& key)
{
    if (const auto data = runRow(row))
        data->showError(Localized::string(key));
}

void ViewController::conversionRowWritten(int row, const QString& path)
{
    if (const auto data = runRow(row))
        data->showWritten(path);
}

void ViewController::conversionRowAnimating(int row, int dots)
{
    if (const auto data = runRow(row))
        data->showProgress(Localized::string(QStringLiteral("转换中")) + QString(dots, '.'));
}

void ViewController::runEnded()
{
    // A row the worker left without a report (the engine listed no file) must
    // not go on showing that it is being converted.
    for (const auto& row : runRows_)
        if (!row->ProgressText().isEmpty())
            row->showProgress(QString());
    // After clearing, any further report for this run finds no row and is ignored.
    runRows_.clear();
    showConvertButton();
    ToBtState(true);
}

void ViewController::conversionStopped()
{
    runEnded();
}

void ViewController::conversionFinished(int32_t count)
{
    runEnded();
    Alert alert;
    alert.addButtonWithTitle(Localized::string(QStringLiteral("OK")));
    alert.setMessageText(Localized::string(QStringLiteral("Prompt")));
    // Only the first placeholder is filled. For example, "Converted %d files" with count 4 becomes
    // "Converted 4 files".
    alert.setInformativeText(insertCount(Localized::string(QStringLiteral("ConversionSuccessful")), count));
    alert.setAlertStyle(Alert::Informational);
    alert.beginSheetModalForWindow(&window_);
}

// Helpers.

QString ViewController::byte(uint64_t size)
{
    return SizeText::byte(size);
}

QByteArray ViewController::compressedImageDataWithImg(const QByteArray& data, double factor)
{
    if (data.isEmpty())
        return {};
    // Empty data yields empty output. The factor is clamped to 0–1 and rounded to a percentage, so
    // 0.856 gives quality 86.
    const int quality = static_cast<int>(std::lround(std::clamp(factor, 0.0, 1.0) * 100));
    return ImageRep::decode(data).representation(ImageRep::FileType::JPEG, quality);
}

int ViewController::heightForString(const QString& text, int fontSize)
{
    QFont font = QApplication::font();
    font.setPointSize(fontSize);
    // Returns the height of the text's bounding rectangle in the application font at the given
    // point size. The text is laid out with word wrapping in a zero-sized rectangle.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 0, 0), Qt::TextWordWrap, text).height();
}

QString ViewController::insertCount(const QString& format, int32_t count)
{
    // Matches %d, %i, %ld, %li or %@. Only the first match is replaced; any later placeholder
    // stays as written.
    static const QRegularExpression placeholder(QStringLiteral("%(?:l?[di]|@)"));
    QString text = format;
    const QRegularExpressionMatch match = placeholder.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), QString::number(count));
    return text;
}
