/*
 * Makes a white widget that accepts dropped file names. Enter, move and drop each check the
 * dragged data for the filenames pasteboard type and accept it as a link, or ignore it. On a drop,
 * the path list read from that type is passed to the delegate, if one is set. The default delegate
 * does nothing with it.
 */
#include "app/DragDropView.h"

#include "platform/Pasteboard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPaintEvent>
#include <QPainter>

// An empty default, so a delegate only needs to override this if it wants the list.
void DragDropViewDelegate::dragDropViewFileList(const QStringList&) {}

namespace {

// Link when the drag offers it; some sources offer only copy or move, and
// the drop only reads names, so their proposal is taken instead.
void acceptAsLink(QDropEvent* event)
{
    if (event->possibleActions() & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

DragDropView::DragDropView(QWidget* parent) : QWidget(parent)
{
    // Without this call Qt delivers no drag or drop events to the widget.
    RegisterForDragged();
}

void DragDropView::RegisterForDragged()
{
    setAcceptDrops(true);
}

DragDropView::Operation DragDropView::draggingEntered(const QMimeData* data)
{
    return Pasteboard(data).types().contains(Pasteboard::NSFilenamesPboardType) ? Link : None;
}

bool DragDropView::prepareForDragOperation(const QMimeData* data)
{
    const QStringList paths = Pasteboard(data).propertyListForType(Pasteboard::NSFilenamesPboardType);
    // With no delegate set, the dropped paths are silently discarded.
    if (delegate_)
        delegate_->dragDropViewFileList(paths);
    // Always returns true, and dropEvent ignores the result anyway.
    return true;
}

void DragDropView::dragEnterEvent(QDragEnterEvent* event)
{
    if (draggingEntered(event->mimeData()) == Link)
        acceptAsLink(event);
    else
        event->ignore();
}

void DragDropView::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggingEntered(event->mimeData()) == Link)
        acceptAsLink(event);
    else
        event->ignore();
}

void DragDropView::dropEvent(QDropEvent* event)
{
    // The drop checks the type again itself and does not rely on what the enter event decided.
    if (draggingEntered(event->mimeData()) != Link) {
        event->ignore();
        return;
    }
    acceptAsLink(event);
    prepareForDragOperation(event->mimeData());
}

void DragDropView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The white fill is painted after the base class draws, over the whole damaged area.
    QPainter(this).fillRect(event->rect(), Qt::white);
}
