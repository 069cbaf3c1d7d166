#pragma once

#include <QMainWindow>

class DragDropView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The converter's main window: the title area, the file list with its
// column titles and buttons, and the output settings. It only lays the
// controls out; ViewController gives them their texts, state and actions.
class NSMianWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit NSMianWindow(QWidget* parent = nullptr);

    // Title area.
    QLabel* LogoImage = nullptr;
    QLabel* AppName = nullptr;
    QWidget* UserOperationView = nullptr; // the account area's place
    // File list.
    DragDropView* DropView = nullptr;
    QWidget* TableNavigationView = nullptr;
    QCheckBox* AllSelectBt = nullptr;
    QLabel* FileNameTitle = nullptr;
    QLabel* FileSizeTitle = nullptr;
    QLabel* FileStateTitle = nullptr;
    QLabel* FilePreViewTitle = nullptr;
    QTableWidget* TableView = nullptr;
    QPushButton* AddHeicFileBt = nullptr;
    QPushButton* AddFileBt = nullptr;
    QPushButton* AllDeleteBt = nullptr;
    // Output settings.
    QLabel* OutputFormatText = nullptr;
    QComboBox* OutFileType = nullptr;
    QLabel* ImageSizeText = nullptr;
    QComboBox* SelectImageSize = nullptr;
    QLabel* JPGEQualityText = nullptr;
    QComboBox* ImageQuality = nullptr;
    QCheckBox* Exif = nullptr;
    QLabel* OutputPath = nullptr;
    QRadioButton* SaveHEICPath = nullptr;
    QRadioButton* SaveCustomPath = nullptr;
    QLineEdit* ShowPath = nullptr;
    QPushButton* SelectPathBt = nullptr;
    QPushButton* OpenPathBt = nullptr;
    QPushButton* DazeDiBt = nullptr;

    // Column identifiers of the list, in display order.
    static const char* const kColumns[4];

protected:
    // Presses on a free spot of the background move the window.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* makeTitleArea();
    QWidget* makeListArea();
    QWidget* makeSettingsArea();
};
