/*
 * Holds one converter row, shared by the interface and the worker. Each text field and the tick
 * are read and written under the row's mutex through the read and write templates, and a read
 * returns a copy taken while locked. The show methods and clearState change several fields in one
 * locked step so no reader sees half an update, then refreshViews redraws the state and delete
 * cells.
 */
#include "app/NSDazeDiData.h"

#include "app/NSTableCellDeleteView.h"
#include "app/NSTableCellStateView.h"

#include <QLabel>

namespace {

template <typename T>
T read(std::mutex& mutex, const T& field)
{
    std::lock_guard lock(mutex);
    return field;
}

template <typename T>
void write(std::mutex& mutex, T& field, const T& value)
{
    std::lock_guard lock(mutex);
    field = value;
}

} // namespace

QString NSDazeDiData::HeicPath() const { return read(mutex_, heicPath_); }
void NSDazeDiData::setHeicPath(const QString& value) { write(mutex_, heicPath_, value); }
QString NSDazeDiData::OriginalFilePath() const { return read(mutex_, originalFilePath_); }
void NSDazeDiData::setOriginalFilePath(const QString& value) { write(mutex_, originalFilePath_, value); }
QString NSDazeDiData::HeicFileSize() const { return read(mutex_, heicFileSize_); }
void NSDazeDiData::setHeicFileSize(const QString& value) { write(mutex_, heicFileSize_, value); }
QString NSDazeDiData::ToPath() const { return read(mutex_, toPath_); }
void NSDazeDiData::setToPath(const QString& value) { write(mutex_, toPath_, value); }
QString NSDazeDiData::FileName() const { return read(mutex_, fileName_); }
void NSDazeDiData::setFileName(const QString& value) { write(mutex_, fileName_, value); }
QString NSDazeDiData::ToErrInfo() const { return read(mutex_, toErrInfo_); }
void NSDazeDiData::setToErrInfo(const QString& value) { write(mutex_, toErrInfo_, value); }
QString NSDazeDiData::ProgressText() const { return read(mutex_, progressText_); }
void NSDazeDiData::setProgressText(const QString& value) { write(mutex_, progressText_, value); }
bool NSDazeDiData::isSelect() const { return read(mutex_, isSelect_); }
void NSDazeDiData::setSelect(bool value) { write(mutex_, isSelect_, value); }

// Not locked; with a null cell refreshViews skips the delete cell.
void NSDazeDiData::setDeleteCell(NSTableCellDeleteView* cell)
{
    deleteCell_ = cell;
}

// Clears the error, output path and progress for a new run; the tick, name and paths of the source
// stay.
void NSDazeDiData::clearState()
{
    {
        std::lock_guard lock(mutex_);
        toErrInfo_.clear();
        toPath_.clear();
        progressText_.clear();
    }
    // Called after the lock is released: refreshViews reads ToPath, which locks the same
    // non-recursive mutex.
    refreshViews();
}

void NSDazeDiData::showError(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        toErrInfo_ = text;
        progressText_.clear();
    }
    refreshViews();
}

// A written file clears any earlier error, and the delete cell then shows PreState.
void NSDazeDiData::showWritten(const QString& path)
{
    {
        std::lock_guard lock(mutex_);
        toPath_ = path;
        toErrInfo_.clear();
        progressText_.clear();
    }
    refreshViews();
}

// Changes only the progress text; an error or output path stays.
void NSDazeDiData::showProgress(const QString& text)
{
    setProgressText(text);
    refreshViews();
}

// The delete cell shows InitState while the row has no output path and PreState once one is
// written.
void NSDazeDiData::refreshViews()
{
    NSTableCellStateView::show(*this, stateIco_, stateText_);
    if (deleteCell_) {
        if (ToPath().isEmpty())
            deleteCell_->InitState();
        else
            deleteCell_->PreState();
    }
}
