#pragma once

#include <QUrl>

#include <functional>

// Opens addresses and folders with the desktop's own applications.
class Workspace {
public:
    using Opener = std::function<bool(const QUrl& url)>;
    using Failure = std::function<void()>;

    // True when the desktop's opener started with the address. The opener
    // can still find nothing to open it with (no browser, no file manager):
    // `failedLater` is then called on the GUI thread.
    static bool openURL(const QUrl& url, Failure failedLater = {});
    // Tests replace the opener so nothing is launched; an empty one restores the desktop's.
    static void setOpener(Opener opener);
};
