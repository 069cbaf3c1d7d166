/*
 * Runs the update check: Show or RefreshUI calls CheckUpdate, which resets the window to a busy
 * display, starts a one-second poll timer and sends one request for the update document. The reply
 * callback writes only the shared State atomics unless it finds a newer version, in which case it
 * posts showOffer to the main queue; otherwise a later TimerLoad tick sees the loading mark
 * cleared and shows the newest-version or the failure title. Every check bumps a generation, so
 * replies from earlier checks or for a destroyed controller are dropped.
 */
#include "app/NSWindowControllerCheckUpdateApp.h"

#include "app/ServerBase.h"

#include "platform/MainQueue.h"
#include "platform/UrlSession.h"
#include "ui/BackgroundMovableWindow.h"
#include "ui/NSButtonBackgroundColor.h"
#include "user/DesktopOpener.h"
#include "user/HttpApi.h"
#include "user/JsonReader.h"

#include <json/json.h>

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {

// As long as an account request may take: a server that accepts and never
// answers must not keep the window spinning for half a minute.
constexpr std::chrono::seconds kRequestTimeout{HttpApi::kDefaultOutTime};
// TimerLoad runs at this period, so the final display can trail a reply by up to one second.
constexpr int kPollMilliseconds = 1000;
const QColor kMainColour(18, 105, 113);

// Holds the lazily made shared controller; a function-local static so resetShareInstance can
// destroy it and the next call makes a new one.
std::unique_ptr<NSWindowControllerCheckUpdateApp>& instanceSlot()
{
    static std::unique_ptr<NSWindowControllerCheckUpdateApp> instance;
    return instance;
}

// The integer a version part starts with: blanks, an optional sign, digits.
qint64 partValue(const QString& part)
{
    int i = 0;
    while (i < part.size() && part[i].isSpace())
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == QLatin1Char('-') || part[i] == QLatin1Char('+')))
        negative = part[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < part.size() && part[i] >= QLatin1Char('0') && part[i] <= QLatin1Char('9'); ++i) {
        const int digit = part[i].unicode() - '0';
        // Stops before value * 10 + digit would pass the qint64 maximum and saturates: twenty
        // nines give the maximum, or the minimum with a leading minus.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    // Reading stops at the first non-digit, so "1a" is 1 and "x" or an empty part is 0.
    return negative ? -value : value;
}

} // namespace

NSWindowControllerCheckUpdateApp::NSWindowControllerCheckUpdateApp(Sources sources) : sources_(std::move(sources))
{
    timer_.setInterval(kPollMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimerLoad(); });
}

NSWindowControllerCheckUpdateApp::~NSWindowControllerCheckUpdateApp()
{
    // A reply still on its way must not reach this object.
    ++state_->generation;
    delete window_;
}

NSWindowControllerCheckUpdateApp& NSWindowControllerCheckUpdateApp::shareInstance()
{
    std::unique_ptr<NSWindowControllerCheckUpdateApp>& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<NSWindowControllerCheckUpdateApp>();
    return *instance;
}

void NSWindowControllerCheckUpdateApp::resetShareInstance()
{
    instanceSlot().reset();
}

QString NSWindowControllerCheckUpdateApp::documentAddress() const
{
    // Looked up at each check: the table follows the language, and the
    // environment is only read here, never written at run time.
    const QString override = qEnvironmentVariable(kUrlOverrideVariable);
    if (!override.isEmpty())
        return override;
    // Otherwise the table's address, rebased by the server base variable when that is set.
    return ServerBase::rebasedFromEnvironment(sources_.textFor(QStringLiteral("UpdateCheckAppUrl")));
}

bool NSWindowControllerCheckUpdateApp::isVersion(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        // The first differing shared part decides: 2.12 against 2.9 compares 12 with 9 and is
        // newer.
        const qint64 x = partValue(left[i]), y = partValue(right[i]);
        if (x != y)
            return x > y;
    }
    // Equal shared parts and a no longer than b: never newer, so 2.1 is not newer than 2.1.0.
    if (left.size() <= right.size())
        return false;
    // Extra parts count only when they add up to something: 2.1.0 is 2.1.
    qint64 rest = 0;
    for (qsizetype i = common; i < left.size(); ++i) {
        const qint64 part = partValue(left[i]);
        // A sum that would overflow is already large and positive, so a is newer.
        if (part > 0 && rest > std::numeric_limits<qint64>::max() - part)
            return true;
        rest += part;
    }
    return rest > 0;
}

std::optional<NSWindowControllerCheckUpdateApp::Offer>
NSWindowControllerCheckUpdateApp::newerOffer(const QByteArray& document, const QString& running)
{
    Json::Value root;
    // Empty bodies, unparsable text and anything but an object with a string version make no
    // offer.
    if (document.isEmpty() || !JsonReader::parse(document, root))
        return std::nullopt;
    if (!root.isObject() || !root["version"].isString())
        return std::nullopt;
    if (!isVersion(QString::fromStdString(root["version"].asString()), running))
        return std::nullopt;
    Offer offer;
    if (root["info"].isString()) {
        offer.info = QString::fromStdString(root["info"].asString());
        if (offer.info.size() > kMaxInfoCharacters) {
            // If the last kept unit is the first half of a surrogate pair, one fewer is kept so no
            // character is split; the cut text then ends with the ellipsis.
            const bool split = offer.info[kMaxInfoCharacters - 1].isHighSurrogate();
            offer.info = offer.info.left(kMaxInfoCharacters - (split ? 1 : 0)) + QStringLiteral("…");
        }
    }
    // Members of the wrong type are left empty instead of rejecting the offer.
    if (root["download"].isString())
        offer.download = QString::fromStdString(root["download"].asString());
    return offer;
}

bool NSWindowControllerCheckUpdateApp::reachedDocument(const UrlResponse& response)
{
    // Any body with a status below 400 is judged by its content; no body means the request failed.
    if (!response.data || response.statusCode >= 400)
        return false;
    Json::Value root;
    return JsonReader::parse(*response.data, root) && root.isObject() && root["version"].isString();
}

bool NSWindowControllerCheckUpdateApp::isDownloadAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

void NSWindowControllerCheckUpdateApp::Show(QObject*)
{
    // The window is built once and reused while it exists; every Show starts a fresh check.
    if (!window_)
        loadWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    CheckUpdate();
}

void NSWindowControllerCheckUpdateApp::RefreshUI()
{
    if (window_)
        CheckUpdate();
}

void NSWindowControllerCheckUpdateApp::loadWindow()
{
    // Held through a QPointer, so if the window is destroyed the next Show builds a new one.
    window_ = new BackgroundMovableWindow;
    window_->resize(420, 300);
    newVersionTitle_ = new QLabel(window_);
    newVersionTitle_->setAlignment(Qt::AlignCenter);
    newVersionTitle_->setWordWrap(true);
    scrollView_ = new QScrollArea(window_);
    scrollView_->setWidgetResizable(true);
    updateInfo_ = new QLabel;
    // The document comes from the network: its text is never read as markup.
    updateInfo_->setTextFormat(Qt::PlainText);
    updateInfo_->setWordWrap(true);
    updateInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    updateInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scrollView_->setWidget(updateInfo_);
    loadingShow_ = new QProgressBar(window_);
    // A 0 to 0 range makes the bar a busy indicator instead of a percentage.
    loadingShow_->setRange(0, 0);
    loadingShow_->setTextVisible(false);
    buttonView_ = new QWidget(window_);
    updateButton_ = new NSButtonBackgroundColor(buttonView_);
    updateButton_->setBackgroundColor(kMainColour);
    updateButton_->setMinimumSize(110, 30);
    QObject::connect(updateButton_, &QPushButton::clicked, [this] { UpdateButtonEvent(); });
    closeButton_ = new NSButtonBackgroundColor(window_);
    closeButton_->setBackgroundColor(QColor(160, 160, 160));
    closeButton_->setMinimumSize(110, 30);
    QObject::connect(closeButton_, &QPushButton::clicked, window_.data(), &QWidget::close);

    auto* buttons = new QHBoxLayout(buttonView_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(updateButton_);
    // The update button sits inside buttonView_ so the offer can be shown or hidden as one piece,
    // centred with the close button by stretches on both sides.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttonView_);
    row->addWidget(closeButton_);
    row->addStretch();
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(newVersionTitle_);
    layout->addWidget(loadingShow_);
    layout->addWidget(scrollView_, 1);
    layout->addLayout(row);
    windowDidLoad();
}

void NSWindowControllerCheckUpdateApp::windowDidLoad()
{
    // The first check starts from Show.
}

void NSWindowControllerCheckUpdateApp::CheckUpdate()
{
    if (!window_)
        loadWindow();
    // Texts are set at every check, so a language change followed by RefreshUI shows the new
    // table's words.
    window_->setWindowTitle(sources_.textFor(QStringLiteral("CheckUpdateApp")));
    updateButton_->setText(sources_.textFor(QStringLiteral("UpdateApp")));
    closeButton_->setText(sources_.textFor(QStringLiteral("Cloes")));
    updateButton_->setTextColor(Qt::white);
    closeButton_->setTextColor(Qt::white);

    // Zero means no check in loading and failed, so a wrapped counter skips it.
    unsigned generation = ++state_->generation;
    if (generation == 0)
        generation = ++state_->generation;
    state_->loading = generation;
    loadingShow_->show();
    newVersionTitle_->hide();
    buttonView_->hide();
    scrollView_->hide();
    // Clearing the address keeps the button from opening an earlier check's offer.
    updateInfo_->clear();
    strUrlDownload_.clear();

    timer_.start();

    // The running version, read once and captured by value for the comparison in the callback.
    const QString running = sources_.infoFor(QStringLiteral("CFBundleShortVersionString"));
    std::weak_ptr<State> weak = state_;
    auto* self = this;
    UrlSession::shared().get(QUrl(documentAddress()), kRequestTimeout,
                             [weak, self, generation, running](const UrlResponse& response) {
        const std::shared_ptr<State> state = weak.lock();
        // Gone or stale: the controller was destroyed or a newer check started.
        if (!state || state->generation != generation)
            return;
        // An error page is not the document, whatever it holds, and a reply
        // that is not the document says nothing about the running version.
        const bool reached = reachedDocument(response);
        const std::optional<Offer> offer = reached ? newerOffer(*response.data, running) : std::nullopt;
        if (!offer) {
            // Failure is recorded before loading is cleared, so when TimerLoad sees loading at
            // zero, failed is already set.
            if (!reached)
                state->failed = generation;
            unsigned mine = generation;
            state->loading.compare_exchange_strong(mine, 0);
            return;
        }
        // Widgets are touched only on the main queue, and the generation is checked again there
        // since a new check may have started meanwhile.
        MainQueue::async([weak, self, generation, offer = *offer] {
            const std::shared_ptr<State> current = weak.lock();
            if (current && current->generation == generation)
                self->showOffer(offer);
        });
    });
}

void NSWindowControllerCheckUpdateApp::showOffer(const Offer& offer)
{
    newVersionTitle_->setText(sources_.textFor(QStringLiteral("NewVersionTitle")));
    updateInfo_->setText(offer.info);
    // An earlier check may have hidden these; the offer needs every one.
    newVersionTitle_->show();
    scrollView_->show();
    buttonView_->show();
    updateButton_->show();
    strUrlDownload_ = offer.download;
    // The loading mark stays set; stopping the timer is what keeps TimerLoad from overwriting the
    // offer.
    stopLoading();
}

void NSWindowControllerCheckUpdateApp::stopLoading()
{
    timer_.stop();
    loadingShow_->hide();
}

void NSWindowControllerCheckUpdateApp::TimerLoad()
{
    if (isLoadUrl())
        return;
    stopLoading();
    scrollView_->show();
    newVersionTitle_->show();
    updateButton_->hide();
    // A check that never got the document must not claim this is the newest version.
    const bool failed = state_->failed == state_->generation;
    newVersionTitle_->setText(
        sources_.textFor(failed ? QStringLiteral("UpdateCheckFailure") : QStringLiteral("CurrNewVersionTitle")));
}

void NSWindowControllerCheckUpdateApp::UpdateButtonEvent()
{
    // Empty or non-web addresses, such as a file address, do nothing; the opener gets the text
    // table for its messages.
    if (!strUrlDownload_.isEmpty() && isDownloadAddress(strUrlDownload_))
        DesktopOpener::open(QUrl(strUrlDownload_), window_, [this](const QString& key) { return sources_.textFor(key); });
}
