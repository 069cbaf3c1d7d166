/*
 * Drives ViewController end to end through a real NSMianWindow, with alerts, open panels and the
 * workspace opener replaced by recorders, so each test can script the answers and read what the
 * user would have been told. The fixture builds the controller from a Defaults file in a temporary
 * folder, so calling makeController again acts as a relaunch that keeps the stored settings.
 * Conversion tests write small generated HEIC files, start a run through DAZEDiBtEvent or the
 * window's own button, and poll until the run no longer reports running. Several tests swap the
 * run's engine or pause hook for blocking versions to hold the worker at a known point, check how
 * the window refuses changes, and then release it.
 */
#include "app/ViewController.h"

#include "app/Localized.h"
#include "app/NSDazeDiData.h"
#include "app/NSMianWindow.h"
#include "app/NSTableCellFileName.h"
#include "app/NSTableCellStateView.h"

#include "platform/Alert.h"
#include "platform/Defaults.h"
#include "platform/ImageRep.h"
#include "platform/OpenPanel.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorSpace>
#include <QComboBox>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using testing_support::HeifFixture;

// Takes the place of modal alerts: keeps every informative text in the order shown and returns
// answer, which defaults to the first button, so confirmations go through unless a test sets
// another value.
struct AlertRecorder : Alert::Presenter {
    QStringList informative;
    int answer = Alert::FirstButtonReturn;
    int runModal(const Alert& alert, QWidget*) override
    {
        informative << alert.informativeText();
        return answer;
    }
};

// Takes the place of the open panel: copies the panel it was asked to show into seen, so a test
// can check its options, and hands back answer with response as the result.
struct PanelScript : OpenPanel::Presenter {
    QStringList answer;
    int response = OpenPanel::OK;
    OpenPanel seen;
    int runModal(const OpenPanel& panel, QWidget*, QStringList& chosen) override
    {
        seen = panel;
        chosen = answer;
        return response;
    }
};

// A file that cannot be opened reads as empty, so the signature checks that follow fail on it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same size and colours, whatever the colour space tag (BMP keeps none).
bool samePixels(const QImage& a, const QImage& b)
{
    // Different sizes never match; after that both images go through RGB32, so images decoded into
    // different formats compare by colour alone, four bytes per pixel, one line at a time.
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const size_t lineBytes = static_cast<size_t>(x.width()) * 4;
    for (int line = 0; line < x.height(); ++line)
        if (std::memcmp(x.constScanLine(line), y.constScanLine(line), lineBytes) != 0)
            return false;
    return true;
}

class ViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every dialog and every folder opening in the controller goes to these hooks, so no test
        // blocks on a modal window or opens a real folder.
        Alert::setPresenter(alerts);
        OpenPanel::setPresenter(panels);
        Workspace::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The settings file lives in the temporary folder and is kept across makeController calls,
        // so remembered settings can be checked on a second launch.
        defaults = std::make_unique<Defaults>(QString::fromStdString(dir.file("defaults.ini")));
        makeController();
    }

    void TearDown() override
    {
        // The controller goes before the hooks are cleared, so anything it shows while being
        // destroyed still reaches the recorders.
        controller.reset();
        Alert::setPresenter(nullptr);
        OpenPanel::setPresenter(nullptr);
        Workspace::setOpener({});
    }

    void makeController()
    {
        // The old controller must go before its window is replaced, since it holds a reference to
        // that window.
        controller.reset();
        window = std::make_unique<NSMianWindow>();
        controller = std::make_unique<ViewController>(*window, ConverterSettings(*defaults));
        controller->viewDidLoad();
        // The pause hook is cleared on each new controller so runs go straight through; tests that
        // need to hold the worker install their own hook after this.
        ConversionWorker::Services services = controller->run().services();
        services.pause = nullptr;
        controller->run().setServices(services);
    }

    std::string heic(const std::string& name, int images = 1)
    {
        // Calling this twice with one name rewrites the file and returns the same path, which is
        // how a test drops a duplicate.
        std::filesystem::create_directories(dir.file("src"));
        std::vector<testing_support::HeifImageSpec> specs;
        // Each image gets its own seed, so a file with several images holds distinct 64 by 48
        // pictures.
        for (int i = 0; i < images; ++i)
            specs.push_back({.width = 64, .height = 48, .seed = i});
        HeifFixture::write(dir.file("src/" + name), specs);
        return dir.file("src/" + name);
    }

    void drop(const std::vector<std::string>& paths)
    {
        QStringList list;
        for (const std::string& p : paths)
            list << QString::fromStdString(p);
        // Goes through the same delegate entry point a drag and drop uses, so the same filtering
        // and refusals apply.
        controller->dragDropViewFileList(list);
    }

    bool runEnded() const { return !controller->run().isRunning(); }
    // qWaitFor keeps the event loop running while it polls, for up to 60 seconds.
    void waitForRunEnd() { ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 60000)); }

    QStringList cacheEntries() const
    {
        // Hidden entries are listed too, so a leftover dot-file in the cache fails the emptiness
        // checks.
        return QDir(controller->CachePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    testing_support::TempDir dir;
    std::shared_ptr<AlertRecorder> alerts = std::make_shared<AlertRecorder>();
    std::shared_ptr<PanelScript> panels = std::make_shared<PanelScript>();
    QList<QUrl> opened;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<NSMianWindow> window;
    std::unique_ptr<ViewController> controller;
};

TEST_F(ViewControllerTest, LoadsWithTheDefaultSettings)
{
    EXPECT_EQ(ViewController::shareInstance(), controller.get());
    EXPECT_EQ(controller->SaveSuff(), "JPG");
    EXPECT_EQ(controller->ImageZooming(), 1.0f);
    EXPECT_EQ(controller->nQuality(), 100);
    // The cache is a hidden folder under the platform caches path, and it exists as soon as the
    // view has loaded.
    EXPECT_EQ(controller->CachePath(), Paths::caches() + "/.Photov");
    EXPECT_TRUE(QFileInfo(controller->CachePath()).isDir());
    // With no run going, isStopTo reads true.
    EXPECT_TRUE(controller->isStopTo());
    EXPECT_EQ(window->ShowPath->text(), Paths::downloads());
    // Outputs default to the sources' own folders, so the custom path controls start disabled
    // while ShowPath already shows the downloads folder.
    EXPECT_TRUE(window->SaveHEICPath->isChecked());
    EXPECT_FALSE(window->SaveCustomPath->isChecked());
    EXPECT_FALSE(window->ShowPath->isEnabled());
    EXPECT_FALSE(window->SelectPathBt->isEnabled());
    EXPECT_EQ(window->OutFileType->count(), 5);
    EXPECT_EQ(window->OutFileType->currentText(), "JPG");
    EXPECT_EQ(window->SelectImageSize->currentText(), "100%");
    EXPECT_EQ(window->ImageQuality->currentText(), "100%");
    EXPECT_TRUE(window->Exif->isEnabled());
    EXPECT_TRUE(window->TableNavigationView->isHidden());
    EXPECT_FALSE(window->AddHeicFileBt->isHidden());
    EXPECT_EQ(window->DazeDiBt->text(), Localized::string("Conversion"));
    EXPECT_EQ(window->AppName->text(), "Photoveer");
    EXPECT_FALSE(window->LogoImage->pixmap().isNull());
}

TEST_F(ViewControllerTest, MenusSetFormatScaleAndQuality)
{
    const struct {
        int index;
        const char* SaveSuff;
        bool exif;
    } formats[] = {{1, "PNG", false}, {2, "BMP", false}, {3, "JPEG", false}, {4, "TIFF", false}, {0, "JPG", true}};
    // The last entry returns to JPG, showing that the EXIF box is enabled again for JPG and
    // disabled for every other format in the list.
    for (const auto& f : formats) {
        SCOPED_TRACE(f.SaveSuff);
        controller->OutFileTypeMenuEvent(f.index);
        EXPECT_EQ(controller->SaveSuff(), f.SaveSuff);
        EXPECT_EQ(window->Exif->isEnabled(), f.exif);
    }
    // Tags map to values rather than being used directly: scale tag 2 gives 0.3, and quality tag 6
    // gives 70.
    controller->SelectImageSizeEvent(2);
    EXPECT_FLOAT_EQ(controller->ImageZooming(), 0.3f);
    controller->ImageQualityEvent(6);
    EXPECT_EQ(controller->nQuality(), 70);
}

TEST_F(ViewControllerTest, FolderModeAndChosenFolderAreRemembered)
{
    // The custom folder mode is written to the defaults at once, as the string "0".
    controller->SaveCustomPathBTEvent();
    EXPECT_FALSE(controller->isSaveHEICPath());
    EXPECT_TRUE(window->SaveCustomPath->isChecked());
    EXPECT_FALSE(window->SaveHEICPath->isChecked());
    EXPECT_TRUE(window->SelectPathBt->isEnabled());
    EXPECT_EQ(defaults->string("SaveHEICPathKey"), "0");

    panels->answer = {"/chosen/folder"};
    // The panel must offer folders only, and the scripted answer becomes both the shown path and
    // the stored SavePathKey.
    controller->SelectPathBtEvent();
    EXPECT_FALSE(panels->seen.canChooseFiles());
    EXPECT_TRUE(panels->seen.canChooseDirectories());
    EXPECT_EQ(panels->seen.prompt(), Localized::string("Select"));
    EXPECT_EQ(window->ShowPath->text(), "/chosen/folder");
    EXPECT_EQ(defaults->string("SavePathKey"), "/chosen/folder");

    // Opening the path hands its file URL to the workspace hook exactly once.
    controller->OpenPathBtEvent();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile("/chosen/folder"));

    makeController(); // the next launch
    // Both the folder mode and the chosen folder come back from the defaults file on the new
    // controller.
    EXPECT_FALSE(controller->isSaveHEICPath());
    EXPECT_EQ(window->ShowPath->text(), "/chosen/folder");
    controller->SaveHEICPathBTEvent();
    EXPECT_EQ(defaults->string("SaveHEICPathKey"), "1");
    EXPECT_FALSE(window->SelectPathBt->isEnabled());
}

TEST_F(ViewControllerTest, DroppedAndChosenFilesFillTheList)
{
    // Four paths give only two rows: the text path is refused (it is not HEIC and was never
    // written), the second one.heic is a duplicate, and two.HEIC is accepted despite its
    // upper-case extension.
    drop({heic("one.heic"), dir.file("src/notes.txt"), heic("two.HEIC"), heic("one.heic")});
    ASSERT_EQ(controller->numberOfRowsInTableView(), 2);
    // A non-empty list swaps the large add button for the table and its navigation bar.
    EXPECT_TRUE(window->AddHeicFileBt->isHidden());
    EXPECT_FALSE(window->TableNavigationView->isHidden());
    EXPECT_TRUE(window->TableView->alternatingRowColors());
    EXPECT_EQ(window->TableView->rowCount(), 2);
    auto* name = qobject_cast<NSTableCellFileName*>(window->TableView->cellWidget(1, 0));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->SelectBt()->text(), "two.HEIC");
    // New rows start selected.
    EXPECT_TRUE(name->SelectBt()->isChecked());
    // The size column has a cell widget; an unknown column identifier gives nullptr.
    EXPECT_NE(controller->tableView("size", 0), nullptr);
    EXPECT_EQ(controller->tableView("other", 0), nullptr);

    // The open panel: a folder adds its direct entries, a file is added directly.
    std::filesystem::create_directories(dir.file("folder/inner"));
    HeifFixture::write(dir.file("folder/three.heic"), testing_support::HeifImageSpec{});
    HeifFixture::write(dir.file("folder/inner/deep.heic"), testing_support::HeifImageSpec{});
    // The answer mixes a folder and a file: the folder adds three.heic but not inner/deep.heic, so
    // the rows go from 2 to 4.
    panels->answer = {QString::fromStdString(dir.file("folder")), QString::fromStdString(heic("four.heic"))};
    controller->AddHeicFileBtEvent();
    EXPECT_TRUE(panels->seen.canChooseDirectories());
    EXPECT_TRUE(panels->seen.allowsMultipleSelection());
    EXPECT_EQ(panels->seen.allowedFileTypes(), QStringList{"heic"});
    ASSERT_EQ(controller->numberOfRowsInTableView(), 4);
    // FileName drops the extension.
    EXPECT_EQ(controller->TablePathArr().at(2)->FileName(), "three");
    EXPECT_EQ(controller->TablePathArr().at(3)->FileName(), "four");
}

TEST_F(ViewControllerTest, SelectionAndRemoval)
{
    controller->SelectEvent();
    EXPECT_TRUE(window->AllSelectBt->isChecked()); // empty list counts as all selected

    drop({heic("a.heic"), heic("b.heic"), heic("c.heic")});
    controller->AllSelectBtEvent(false);
    EXPECT_FALSE(controller->TablePathArr().at(0)->isSelect());
    // With every row deselected, the convert button refuses to start and says why.
    controller->DAZEDiBtEvent();
    EXPECT_EQ(alerts->informative.last(), Localized::string("SelectHeicFileTitle"));
    EXPECT_FALSE(controller->run().isRunning());

    controller->TablePathArr().at(1)->setSelect(true);
    // Only b is selected, so deleting the selection removes b and leaves a and c in their order.
    controller->AllDeleteBtEvent();
    ASSERT_EQ(controller->numberOfRowsInTableView(), 2);
    EXPECT_EQ(controller->TablePathArr().at(1)->FileName(), "c");

    // Removing a leaves c, which is still unselected, so the select-all box clears.
    controller->DeleteEvent(controller->TablePathArr().at(0));
    ASSERT_EQ(controller->numberOfRowsInTableView(), 1);
    EXPECT_FALSE(window->AllSelectBt->isChecked());

    alerts->answer = Alert::FirstButtonReturn + 1; // Cancel
    // Cancel leaves the list alone; the first button empties it and brings back the add button.
    controller->RemoverAllBtEvent();
    EXPECT_EQ(alerts->informative.last(), Localized::string("isRemoveAllTitle"));
    EXPECT_EQ(controller->numberOfRowsInTableView(), 1);
    alerts->answer = Alert::FirstButtonReturn;
    controller->RemoverAllBtEvent();
    EXPECT_EQ(controller->numberOfRowsInTableView(), 0);
    EXPECT_FALSE(window->AddHeicFileBt->isHidden());

    // An empty list gets a different refusal from a list with nothing selected.
    controller->DAZEDiBtEvent();
    EXPECT_EQ(alerts->informative.last(), Localized::string("AddHeicFileTitle"));
}

TEST_F(ViewControllerTest, SelectAllBoxFollowsEveryChangeOfTheList)
{
    // Clicks the row's own check box, as a user would, and only when its state differs, so the
    // path from the cell back to the select-all box is exercised.
    const auto tick = [&](int row, bool on) {
        auto* cell = qobject_cast<NSTableCellFileName*>(window->TableView->cellWidget(row, 0));
        ASSERT_NE(cell, nullptr);
        if (cell->SelectBt()->isChecked() != on)
            cell->SelectBt()->click();
    };
    drop({heic("a.heic"), heic("b.heic"), heic("c.heic")});
    EXPECT_TRUE(window->AllSelectBt->isChecked()); // new rows are selected
    tick(1, false);
    EXPECT_FALSE(window->AllSelectBt->isChecked());

    controller->AllDeleteBtEvent(); // only b is left, and it is not selected
    ASSERT_EQ(controller->numberOfRowsInTableView(), 1);
    EXPECT_FALSE(window->AllSelectBt->isChecked());
    tick(0, true);
    EXPECT_TRUE(window->AllSelectBt->isChecked());

    tick(0, false);
    // Adding a selected row beside an unselected one leaves the box clear.
    drop({heic("d.heic")});
    EXPECT_FALSE(window->AllSelectBt->isChecked());
    controller->AllDeleteBtEvent(); // d goes, b stays unselected
    EXPECT_FALSE(window->AllSelectBt->isChecked());
    controller->RemoverAllBtEvent();
    // Clearing the whole list turns the box back on.
    EXPECT_TRUE(window->AllSelectBt->isChecked()); // an empty list counts as all selected
    drop({heic("e.heic")});
    EXPECT_TRUE(window->AllSelectBt->isChecked());
}

TEST_F(ViewControllerTest, RefreshUiGivesEveryControlItsText)
{
    controller->RefreshUI();
    // Every control named by RefreshUIKeys must be a label or a button and must show its key's
    // translation; an empty translation fails too.
    for (const auto& [control, key] : controller->RefreshUIKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QString expected = Localized::string(key);
        EXPECT_FALSE(expected.isEmpty());
        const auto* label = qobject_cast<QLabel*>(control);
        const auto* button = qobject_cast<QAbstractButton*>(control);
        ASSERT_TRUE(label || button);
        EXPECT_EQ(label ? label->text() : button->text(), expected);
    }
}

TEST_F(ViewControllerTest, CountIsInsertedSafely)
{
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"Converted %d files.", "Converted 3 files."},
        {"%@ 个文件", "3 个文件"},
        {"Done: %ld", "Done: 3"},
        {"100% done, %d written", "100% done, 3 written"},
        {"%s %n %d", "%s %n 3"},
        {"%d and %d", "3 and %d"},
        {"No placeholder", "No placeholder"},
        {"", ""},
    };
    // Each format gets the count 3, so "%d and %d" gives "3 and %d"; the "%" in "100% done" is
    // followed by a space and is left as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ViewController::insertCount(QString::fromUtf8(c.format), 3), QString::fromUtf8(c.text));
    }
}

TEST(ViewControllerHelpers, CompressedImageDataAndTextHeight)
{
    EXPECT_TRUE(ViewController::compressedImageDataWithImg(QByteArray(), 0.5).isEmpty());
    // The pattern changes from pixel to pixel, so the JPEG size depends clearly on the factor.
    QImage noisy(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 31 + y * 7) % 256, (x * y) % 256, (x ^ y) % 256));
    const QByteArray png = ImageRep(noisy).representation(ImageRep::FileType::PNG);
    const QByteArray low = ViewController::compressedImageDataWithImg(png, 0.1);
    const QByteArray high = ViewController::compressedImageDataWithImg(png, 1.0);
    // The output starts with the JPEG start-of-image marker and keeps the 96 by 64 size.
    ASSERT_TRUE(low.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(ImageRep::decode(low).size(), QSize(96, 64));
    // A factor of 0.1 must give fewer bytes than 1.0.
    EXPECT_LT(low.size(), high.size());

    // Height grows with the font size and with the number of lines.
    EXPECT_GT(ViewController::heightForString("Photoveer", 30), ViewController::heightForString("Photoveer", 10));
    EXPECT_GT(ViewController::heightForString("one\ntwo", 12), ViewController::heightForString("one", 12));
}

TEST_F(ViewControllerTest, ALaunchClearsWhatAKilledRunLeftInTheCache)
{
    const QString cache = controller->CachePath();
    // Files are left in the cache as if a run had been killed mid-conversion; a new controller
    // must empty the cache when it loads.
    for (const char* name : {"temp.hevc", "temp-1.hevc", "temp-depth.hevc"}) {
        QFile file(cache + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a copy of a photo");
    }
    makeController(); // the next launch
    EXPECT_TRUE(cacheEntries().isEmpty()) << cacheEntries().join(' ').toStdString();
}

TEST_F(ViewControllerTest, ConvertsEveryRowAndReportsTheCount)
{
    // single.heic holds one image and triple.heic holds three, so the run writes four files and
    // the final alert reports 4.
    drop({heic("single.heic"), heic("triple.heic", 3)});
    controller->OutFileTypeMenuEvent(1); // PNG
    controller->SelectImageSizeEvent(4);  // 50%
    // While running, the button reads Stop, the format and add controls are disabled, and SavePath
    // stays empty because outputs go beside their sources.
    controller->DAZEDiBtEvent();
    EXPECT_TRUE(controller->run().isRunning());
    EXPECT_FALSE(controller->isStopTo());
    EXPECT_EQ(window->DazeDiBt->text(), Localized::string("Stop"));
    EXPECT_FALSE(window->OutFileType->isEnabled());
    EXPECT_FALSE(window->AddFileBt->isEnabled());
    EXPECT_FALSE(controller->SavePath().has_value());
    waitForRunEnd();

    ASSERT_FALSE(alerts->informative.isEmpty());
    EXPECT_EQ(alerts->informative.last(),
              ViewController::insertCount(Localized::string("ConversionSuccessful"), 4));
    EXPECT_EQ(window->DazeDiBt->text(), Localized::string("Conversion"));
    EXPECT_TRUE(window->OutFileType->isEnabled());
    EXPECT_TRUE(window->AddFileBt->isEnabled());
    EXPECT_FALSE(window->SelectPathBt->isEnabled()); // outputs still go next to their sources
    EXPECT_FALSE(controller->run().isAnimating());
    EXPECT_TRUE(controller->isStopTo());
    for (int i = 0; i < 2; ++i) {
        const auto row = controller->TablePathArr().at(i);
        SCOPED_TRACE(row->FileName().toStdString());
        EXPECT_TRUE(row->ToErrInfo().isEmpty());
        ASSERT_FALSE(row->ToPath().isEmpty());
        // Each output lies in src next to its source, and its name starts with the source's
        // FileName.
        EXPECT_TRUE(row->ToPath().startsWith(QString::fromStdString(dir.file("src/")) + row->FileName()));
        EXPECT_TRUE(row->ToPath().endsWith(".PNG"));
        const QByteArray bytes = readFile(row->ToPath());
        EXPECT_TRUE(bytes.startsWith("\x89PNG"));
        EXPECT_EQ(ImageRep::decode(bytes).size(), QSize(32, 24));
    }
    // The three-image row's ToPath contains "/triple2_", a numbered name rather than the bare base
    // name.
    EXPECT_TRUE(controller->TablePathArr().at(1)->ToPath().contains("/triple2_"));
    // The run leaves nothing behind in the cache.
    EXPECT_TRUE(cacheEntries().isEmpty());
}

TEST_F(ViewControllerTest, ARowLeftWithoutAReportStopsShowingProgress)
{
    drop({heic("empty.heic")});
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    // A shared_ptr calls its deleter even when it holds null, so however the test leaves, a failed
    // assertion included, the blocked engine is released and the run can end.
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void*) { release = true; }); // even when an assertion fails
    ConversionWorker::Services services = controller->run().services();
    // The engine blocks until released and then claims success without listing any written file,
    // so the row gets neither a path nor an error.
    services.engine = [&](const std::string&, const std::string&, std::vector<std::string>&, std::vector<std::string>&,
                          int32_t) {
        inside = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true; // converted, but no file listed
    };
    controller->run().setServices(services);
    controller->DAZEDiBtEvent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 10000));
    // One manual tick of the state timer adds a single dot to the progress text.
    controller->run().UpdateStateTimerEvent();
    const auto row = controller->TablePathArr().at(0);
    EXPECT_EQ(row->ProgressText(), Localized::string("转换中") + ".");
    release = true;
    waitForRunEnd();
    // Once the run ends, the progress text is cleared even though no report came for the row.
    EXPECT_TRUE(row->ProgressText().isEmpty());
    EXPECT_TRUE(row->ToErrInfo().isEmpty());
    EXPECT_TRUE(row->ToPath().isEmpty());
}

TEST_F(ViewControllerTest, AFolderThatCannotBeMadeShowsOnTheRow)
{
    drop({heic("photo.heic")});
    { QFile blocker(QString::fromStdString(dir.file("blocker"))); ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); }
    controller->SaveCustomPathBTEvent();
    window->ShowPath->setText(QString::fromStdString(dir.file("blocker/out")));
    controller->DAZEDiBtEvent();
    // SavePath is taken from ShowPath when the run starts.
    EXPECT_EQ(controller->SavePath(), QString::fromStdString(dir.file("blocker/out")));
    waitForRunEnd();
    const auto row = controller->TablePathArr().at(0);
    // The failure lands on the row as FileNotThereTitle, and the final alert reports 0 converted.
    EXPECT_EQ(row->ToErrInfo(), Localized::string("FileNotThereTitle"));
    EXPECT_TRUE(row->ToPath().isEmpty());
    EXPECT_EQ(alerts->informative.last(), ViewController::insertCount(Localized::string("ConversionSuccessful"), 0));
    EXPECT_TRUE(cacheEntries().isEmpty());
}

TEST_F(ViewControllerTest, StopBetweenRowsRefusesListChangesUntilTheWorkerHasLeft)
{
    drop({heic("first.heic"), heic("second.heic"), heic("third.heic")});
    // An error from an earlier run, which starting a new run must clear.
    controller->TablePathArr().at(2)->showError("from an earlier run");
    std::atomic<int> pauses{0};
    std::atomic<bool> release{false};
    ConversionWorker::Services services = controller->run().services();
    // The second call to the pause hook blocks until release, so the run is still alive when stop
    // is pressed.
    services.pause = [&] {
        if (++pauses == 2)
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    controller->run().setServices(services);

    controller->DAZEDiBtEvent();
    EXPECT_TRUE(controller->TablePathArr().at(2)->ToErrInfo().isEmpty()); // cleared by the start
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->TablePathArr().at(0)->ToPath().isEmpty(); }, 10000));
    // Pressing the button while running asks for a stop: isStopTo turns true at once, but the
    // worker is still inside the run, so the button reads Stoping.
    controller->DAZEDiBtEvent(); // stop
    EXPECT_TRUE(controller->isStopTo());
    EXPECT_TRUE(controller->run().isRunning());
    EXPECT_EQ(window->DazeDiBt->text(), Localized::string("Stoping"));

    // Stopping: the list may not change and a second press does not start anything.
    const int alertsBefore = static_cast<int>(alerts->informative.size());
    // Each list change while stopping is refused with HeicFileToing, one alert per attempt.
    controller->DeleteEvent(controller->TablePathArr().at(0));
    controller->AllDeleteBtEvent();
    controller->RemoverAllBtEvent();
    EXPECT_EQ(alerts->informative.size(), alertsBefore + 3);
    EXPECT_EQ(alerts->informative.last(), Localized::string("HeicFileToing"));
    drop({heic("late.heic")});
    EXPECT_EQ(alerts->informative.size(), alertsBefore + 4);
    EXPECT_EQ(alerts->informative.last(), Localized::string("HeicFileToing"));
    // A press while stopping neither starts a run nor raises an alert, and the list keeps its
    // three rows.
    controller->DAZEDiBtEvent();
    EXPECT_EQ(controller->numberOfRowsInTableView(), 3);
    EXPECT_FALSE(window->AddFileBt->isEnabled());

    release = true;
    waitForRunEnd();
    EXPECT_EQ(alerts->informative.size(), alertsBefore + 4); // the stop shows no alert
    EXPECT_EQ(window->DazeDiBt->text(), Localized::string("Conversion"));
    EXPECT_TRUE(window->AddFileBt->isEnabled());
    // Rows after the stop are left unconverted with no path, and the error cleared at the start
    // stays cleared.
    EXPECT_TRUE(controller->TablePathArr().at(1)->ToPath().isEmpty());
    EXPECT_TRUE(controller->TablePathArr().at(2)->ToPath().isEmpty());
    EXPECT_TRUE(controller->TablePathArr().at(2)->ToErrInfo().isEmpty());
    EXPECT_TRUE(cacheEntries().isEmpty());

    // Once the run has ended, the same delete goes through.
    controller->DeleteEvent(controller->TablePathArr().at(0)); // idle again
    EXPECT_EQ(controller->numberOfRowsInTableView(), 2);
}

// Pixels of the window's teal title colour, as drawn (the glyphs' cores).
int tealPixels(QWidget* widget)
{
    // grab renders the widget into an image; a pixel counts when each of its channels is within 30
    // of the title colour.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - 18) < 30 && std::abs(c.green() - 105) < 30 && std::abs(c.blue() - 113) < 30;
        }
    return count;
}

// During a run the add button and every setting are disabled and look it (no
// teal title), and a drop is answered with the refusal, not swallowed.
TEST_F(ViewControllerTest, DuringARunTheAddButtonAndSettingsAreDisabledAndLookItAndADropIsRefused)
{
    window->show();
    drop({heic("photo.heic")});
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void*) { release = true; });
    ConversionWorker::Services services = controller->run().services();
    // The real engine is kept and called after release, so the run still converts the photo.
    const ConversionWorker::Engine engine = services.engine;
    services.engine = [&](const std::string& in, const std::string& out, std::vector<std::string>& written,
                          std::vector<std::string>& failures, int32_t q) {
        inside = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return engine(in, out, written, failures, q);
    };
    controller->run().setServices(services);
    // The custom folder mode enables SelectPathBt, so all six controls start enabled.
    controller->SaveCustomPathBTEvent();
    QWidget* const controls[] = {window->OutFileType, window->SelectImageSize, window->ImageQuality, window->Exif,
                                 window->AddFileBt, window->SelectPathBt};
    for (QWidget* control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_GT(tealPixels(window->Exif), 0);
    EXPECT_GT(tealPixels(window->AddFileBt), 0);

    controller->DAZEDiBtEvent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 10000));
    for (QWidget* control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // Disabled controls must lose the teal title colour, not just ignore input.
    EXPECT_EQ(tealPixels(window->Exif), 0) << "the disabled EXIF box still has a teal title";
    EXPECT_EQ(tealPixels(window->AddFileBt), 0) << "the disabled add button still has a teal title";
    alerts->informative.clear();
    // A drop during a run gives exactly one refusal and adds no row.
    drop({heic("late.heic")});
    EXPECT_EQ(alerts->informative, QStringList{Localized::string("HeicFileToing")});
    EXPECT_EQ(controller->numberOfRowsInTableView(), 1);

    release = true;
    waitForRunEnd();
    for (QWidget* control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_GT(tealPixels(window->Exif), 0);
}

TEST_F(ViewControllerTest, ConvertsBothSamplePhotosToEveryFormat)
{
    const std::string landscape = HeifFixture::samplePath("iphone-landscape.heic");
    const std::string portrait = HeifFixture::samplePath("iphone-portrait.heic");
    // Skipped when the sample photos are not available.
    if (landscape.empty() || portrait.empty())
        GTEST_SKIP() << "sample photos absent";
    drop({landscape, portrait});
    ASSERT_EQ(controller->numberOfRowsInTableView(), 2);
    window->SaveCustomPath->click();
    ASSERT_FALSE(controller->isSaveHEICPath());

    // Everything through the window's own controls: menus, then the convert button.
    const auto choose = [](QComboBox* menu, int index) {
        menu->setCurrentIndex(index);
        emit menu->activated(index);
    };
    // Each conversion goes to its own folder, chosen through ShowPath and the window's convert
    // button, and must report 2 converted.
    const auto convert = [&](const char* folder) {
        const QString out = QString::fromStdString(dir.file(folder));
        window->ShowPath->setText(out);
        window->DazeDiBt->click();
        EXPECT_TRUE(controller->run().isRunning());
        waitForRunEnd();
        EXPECT_EQ(alerts->informative.last(),
                  ViewController::insertCount(Localized::string("ConversionSuccessful"), 2));
        return out;
    };
    const auto output = [&](int row, const QString& out, const char* SaveSuff) {
        const auto data = controller->TablePathArr().at(row);
        EXPECT_TRUE(data->ToErrInfo().isEmpty()) << data->ToErrInfo().toStdString();
        EXPECT_TRUE(data->ToPath().startsWith(out + "/" + data->FileName() + "_")) << data->ToPath().toStdString();
        EXPECT_TRUE(data->ToPath().endsWith(QString(".") + SaveSuff));
        return readFile(data->ToPath());
    };

    // Both come out as they are meant to be seen, the portrait one upright,
    // with no orientation left that would turn them again.
    const QSize upright[2] = {QSize(4032, 3024), QSize(3024, 4032)};
    // No transformation from the image reader means nothing left in the file would rotate the
    // image again.
    const auto storedUpright = [](const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        return QImageReader(&buffer).transformation() == QImageIOHandler::TransformationNone;
    };

    // The engine's own JPEG files are the reference for every other format,
    // with the EXIF box ticked or not.
    choose(window->OutFileType, 0);
    QImage reference[2];
    // The pass with the box off supplies the reference pixels; the pass with the box on checks
    // only the header.
    for (bool exif : {false, true}) {
        SCOPED_TRACE(exif ? "EXIF box ticked" : "EXIF box off");
        window->Exif->setChecked(exif);
        const QString jpgFolder = convert(exif ? "samples-JPG-exif" : "samples-JPG");
        for (int row = 0; row < 2; ++row) {
            const QByteArray bytes = output(row, jpgFolder, "JPG");
            EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
            // The ticked box puts the photo's EXIF right after the start of image.
            EXPECT_EQ(bytes.startsWith("\xFF\xD8\xFF\xE1"), exif);
            EXPECT_TRUE(storedUpright(bytes));
            const QImage image = ImageRep::decode(bytes).image();
            EXPECT_EQ(image.size(), upright[row]);
            if (!exif)
                reference[row] = image;
        }
    }
    window->Exif->setChecked(false);

    // The other formats are lossless re-encodings of the same pixels.
    const struct {
        int index;
        const char* SaveSuff;
        QByteArray magic;
        bool profile; // carries the photo's colour profile (Display P3)
    } formats[] = {
        {1, "PNG", "\x89PNG", true},
        {2, "BMP", "BM", false},
        {3, "JPEG", QByteArray("\x00\x00\x00\x0CjP  ", 8), true},
        {4, "TIFF", "II*", true},
    };
    // BMP stores no colour profile, so only the other three compare colour spaces; the magic for
    // the JPEG entry is the JPEG 2000 signature box, not a JPEG start of image.
    for (const auto& f : formats) {
        SCOPED_TRACE(f.SaveSuff);
        choose(window->OutFileType, f.index);
        // Only JPG output enables the EXIF box.
        EXPECT_FALSE(window->Exif->isEnabled());
        const QString out = convert((std::string("samples-") + f.SaveSuff).c_str());
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            const QByteArray bytes = output(row, out, f.SaveSuff);
            EXPECT_TRUE(bytes.startsWith(f.magic));
            EXPECT_TRUE(storedUpright(bytes));
            const QImage decoded = ImageRep::decode(bytes).image();
            EXPECT_EQ(decoded.size(), upright[row]);
            // Each re-encoding must match the JPG reference pixel for pixel.
            EXPECT_TRUE(samePixels(decoded, reference[row]));
            if (f.profile) {
                EXPECT_TRUE(reference[row].colorSpace().isValid());
                EXPECT_EQ(decoded.colorSpace(), reference[row].colorSpace());
            }
        }
    }

    // 30% of each side, rounded up: the scale menu through the window as well.
    choose(window->OutFileType, 0);
    // Scale tag 2 is 30% of each side rounded up: a 4032 by 3024 photo gives (4032*3+9)/10 = 1210
    // by (3024*3+9)/10 = 908.
    choose(window->SelectImageSize, 2);
    const QString scaled = convert("samples-30");
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QSize full = reference[row].size();
        const QByteArray bytes = output(row, scaled, "JPG");
        // With the EXIF box off, the scaled JPG begins with a JFIF header rather than an EXIF
        // segment.
        EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)));
        const QImage decoded = ImageRep::decode(bytes).image();
        EXPECT_EQ(decoded.size(), QSize((full.width() * 3 + 9) / 10, (full.height() * 3 + 9) / 10));
        EXPECT_EQ(decoded.colorSpace(), reference[row].colorSpace()); // re-encoded with the photo's profile
    }
    // Ten conversions in all leave the cache empty.
    EXPECT_TRUE(cacheEntries().isEmpty());
}

} // namespace
