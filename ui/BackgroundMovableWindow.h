#pragma once

#include <QWidget>

// A small tool window without minimise and zoom buttons that the user can
// drag by any free spot of its background.
class BackgroundMovableWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundMovableWindow(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
