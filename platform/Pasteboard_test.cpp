/*
 * Tests the pasteboard over dragged MIME data and the system clipboard, and the URL opener that
 * Workspace lets tests replace.
 */
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

namespace {

TEST(Pasteboard, DraggedFileNamesAreTheLocalPathsInOrder)
{
    QMimeData data;
    // The https entry is dropped. The three local paths keep their order and their extension case,
    // including "c.HEIC".
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/b.heic")), QUrl(QStringLiteral("https://example.test/a.heic")),
                  QUrl::fromLocalFile(QStringLiteral("/x/a.txt")), QUrl::fromLocalFile(QStringLiteral("/y/c.HEIC"))});
    const Pasteboard board(&data);
    EXPECT_TRUE(board.types().contains(Pasteboard::NSFilenamesPboardType));
    EXPECT_EQ(board.propertyListForType(Pasteboard::NSFilenamesPboardType),
              (QStringList{"/x/b.heic", "/x/a.txt", "/y/c.HEIC"}));
    // File names are not returned under the text type.
    EXPECT_TRUE(board.propertyListForType(Pasteboard::NSPasteboardTypeString).isEmpty());
}

TEST(Pasteboard, ContentsWithoutLocalFilesOfferNoFileNames)
{
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
    };
    // Text that looks like a path, a remote URL and empty data all give no file names.
    const Case cases[] = {
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("/x/a.heic")); }},
        {"remote", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.test/a.heic"))}); }},
        {"empty", [](QMimeData&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        const Pasteboard board(&data);
        EXPECT_FALSE(board.types().contains(Pasteboard::NSFilenamesPboardType));
        EXPECT_TRUE(board.propertyListForType(Pasteboard::NSFilenamesPboardType).isEmpty());
    }
    // Null data gives no types at all.
    EXPECT_TRUE(Pasteboard(nullptr).types().isEmpty());
}

TEST(Pasteboard, GeneralPasteboardHoldsExactlyTheWrittenString)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    // The clipboard is cleared first, so leftovers from elsewhere cannot add types to the check
    // below.
    general.clearContents();
    EXPECT_TRUE(general.setString(QStringLiteral("user-42"), Pasteboard::NSPasteboardTypeString));
    EXPECT_EQ(general.stringForType(Pasteboard::NSPasteboardTypeString), QStringLiteral("user-42"));
    // The written string is not a local file URL, so plain text is the only type.
    EXPECT_EQ(general.types(), QStringList{Pasteboard::NSPasteboardTypeString});
    QMimeData data;
    Pasteboard dragged(&data);
    // A dragged pasteboard is never written, even with the text type.
    EXPECT_FALSE(dragged.setString(QStringLiteral("no"), Pasteboard::NSPasteboardTypeString));
}

TEST(Workspace, OpensThroughTheReplaceableOpener)
{
    QList<QUrl> opened;
    // The recording opener keeps the URLs instead of opening them and answers true.
    Workspace::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(Workspace::openURL(QUrl(QStringLiteral("https://example.test/"))));
    EXPECT_TRUE(Workspace::openURL(QUrl::fromLocalFile(QStringLiteral("/tmp"))));
    // An empty URL is refused without reaching the opener, as the expected list shows.
    EXPECT_FALSE(Workspace::openURL(QUrl()));
    // The recording opener is replaced before the check, so the lambda that refers to the local
    // list does not stay installed after the test.
    Workspace::setOpener({});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.test/")), QUrl::fromLocalFile(QStringLiteral("/tmp"))}));
}

} // namespace
