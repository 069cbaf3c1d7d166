/*
 * Tests DragDropView by sending synthetic drag-enter and drop events through
 * QCoreApplication::sendEvent and recording what reaches a delegate. files() builds mime data
 * holding local-file URLs, and drag() sends the enter and, only when that was accepted, the drop,
 * returning both acceptances and the drop's action. The tests check that one drop is one delegate
 * call in the drag's order, that text and remote URLs are refused, that a missing or
 * non-overriding delegate still lets the drop be taken, and which action a source that offers no
 * link receives.
 */
#include "app/DragDropView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Each delivered list becomes one entry, so drops.size() counts delegate calls and each entry
// keeps the order the view passed.
struct Receiver : DragDropViewDelegate {
    QList<QStringList> drops;
    void dragDropViewFileList(const QStringList& paths) override { drops.append(paths); }
};

// The caller owns the returned QMimeData; the tests wrap it in unique_ptr. fromLocalFile gives
// file URLs, the kind that the refusal test contrasts with an https URL.
QMimeData* files(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Sends an enter and, when it was accepted, a drop; answers whether the drop was taken.
struct Drag {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// The default offered set includes LinkAction so the view can choose Link; one test passes only
// CopyAction to see what happens without it.
Drag drag(DragDropView& view, const QMimeData* data, Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction)
{
    Drag result;
    QDragEnterEvent enter(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    result.entered = enter.isAccepted();
    // Stops after a refused enter, as a real drag would, so a test never sees a drop that the
    // window would not have received.
    if (!result.entered)
        return result;
    QDropEvent drop(QPointF(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    result.dropped = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

TEST(DragDropView, ADropOfThreeFilesIsOneCallInOrder)
{
    Receiver receiver;
    DragDropView view;
    view.setDelegate(&receiver);
    // Mixed-case extensions and a .txt go in together: the view hands every path on unfiltered and
    // in the drag's order, leaving filtering to the delegate.
    std::unique_ptr<QMimeData> data(files({"/x/c.HEIC", "/x/a.txt", "/y/b.heic"}));
    const Drag result = drag(view, data.get());
    EXPECT_TRUE(result.entered);
    EXPECT_TRUE(result.dropped);
    // Link is chosen because the source offered Copy and Link.
    EXPECT_EQ(result.action, Qt::LinkAction);
    ASSERT_EQ(receiver.drops.size(), 1);
    EXPECT_EQ(receiver.drops[0], (QStringList{"/x/c.HEIC", "/x/a.txt", "/y/b.heic"}));
}

TEST(DragDropView, DragsWithoutFileNamesAreRefused)
{
    Receiver receiver;
    DragDropView view;
    view.setDelegate(&receiver);
    QMimeData text;
    // Plain text that looks like a path still carries no URL, so it is not a file name.
    text.setText(QStringLiteral("/x/a.heic"));
    QMimeData remote;
    // A URL that is not a local file is refused just like text.
    remote.setUrls({QUrl(QStringLiteral("https://example.test/a.heic"))});
    for (const QMimeData* data : {&text, &remote}) {
        EXPECT_EQ(DragDropView::draggingEntered(data), DragDropView::None);
        EXPECT_FALSE(drag(view, data).entered);
    }
    // A drop that arrives anyway hands nothing on.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(receiver.drops.isEmpty());
}

// A delegate of the base type keeps the default dragDropViewFileList, which does nothing; the
// first drag runs with no delegate set at all.
TEST(DragDropView, ADelegateWithoutTheCallOrNoDelegateStillAcceptsTheDrop)
{
    DragDropViewDelegate silent;
    DragDropView view;
    std::unique_ptr<QMimeData> data(files({"/x/a.heic"}));
    EXPECT_TRUE(drag(view, data.get()).dropped);
    view.setDelegate(&silent);
    EXPECT_TRUE(drag(view, data.get()).dropped);
    // Called directly, prepareForDragOperation answers true whatever the delegate does.
    EXPECT_TRUE(view.prepareForDragOperation(data.get()));
}

TEST(DragDropView, SourcesThatOfferNoLinkGetTheirOwnAction)
{
    Receiver receiver;
    DragDropView view;
    view.setDelegate(&receiver);
    std::unique_ptr<QMimeData> data(files({"/x/a.heic"}));
    // With only Copy offered the drop keeps Copy as its action yet is still taken and delivered
    // once.
    const Drag result = drag(view, data.get(), Qt::CopyAction);
    EXPECT_TRUE(result.dropped);
    EXPECT_EQ(result.action, Qt::CopyAction);
    EXPECT_EQ(receiver.drops.size(), 1);
}

} // namespace
