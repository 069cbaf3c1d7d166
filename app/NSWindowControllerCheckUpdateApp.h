#pragma once

#include "app/WindowTexts.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NSButtonBackgroundColor;
struct UrlResponse;

// The update check window: fetches the update document, compares its version
// with the running one and offers the download, or says this is the newest.
class NSWindowControllerCheckUpdateApp {
public:
    using Sources = WindowTexts;

    // What a document offers when it names a newer version.
    struct Offer {
        QString info;
        QString download;
    };

    // An offer's text is shown whole in a label; megabytes of it would hold
    // the window for minutes. Longer text is cut and ends in "…".
    static constexpr qsizetype kMaxInfoCharacters = 10000;

    // Replaces the address of the update document (for test and staging runs).
    static constexpr char kUrlOverrideVariable[] = "PHOTOVEER_UPDATE_URL";

    explicit NSWindowControllerCheckUpdateApp(Sources sources = {});
    ~NSWindowControllerCheckUpdateApp();
    NSWindowControllerCheckUpdateApp(const NSWindowControllerCheckUpdateApp&) = delete;
    NSWindowControllerCheckUpdateApp& operator=(const NSWindowControllerCheckUpdateApp&) = delete;

    static NSWindowControllerCheckUpdateApp& shareInstance();
    static void resetShareInstance();

    void Show(QObject* sender = nullptr);
    // Checks again when the window exists (after a language change).
    void RefreshUI();
    void CheckUpdate();
    void TimerLoad();
    // Opens the offered download when it is a web address.
    void UpdateButtonEvent();

    // Whether version a is newer than b, part by part.
    static bool isVersion(const QString& a, const QString& biggerThanVersion);
    // The offer of a document naming a version newer than running; none for
    // anything else, a document with mistyped members included.
    static std::optional<Offer> newerOffer(const QByteArray& document, const QString& running);
    // False when the check learnt nothing: no reply, an HTTP error status, or
    // a body that is no update document (a portal's page, for one).
    static bool reachedDocument(const UrlResponse& response);
    // Only http and https addresses with a host are opened.
    static bool isDownloadAddress(const QString& address);
    // The update document's address: the override variable, else the table's.
    QString documentAddress() const;

    QWidget* window() const { return window_; }
    QLabel* NewVersionTitle() const { return newVersionTitle_; }
    QScrollArea* NewVersionTitleScrollView() const { return scrollView_; }
    QLabel* UpdateInfo() const { return updateInfo_; }
    QWidget* UpdateAppButtonView() const { return buttonView_; }
    NSButtonBackgroundColor* UpdateAppButton() const { return updateButton_; }
    NSButtonBackgroundColor* CloesButton() const { return closeButton_; }
    QProgressBar* LoadingShow() const { return loadingShow_; }
    bool isLoadUrl() const { return state_->loading != 0; }
    QString strUrlDownload() const { return strUrlDownload_; }
    bool isTimerRunning() const { return timer_.isActive(); }

private:
    // Shared with the request in flight, so a late reply finds out whether it
    // still belongs to the current check. `loading` holds the generation of
    // the check still waiting for its reply (0: none): a reply clears it only
    // when it is its own, in one step, so a reply of an earlier check that
    // races with a new one cannot end the new one.
    struct State {
        std::atomic<unsigned> loading{0};
        std::atomic<unsigned> generation{0};
        // The generation of the last check whose request failed.
        std::atomic<unsigned> failed{0};
    };

    void loadWindow();
    void windowDidLoad();
    void showOffer(const Offer& offer);
    void stopLoading();

    Sources sources_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    QTimer timer_;
    QString strUrlDownload_;
    QPointer<QWidget> window_;
    QLabel* newVersionTitle_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QLabel* updateInfo_ = nullptr;
    QWidget* buttonView_ = nullptr;
    NSButtonBackgroundColor* updateButton_ = nullptr;
    NSButtonBackgroundColor* closeButton_ = nullptr;
    QProgressBar* loadingShow_ = nullptr;
};
