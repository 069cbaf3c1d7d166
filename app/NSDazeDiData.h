#pragma once

#include "app/NSTableCellDeleteView.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <mutex>

// One row of the conversion list. The record holds the row's state (output,
// failure, progress text); the views it points to only show that state and
// follow whichever cells currently show this row. Text fields may be read
// and written from the conversion thread; the view references and every
// refresh belong to the GUI thread.
class NSDazeDiData {
public:
    NSDazeDiData() = default;
    NSDazeDiData(const NSDazeDiData&) = delete;
    NSDazeDiData& operator=(const NSDazeDiData&) = delete;

    QString HeicPath() const;
    void setHeicPath(const QString& value);
    QString OriginalFilePath() const;
    void setOriginalFilePath(const QString& value);
    QString HeicFileSize() const;
    void setHeicFileSize(const QString& value);
    QString ToPath() const;
    void setToPath(const QString& value);
    QString FileName() const;
    void setFileName(const QString& value);
    QString ToErrInfo() const;
    void setToErrInfo(const QString& value);
    // The animated "converting" text while the row is worked on; empty otherwise.
    QString ProgressText() const;
    void setProgressText(const QString& value);
    bool isSelect() const;
    void setSelect(bool value);

    // The state cell's views and the action cell now showing this row (GUI thread).
    QLabel* StateIco() const { return stateIco_; }
    void setStateIco(QLabel* view) { stateIco_ = view; }
    QLabel* StateText() const { return stateText_; }
    void setStateText(QLabel* view) { stateText_ = view; }
    NSTableCellDeleteView* DeleteCell() const { return deleteCell_; }
    void setDeleteCell(NSTableCellDeleteView* cell);

    // State changes of a run: each updates the record, then the views that
    // show this row, if any (GUI thread).
    void clearState();
    void showError(const QString& text);
    void showWritten(const QString& path);
    void showProgress(const QString& text);
    // Makes the attached views show the record's state.
    void refreshViews();

private:
    mutable std::mutex mutex_;
    QString heicPath_, originalFilePath_, heicFileSize_, toPath_, fileName_, toErrInfo_, progressText_;
    bool isSelect_ = true;
    QPointer<QLabel> stateIco_, stateText_;
    QPointer<NSTableCellDeleteView> deleteCell_;
};
