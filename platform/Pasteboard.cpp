/*
 * Gives a typed, read-mostly view of either the system clipboard or dragged MIME data. Which one
 * depends on general_. data() picks the source on every call, and types() and the readers derive
 * their answers from it each time. Only the general instance writes, and only plain text.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

const QString Pasteboard::NSFilenamesPboardType = QStringLiteral("NSFilenamesPboardType");
const QString Pasteboard::NSPasteboardTypeString = QStringLiteral("public.utf8-plain-text");

namespace {

// Keeps local file URLs in their order and skips others, such as https ones. Null data or data
// without URLs gives an empty list.
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

Pasteboard& Pasteboard::generalPasteboard()
{
    // Built once through the private constructor, with general_ set, so this is the only
    // pasteboard that reads the clipboard.
    static Pasteboard general = [] {
        Pasteboard board;
        board.general_ = true;
        return board;
    }();
    return general;
}

Pasteboard::Pasteboard(const QMimeData* data) : dragged_(data) {}

const QMimeData* Pasteboard::data() const
{
    // The clipboard is read on each call, so answers follow its current contents.
    return general_ ? QGuiApplication::clipboard()->mimeData() : dragged_;
}

QStringList Pasteboard::types() const
{
    QStringList types;
    const QMimeData* contents = data();
    // File names are offered only when at least one local path exists, not merely when there are
    // URLs.
    if (!localPaths(contents).isEmpty())
        types.append(NSFilenamesPboardType);
    if (contents && contents->hasText())
        types.append(NSPasteboardTypeString);
    return types;
}

QStringList Pasteboard::propertyListForType(const QString& type) const
{
    return type == NSFilenamesPboardType ? localPaths(data()) : QStringList();
}

QString Pasteboard::stringForType(const QString& type) const
{
    const QMimeData* contents = data();
    return type == NSPasteboardTypeString && contents ? contents->text() : QString();
}

void Pasteboard::clearContents()
{
    if (general_)
        QGuiApplication::clipboard()->clear();
}

bool Pasteboard::setString(const QString& text, const QString& type)
{
    // A dragged pasteboard and any type other than plain text are refused with false.
    if (!general_ || type != NSPasteboardTypeString)
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}
