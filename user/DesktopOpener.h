#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Opens a folder or web address with the desktop's application for it. When
// nothing takes it (no opener installed, for one) the user is told with an
// alert instead of the click doing nothing.
class DesktopOpener {
public:
    using Text = std::function<QString(const QString& key)>;

    // `text` gives the localised texts; true when the desktop's opener
    // started. When it then finds nothing to open the address with, the user
    // is told all the same.
    static bool open(const QUrl& url, QWidget* parent, const Text& text);
};
