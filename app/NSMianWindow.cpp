/*
 * Builds the main window's widget tree and gives it no texts or actions. The constructor stacks
 * the title strip, the file list and the settings grid in one column. Each area comes from its own
 * make function, which fills the public widget pointers that the controller later reads. Only the
 * list stretches with the window; the other two areas keep their natural height. A left press on
 * the background also drags the window, through the window system's move.
 */
#include "app/NSMianWindow.h"

#include "app/DragDropView.h"
#include "app/ListColumns.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

// Four identifiers, one for each of the four columns of the table built in makeListArea.
const char* const NSMianWindow::kColumns[4] = {"name", "size", "state", "delete"};

// The flags keep the title, minimise and close buttons but leave out the maximise hint, and the
// window test checks exactly this.
NSMianWindow::NSMianWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) // no zoom button
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTitleArea());
    // Stretch factor 1 makes the list the only area that takes extra height.
    layout->addWidget(makeListArea(), 1);
    layout->addWidget(makeSettingsArea());
    setCentralWidget(content);
    // This is the starting size, which is also the layout test's "starting" case.
    resize(900, 640);
}

void NSMianWindow::mousePressEvent(QMouseEvent* event)
{
    // startSystemMove hands the drag to the window system. If there is no native window yet, or
    // the platform refuses the move, the press falls through to the base class as an ordinary
    // click.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

QWidget* NSMianWindow::makeTitleArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(16, 8, 16, 8);
    LogoImage = new QLabel(area);
    AppName = new QLabel(area);
    // This reserves at least 200 by 40 pixels for the account area, even while it is empty.
    UserOperationView = new QWidget(area);
    UserOperationView->setMinimumSize(200, 40);
    layout->addWidget(LogoImage);
    layout->addWidget(AppName);
    layout->addStretch(1);
    layout->addWidget(UserOperationView);
    return area;
}

QWidget* NSMianWindow::makeListArea()
{
    // The whole list area, including its titles and buttons, is the DragDropView itself, and it is
    // the widget returned.
    DropView = new DragDropView(this);
    auto* layout = new QVBoxLayout(DropView);
    layout->setContentsMargins(16, 8, 16, 8);

    TableNavigationView = new QWidget(DropView);
    auto* titles = new QHBoxLayout(TableNavigationView);
    // Zero spacing lets each title sit directly against the next, so titles can line up with
    // columns that also touch.
    titles->setSpacing(0);
    AllSelectBt = new QCheckBox(TableNavigationView);
    FileNameTitle = new QLabel(TableNavigationView);
    FileSizeTitle = new QLabel(TableNavigationView);
    FileStateTitle = new QLabel(TableNavigationView);
    FilePreViewTitle = new QLabel(TableNavigationView);
    // The box and the name title head the name column together, the box
    // where the rows have theirs.
    auto* nameHeading = new QWidget(TableNavigationView);
    auto* nameTitle = new QHBoxLayout(nameHeading);
    nameTitle->setContentsMargins(8, 0, 0, 0);
    nameTitle->addWidget(AllSelectBt);
    nameTitle->addWidget(FileNameTitle, 1);
    titles->addWidget(nameHeading);
    titles->addWidget(FileSizeTitle);
    titles->addWidget(FileStateTitle);
    titles->addWidget(FilePreViewTitle);
    titles->addStretch(1);

    // The table starts with zero rows and four columns. Its own header is hidden because the title
    // row above takes its place.
    TableView = new QTableWidget(0, 4, DropView);
    TableView->horizontalHeader()->hide();
    TableView->verticalHeader()->hide();
    TableView->setSelectionMode(QAbstractItemView::NoSelection);
    TableView->setShowGrid(false);
    TableView->verticalHeader()->setDefaultSectionSize(32);
    // This fits three 32-pixel rows plus the frame on both sides, i.e. 96 + 2 × frame width.
    TableView->setMinimumHeight(3 * 32 + 2 * TableView->frameWidth());
    // It ties the table to the four heading widgets so that their x positions and widths follow
    // the column widths; the layout test checks this at several window sizes.
    new ListColumns(TableView, TableNavigationView, {nameHeading, FileSizeTitle, FileStateTitle, FilePreViewTitle});

    AddHeicFileBt = new QPushButton(DropView);
    // The button is tall so that it is an easy target while the list is empty.
    AddHeicFileBt->setMinimumHeight(120);
    AddHeicFileBt->setFlat(true);

    auto* buttons = new QHBoxLayout;
    AddFileBt = new QPushButton(DropView);
    AllDeleteBt = new QPushButton(DropView);
    buttons->addWidget(AddFileBt);
    buttons->addWidget(AllDeleteBt);
    buttons->addStretch(1);

    // The large add button lies over the empty list.
    auto* list = new QGridLayout;
    list->addWidget(TableView, 0, 0);
    // This button is created after the table and shares its grid cell, so it stacks above the
    // table.
    list->addWidget(AddHeicFileBt, 0, 0);
    layout->addWidget(TableNavigationView);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    return DropView;
}

QWidget* NSMianWindow::makeSettingsArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(16, 8, 16, 16);
    OutputFormatText = new QLabel(area);
    OutFileType = new QComboBox(area);
    ImageSizeText = new QLabel(area);
    SelectImageSize = new QComboBox(area);
    JPGEQualityText = new QLabel(area);
    ImageQuality = new QComboBox(area);
    Exif = new QCheckBox(area);
    OutputPath = new QLabel(area);
    SaveHEICPath = new QRadioButton(area);
    SaveCustomPath = new QRadioButton(area);
    // The controller sets both buttons itself.
    auto* folderMode = new QButtonGroup(area);
    // The group is not exclusive, so checking one button leaves the other unchanged.
    folderMode->setExclusive(false);
    folderMode->addButton(SaveHEICPath);
    folderMode->addButton(SaveCustomPath);
    ShowPath = new QLineEdit(area);
    // The folder can only be shown here, not typed.
    ShowPath->setReadOnly(true);
    SelectPathBt = new QPushButton(QStringLiteral("…"), area);
    OpenPathBt = new QPushButton(area);
    OpenPathBt->setFlat(true);
    DazeDiBt = new QPushButton(area);
    DazeDiBt->setMinimumSize(160, 48);
    // The convert button is filled with the window's accent colour; its title is white.
    QPalette accent = DazeDiBt->palette();
    // Active and inactive get the same colour, so the button keeps it when the window loses focus;
    // disabled gets a paler tint.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        accent.setColor(group, QPalette::Button, QColor(18, 105, 113));
    accent.setColor(QPalette::Disabled, QPalette::Button, QColor(120, 160, 165));
    DazeDiBt->setPalette(accent);

    grid->addWidget(OutputFormatText, 0, 0);
    grid->addWidget(OutFileType, 0, 1);
    grid->addWidget(ImageSizeText, 0, 2);
    grid->addWidget(SelectImageSize, 0, 3);
    grid->addWidget(JPGEQualityText, 0, 4);
    grid->addWidget(ImageQuality, 0, 5);
    grid->addWidget(Exif, 0, 6);
    grid->addWidget(OutputPath, 1, 0);
    grid->addWidget(SaveHEICPath, 1, 1, 1, 2);
    grid->addWidget(SaveCustomPath, 1, 3, 1, 2);
    // The path field spans columns 0–4, leaving 5 and 6 for the choose and open buttons.
    grid->addWidget(ShowPath, 2, 0, 1, 5);
    grid->addWidget(SelectPathBt, 2, 5);
    grid->addWidget(OpenPathBt, 2, 6);
    // The convert button fills column 7 across all three rows.
    grid->addWidget(DazeDiBt, 0, 7, 3, 1);
    grid->setColumnStretch(4, 1);
    // Column 4 takes the window's spare width; its label stays beside its menu.
    JPGEQualityText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return area;
}
