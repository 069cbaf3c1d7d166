#pragma once

#include <QStringList>
#include <QWidget>

class QMimeData;

// Hears of files dropped on a DragDropView.
class DragDropViewDelegate {
public:
    virtual ~DragDropViewDelegate() = default;
    // The dropped full paths in the order the drag carried them; filtering
    // them is the delegate's work. Does nothing unless overridden.
    virtual void dragDropViewFileList(const QStringList& paths);
};

// The converter window's drop area: takes file names, as links.
class DragDropView : public QWidget {
    Q_OBJECT
public:
    // Drag operations as the drag reports them.
    enum Operation { None = 0, Link = 2 };

    explicit DragDropView(QWidget* parent = nullptr);

    DragDropViewDelegate* delegate() const { return delegate_; }
    // Non-owning.
    void setDelegate(DragDropViewDelegate* delegate) { delegate_ = delegate; }
    // Takes file-name drags (again, for a view made elsewhere).
    void RegisterForDragged();

    // Link for contents that carry file names, else none.
    static Operation draggingEntered(const QMimeData* data);
    // Hands the file names to the delegate; always accepted.
    bool prepareForDragOperation(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DragDropViewDelegate* delegate_ = nullptr;
};
