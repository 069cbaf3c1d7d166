/*
 * Keeps the rows of the conversion list as shared NSDazeDiData objects, admitting a path only when
 * its last dot-separated piece is HEIC in any case and the exact path is not already listed. Rows
 * are looked up, removed and selected in place; prepareSelectedForRun clears the state of the
 * selected rows and counts them. snapshot turns every row into a ConversionJob whose check holds
 * only a weak pointer, so a running job sees whether its row still exists and is selected, without
 * keeping it alive.
 */
#include "app/HeicFileList.h"

#include "app/NSDazeDiData.h"
#include "app/SizeText.h"
#include "platform/RegularFile.h"
#include "user/ServerText.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The size of a file that can be read; an unreadable one counts as empty, and
// so does anything but a plain file (opening a pipe would block the window).
uint64_t readableSize(const QString& path)
{
    const RegularFile file(path);
    return file.isOpen() && file.size() > 0 ? static_cast<uint64_t>(file.size()) : 0;
}

} // namespace

// Out-of-range indexes, negative ones included, give a null row instead of failing.
HeicFileList::Row HeicFileList::at(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return rows_[static_cast<size_t>(index)];
}

// Compares the shared pointers, so it finds this very row, not another row with the same path.
int HeicFileList::indexOf(const Row& row) const
{
    const auto found = std::find(rows_.begin(), rows_.end(), row);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

bool HeicFileList::contains(const QString& path) const
{
    return std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row->HeicPath() == path; });
}

// Keeps everything up to and including the last slash: "/x/a.heic" gives "/x/". A path without a
// slash falls back to QFileInfo's absolute folder with a slash appended.
QString HeicFileList::folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QFileInfo(path).absolutePath() + '/';
    return path.left(slash + 1);
}

bool HeicFileList::AddHeicPath(const QString& path)
{
    // "/x/IMG.1.heic" splits into IMG, 1 and heic: accepted, with "IMG" as the file name. A name
    // without a dot gives one piece and is rejected; ".heic" gives an empty first piece and is
    // accepted with an empty file name.
    const QString fileName = path.split('/').last();
    const QStringList pieces = fileName.split('.');
    if (pieces.size() < 2 || pieces.last().toUpper() != QLatin1String("HEIC"))
        return false;
    if (contains(path)) {
        // A file name may hold a line break: one log line per duplicate still.
        qInfo().noquote() << QStringLiteral("找到重复：%1").arg(ServerText::forLog(path, 8192));
        return false;
    }
    auto row = std::make_shared<NSDazeDiData>();
    row->setHeicPath(path);
    row->setSelect(true);
    // Unreadable files and anything but a plain file show a size of zero.
    row->setHeicFileSize(SizeText::byte(readableSize(path)));
    row->setFileName(pieces.first());
    row->setOriginalFilePath(folderOf(path));
    rows_.push_back(std::move(row));
    return true;
}

void HeicFileList::addFolderEntries(const QString& folder)
{
    // Hidden and system entries are included and sorted by name; directories are skipped, so
    // subfolders are not searched.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const QString path = QStringLiteral("%1/%2").arg(folder, entry);
        if (!QFileInfo(path).isDir())
            AddHeicPath(path);
    }
}

void HeicFileList::remove(const Row& row)
{
    // Removes every occurrence of this pointer; the list is unchanged when it is absent.
    rows_.erase(std::remove(rows_.begin(), rows_.end(), row), rows_.end());
}

void HeicFileList::removeSelected()
{
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const Row& row) { return row->isSelect(); }),
                rows_.end());
}

void HeicFileList::removeAll()
{
    rows_.clear();
}

void HeicFileList::setAllSelected(bool selected)
{
    for (const Row& row : rows_)
        row->setSelect(selected);
}

bool HeicFileList::isAllSelected() const
{
    // An empty list counts as all selected.
    return std::all_of(rows_.begin(), rows_.end(), [](const Row& row) { return row->isSelect(); });
}

int HeicFileList::prepareSelectedForRun()
{
    int count = 0;
    for (const Row& row : rows_) {
        if (!row->isSelect())
            continue;
        row->clearState();
        ++count;
    }
    return count;
}

std::vector<ConversionJob> HeicFileList::snapshot() const
{
    std::vector<ConversionJob> jobs;
    jobs.reserve(rows_.size());
    for (const Row& row : rows_) {
        // The weak pointer does not keep the row alive: once the last owner lets it go, lock fails
        // and the job reads as deselected.
        const std::weak_ptr<NSDazeDiData> live = row;
        // The first field is the selection at snapshot time; the lambda asks again whenever the
        // run calls it.
        jobs.push_back({row->isSelect(), row->HeicPath(), row->OriginalFilePath(), row->FileName(), [live] {
                            const Row current = live.lock();
                            return current && current->isSelect();
                        }});
    }
    return jobs;
}
