/*
 * Holds a URL and a title for the preview panel, each returned exactly as last set.
 */
#pragma once

#include <QString>
#include <QUrl>

// The one file the preview panel shows.
class PreviewItem {
public:
    QUrl previewItemURL() const { return url_; }
    void setPreviewItemURL(const QUrl& url) { url_ = url; }
    QString previewItemTitle() const { return title_; }
    void setPreviewItemTitle(const QString& title) { title_ = title; }

private:
    QUrl url_;
    QString title_;
};
