#include "app/NSWindowsAbout.h"

#include "ui/BackgroundMovableWindow.h"
#include "ui/DecoratedTitle.h"
#include "ui/LLButton.h"
#include "ui/NSColorExtensions.h"
#include "ui/NSViewUserMainColor.h"
#include "ui/NamedImage.h"
#include "user/DesktopOpener.h"

#include <QApplication>

#include <cmath>

namespace {

// Text widths are measured as if wrapped at kMaxTextWidth, so no measured field is wider than 360
// plus the 5 added by fieldWidth.
constexpr qreal kNameFontSize = 20;
constexpr qreal kTextFontSize = 13;
constexpr qreal kMaxTextWidth = 360;

// shareInstance and resetShareInstance both work on this one function-local pointer, so a reset
// makes the next shareInstance build a new window.
std::unique_ptr<NSWindowsAbout>& instanceSlot()
{
    static std::unique_ptr<NSWindowsAbout> instance;
    return instance;
}

// Keeps the application's font family and style and only changes the size; a size of 13.4 rounds
// to 13 pixels.
QFont systemFont(qreal size)
{
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(std::lround(size)));
    return font;
}

// The label belongs to its Qt parent and is deleted with it, so callers keep only plain pointers.
QLabel* label(QWidget* parent, qreal fontSize, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* field = new QLabel(parent);
    field->setFont(systemFont(fontSize));
    field->setAlignment(alignment);
    return field;
}

// Places a view by a frame whose y grows upwards from the bottom of its parent.
void setFrame(QWidget* view, qreal x, qreal y, qreal width, qreal height)
{
    // Converts to Qt's top-down geometry: in a 260-high parent, y 10 and height 20 give a Qt top
    // of 230. The parent's height must already be final when this is called.
    const qreal parentHeight = view->parentWidget()->height();
    view->setGeometry(QRectF(x, parentHeight - y - height, width, height).toRect());
}

// y of the top edge of a view in the same upward-growing frame.
qreal top(const QWidget* view)
{
    // The inverse of setFrame for the top edge: a Qt top of 230 in a 260-high parent gives 30.
    return view->parentWidget()->height() - view->geometry().top();
}

// Width a field needs for its text, with a little room.
qreal fieldWidth(const QString& text, qreal fontSize)
{
    // Example: a text measuring 100 gives a 105-wide field.
    return NSWindowsAbout::widthForString(text, fontSize) + 5;
}

} // namespace

NSWindowsAbout::NSWindowsAbout(Sources sources) : sources_(std::move(sources)) {}

// window_ is a QPointer, so if Qt has already destroyed the window this deletes null and does
// nothing. Deleting the window also deletes every child widget the other pointers refer to.
NSWindowsAbout::~NSWindowsAbout()
{
    delete window_;
}

// A missing instance is made with default Sources, not with texts supplied by the caller.
NSWindowsAbout& NSWindowsAbout::shareInstance()
{
    std::unique_ptr<NSWindowsAbout>& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<NSWindowsAbout>();
    return *instance;
}

void NSWindowsAbout::resetShareInstance()
{
    instanceSlot().reset();
}

qreal NSWindowsAbout::widthForString(const QString& text, qreal fontSize)
{
    // Long words break inside, as the text's own layout would.
    return DecoratedTitle(text, systemFont(fontSize), Qt::black, DecoratedTitle::None).measure(kMaxTextWidth).width();
}

// The sender is ignored. raise and activateWindow bring an already open window to the front again.
void NSWindowsAbout::Show(QObject*)
{
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void NSWindowsAbout::loadWindow()
{
    // Widget pointers are set before windowDidLoad runs, because RefreshUI uses all of them.
    window_ = new BackgroundMovableWindow;
    window_->setFixedSize(kWindowWidth, kWindowHeight);
    logoView_ = new NSViewUserMainColor(window_);
    appLogo_ = new QLabel(logoView_);
    // The logo is fixed at kLogoSize square, and scaled contents stretch any pixmap to fit it.
    appLogo_->resize(kLogoSize, kLogoSize);
    appLogo_->setScaledContents(true);
    appLogo_->setPixmap(NamedImage::load(QStringLiteral("HeadLogo")));
    appName_ = label(logoView_, kNameFontSize);
    versionTitle_ = label(window_, kTextFontSize, Qt::AlignRight | Qt::AlignVCenter);
    version_ = label(window_, kTextFontSize);
    websiteTitle_ = label(window_, kTextFontSize, Qt::AlignRight | Qt::AlignVCenter);
    website_ = new LLButton(window_);
    website_->setFont(systemFont(kTextFontSize));
    website_->setAlignment(LLButton::AlignLeft);
    website_->setCursor(Qt::PointingHandCursor);
    // A click on the link calls WebsiteBtEvent on this object.
    QObject::connect(website_, &LLButton::clicked, [this] { WebsiteBtEvent(); });
    copyright_ = label(window_, kTextFontSize, Qt::AlignCenter);
    windowDidLoad();
}

void NSWindowsAbout::windowDidLoad()
{
    RefreshUI();
}

void NSWindowsAbout::RefreshUI()
{
    // Before the first Show nothing exists to fill, so the call does nothing.
    if (!window_)
        return;
    const qreal W = window_->width(), H = window_->height();
    // With H 260 the view is H/2+2 = 132 high and its Qt top is 260 - 132 - 132 = -4, so it starts
    // 4 pixels above the window and ends at 128.
    logoView_->setGeometry(QRectF(0, H - (H / 2 + 2) - (H / 2 + 2), W, H / 2 + 2).toRect());
    const qreal LW = logoView_->width(), LH = logoView_->height();
    const qreal logoW = appLogo_->width(), logoH = appLogo_->height();

    // The name and version come from infoFor, all other texts from textFor.
    appName_->setText(sources_.infoFor(QStringLiteral("CFBundleName")));
    QPalette white = appName_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    appName_->setPalette(white);
    const qreal nameW = fieldWidth(appName_->text(), kNameFontSize);
    // A 20-high field centred vertically in the 132-high top view gets y 56. Shifting the name
    // right by half the logo's width centres the pair rather than the name alone.
    setFrame(appName_, (LW - nameW) / 2 + logoW / 2, (LH - 20) / 2, nameW, 20);
    // The logo sits just left of the name, the pair centred together.
    setFrame(appLogo_, (LW - nameW) / 2 - logoW / 2, (LH - logoH) / 2, logoW, logoH);

    copyright_->setText(sources_.textFor(QStringLiteral("Copyright")));
    setFrame(copyright_, 0, 10, W, 20);

    websiteTitle_->setText(sources_.textFor(QStringLiteral("Website")));
    const QString url = sources_.textFor(QStringLiteral("WebsiteURL"));
    website_->setDefaultTitle(url);
    website_->setDefaultTitleColor(NSColorExtensions::ColorHex(QStringLiteral("74bbf7")));
    const qreal urlW = fieldWidth(url, kTextFontSize);
    setFrame(websiteTitle_, (W - urlW) / 2 - 32, top(copyright_) + 16, 65, 20);
    setFrame(website_, (W - urlW) / 2 + 32, top(copyright_) + 17, urlW, 20);

    window_->setWindowTitle(sources_.textFor(QStringLiteral("About")));
    versionTitle_->setText(sources_.textFor(QStringLiteral("AppVersion")));
    // The version row reuses the website row's x and widths so both columns line up. Its y is the
    // website title's top, 46 + 20, plus 5, which is 71.
    setFrame(versionTitle_, websiteTitle_->geometry().x(), top(websiteTitle_) + 5, websiteTitle_->width(), 20);
    version_->setText(sources_.infoFor(QStringLiteral("CFBundleShortVersionString")));
    setFrame(version_, website_->geometry().x(), top(websiteTitle_) + 5, website_->width(), 20);
}

void NSWindowsAbout::WebsiteBtEvent()
{
    // The address is read again on each click, so a later change of texts takes effect. The lookup
    // lets the opener take any text it shows from this window's sources.
    DesktopOpener::open(QUrl(sources_.textFor(QStringLiteral("WebsiteURL"))), window_,
                        [this](const QString& key) { return sources_.textFor(key); });
}
