#pragma once

// Shared set-up of the account window tests: the application's own texts
// and images, the fake account servers, alerts recorded instead of shown,
// and checks that a window's controls are inside it and apart.

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "user/AccountWindows.h"
#include "user/MyExtensions.h"
#include "user/UserTestFixture.h"
#include "user/WebLoginWindows.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace user_test {

struct ShownAlert {
    QString message;
    QString informative;
    QStringList buttons;
    Alert::Style style = Alert::Warning;
    bool sheet = false;
    // Top-level windows visible when the alert came.
    QStringList openWindows;
};

class AlertLog : public Alert::Presenter {
public:
    std::vector<ShownAlert> shown;

    int runModal(const Alert& alert, QWidget*) override
    {
        record(alert, false);
        return Alert::FirstButtonReturn;
    }
    void beginSheet(const Alert& alert, QWidget*, Alert::Completion completion) override
    {
        record(alert, true);
        if (completion)
            completion(Alert::FirstButtonReturn);
    }
    QStringList informativeTexts() const
    {
        QStringList texts;
        for (const ShownAlert& a : shown)
            texts << a.informative;
        return texts;
    }

private:
    void record(const Alert& alert, bool sheet)
    {
        ShownAlert a{alert.messageText(), alert.informativeText(), alert.buttons(), alert.alertStyle(), sheet, {}};
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                a.openWindows << w->windowTitle();
        }
        shown.push_back(a);
    }
};

// One opened web log-in page.
struct WebLoginCall {
    QString url;
    std::uint64_t platform = 0;
    const void* sender = nullptr;
};

class AccountWindowFixture : public UserFixture {
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        // The application's own tables, images and configuration.
        Bundle::replaceMain(std::make_unique<Bundle>());
        Alert::setPresenter(alerts);
        Workspace::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        WebLoginWindows::install(
            [this](const QString& url, std::uint64_t platform, NSWebViewLoginWindowDelegate* sender) {
                webLogins.push_back({url, platform, sender});
            },
            [this](const QString& url, std::uint64_t platform, WebViewLoginWindowDelegate* sender) {
                webLogins.push_back({url, platform, sender});
            });
    }

    void TearDown() override
    {
        AccountWindows::resetAll();
        WebLoginWindows::install({}, {});
        Alert::setPresenter(nullptr);
        Workspace::setOpener({});
        UserFixture::TearDown();
    }

    NSUserInfo& session(std::int64_t language)
    {
        NSUserInfo& user = startSession();
        user.setLanguage(language);
        return user;
    }

    bool waitForAlerts(size_t count, int millis = 5000)
    {
        return QTest::qWaitFor([&] { return alerts->shown.size() >= count; }, millis);
    }

    // Logs the e-mail account in through the session, as a finished sign-in would.
    void logIn(const QString& name, const QString& password, std::int64_t platform = 4)
    {
        MessageProbe probe;
        NSUserInfo::shareInstance().Login(name, name, MyExtensions::md5(password), platform, probe.handler());
        ASSERT_TRUE(probe.wait());
        ASSERT_EQ(*probe.result, std::nullopt);
    }

    std::shared_ptr<AlertLog> alerts = std::make_shared<AlertLog>();
    QList<QUrl> opened;
    std::vector<WebLoginCall> webLogins;
};

// The part of a control the user sees, in the window's coordinates: a
// label's text where its alignment puts it, any other control whole.
inline QRect visibleRect(const QWidget* control, const QWidget* window)
{
    QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty() || label->wordWrap())
            return rect;
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        const int height = label->fontMetrics().height();
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), QSize(width, height), rect);
        return text;
    }
    return rect;
}

// Every text the window shows fits its control: button titles beside their
// icons, one-line labels and input placeholders are never cut off.
inline void expectTextsFit(QWidget* window)
{
    constexpr int kPadding = 4; // each side of a button title or an input's text
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        QString text;
        int room = control->width();
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            text = button->text();
            room -= 2 * kPadding + (button->icon().isNull() ? 0 : button->iconSize().width());
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->wordWrap() || label->textFormat() == Qt::RichText)
                continue;
            text = label->text();
        } else if (const auto* input = qobject_cast<const QLineEdit*>(control)) {
            text = input->text().isEmpty() ? input->placeholderText() : input->text();
            room -= 2 * kPadding;
        }
        if (text.isEmpty())
            continue;
        const int needed = control->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(needed, room) << "\"" << text.toStdString() << "\" is cut off in its " << room << "-pixel room";
    }
}

// Every control shows inside the window and no two overlap; the window
// draws more than a plain background and no text is cut off.
inline void expectTidyWindow(QWidget* window, const std::vector<QWidget*>& controls)
{
    ASSERT_NE(window, nullptr);
    expectTextsFit(window);
    const QRect inside(QPoint(0, 0), window->size());
    for (size_t i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        SCOPED_TRACE(a->objectName().isEmpty() ? QString::number(i).toStdString() : a->objectName().toStdString());
        EXPECT_TRUE(a->isVisibleTo(window)) << "control " << i << " hidden";
        const QRect ra = visibleRect(a, window);
        EXPECT_TRUE(inside.contains(ra)) << "control " << i << " at " << ra.x() << "," << ra.y() << " "
                                         << ra.width() << "x" << ra.height() << " leaves the window";
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect rb = visibleRect(controls[j], window);
            EXPECT_FALSE(ra.intersects(rb)) << "controls " << i << " and " << j << " overlap";
        }
    }
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), window->size() * shot.devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the window draws next to nothing";
}

} // namespace user_test
