#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// Typed access to clipboard or drag-and-drop contents. File names are offered
// as the type NSFilenamesPboardType: the full local paths in their order.
class Pasteboard {
public:
    static const QString NSFilenamesPboardType;
    static const QString NSPasteboardTypeString;

    // The system clipboard.
    static Pasteboard& generalPasteboard();
    // Read-only view of dragged contents, valid while data lives.
    explicit Pasteboard(const QMimeData* data);

    QStringList types() const;
    // The list of local file paths for NSFilenamesPboardType, else empty.
    QStringList propertyListForType(const QString& type) const;
    QString stringForType(const QString& type) const;

    // Only the general pasteboard can be written.
    void clearContents();
    bool setString(const QString& text, const QString& type);

private:
    Pasteboard() = default;
    const QMimeData* data() const;

    const QMimeData* dragged_ = nullptr;
    bool general_ = false;
};
