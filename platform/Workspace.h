#pragma once

#include <QUrl>

#include <functional>

// Opens addresses and folders with the desktop's own applications.
class Workspace {
public:
    using Opener = std::function<bool(const QUrl& url)>;

    // True when the desktop took the address.
    static bool openURL(const QUrl& url);
    // Tests replace the opener so nothing is launched; an empty one restores the desktop's.
    static void setOpener(Opener opener);
};
