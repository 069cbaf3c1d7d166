/*
 * Base of the web log-in windows: a top-level widget holds a log-in view with a hidden pop-up view
 * on top of it. start shows the window and loads the page, and a pop-up that the page opens is
 * shown over the log-in view. The page's jsToNative call ends the log-in, closes the window and
 * passes the text to the subclass's handOver. active_ is the shared gate: only while it is set do
 * finished loads reach didFinishLoad and page calls hand over.
 */
#include "user/web/WebLoginWindow.h"

#include "platform/web/WebView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

} // namespace

WebLoginWindow::WebLoginWindow()
{
    // The window has no parent; the destructor deletes it, and both views go with it as its
    // children.
    window_ = new QWidget(nullptr, Qt::Window);
    window_->resize(kWidth, kHeight);
    // The pop-up view first: children go in the order they came, and the
    // pop-up's page must go before the session the log-in view owns.
    web2_ = new WebView(window_);
    web_ = new WebView(window_);
    web_->setGeometry(0, 0, kWidth, kHeight);
    web2_->setGeometry(0, 0, kWidth, kHeight);
    web2_->hide();
    web_->setPopupView(web2_);
    window_->installEventFilter(this);
    connect(web_, &WebView::jsToNative, this, &WebLoginWindow::jsToNative);
    connect(web_, &WebView::popupOpened, this, [this] { webViewShow(); });
    connect(web_, &WebView::loadFinished, this, [this](bool ok) {
        if (ok && active_)
            didFinishLoad();
    });
}

WebLoginWindow::~WebLoginWindow()
{
    // window_ is a QPointer, so if the widget was already deleted this deletes null and does
    // nothing.
    delete window_;
}

QRect WebLoginWindow::webViewFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(-400, -300, kWidth, kHeight);
    const QRect area = screen->geometry();
    // Centres the frame: on a 1920 x 1080 screen, 1920/2 - 400 = 560 and 1080/2 - 300 = 240, which
    // gives (560, 240, 800, 600).
    return QRect(static_cast<int>(static_cast<float>(area.width()) / 2 - 400),
                 static_cast<int>(static_cast<float>(area.height()) / 2 - 300), kWidth, kHeight);
}

void WebLoginWindow::start(const QString& url, std::uint64_t platform)
{
    window_->show();
    window_->raise();
    window_->activateWindow();
    // A fresh session before the load, so nothing from an earlier log-in carries over.
    web_->startPrivateSession();
    web2_->hide();
    // platform_ and active_ are set before load, so the finished-load handler already sees this
    // log-in's platform.
    platform_ = platform;
    active_ = true;
    web_->load(QUrl(url));
}

void WebLoginWindow::didFinishLoad() {}

void WebLoginWindow::webViewShow()
{
    web2_->show();
    web2_->raise();
    window_->setGeometry(webViewFrame());
    window_->update();
}

void WebLoginWindow::jsToNative(const QString& text)
{
    if (!active_)
        return;
    // end() runs before close(), so the close event finds active_ already false and does not end
    // the log-in twice; the hand-over comes last, once the window has closed.
    end();
    window_->close();
    handOver(text, platform_);
}

void WebLoginWindow::end()
{
    active_ = false;
    // Nothing left running that could hand over later.
    web_->clear();
    web2_->clear();
    web2_->hide();
}

bool WebLoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close && active_)
        end();
    return QObject::eventFilter(watched, event);
}
