/*
 * Checks the About window's texts, layout and link against stubbed sources, and checks that the
 * real localised tables hold every key the About and update windows ask for. sources() returns
 * each text key with " text" appended, plus a fixed address, a bundle name and a version. upward
 * turns Qt geometry back into bottom-up frames, so the expected values read like the numbers in
 * the layout code. The expected positions are derived from kWindowWidth, kWindowHeight and
 * widthForString, not from hard-coded pixel widths.
 */
#include "app/NSWindowsAbout.h"

#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "ui/LLButton.h"

#include <gtest/gtest.h>

namespace {

NSWindowsAbout::Sources sources()
{
    NSWindowsAbout::Sources s;
    // "About" gives "About text", so each test can tell which key filled a widget.
    s.text = [](const QString& key) {
        if (key == QStringLiteral("WebsiteURL"))
            return QStringLiteral("https://www.example.test");
        return key + QStringLiteral(" text");
    };
    // Any key other than the bundle name or version gives an empty string.
    s.info = [](const QString& key) {
        if (key == QStringLiteral("CFBundleName"))
            return QStringLiteral("Photoveer");
        return key == QStringLiteral("CFBundleShortVersionString") ? QStringLiteral("2.1.2") : QString();
    };
    return s;
}

// A frame with y growing upwards from the bottom of the parent.
QRect upward(const QWidget* view)
{
    const QRect g = view->geometry();
    // The inverse of the layout's setFrame: in a 260-high parent, a Qt y of 230 and height of 20
    // give 10.
    return QRect(g.x(), view->parentWidget()->height() - g.y() - g.height(), g.width(), g.height());
}

TEST(NSWindowsAbout, TextsAndLayoutFollowTheWindowAndTextWidths)
{
    NSWindowsAbout about(sources());
    about.Show();
    ASSERT_NE(about.window(), nullptr);
    const int W = NSWindowsAbout::kWindowWidth, H = NSWindowsAbout::kWindowHeight;
    EXPECT_EQ(about.window()->windowTitle(), QStringLiteral("About text"));
    EXPECT_EQ(about.AppName()->text(), QStringLiteral("Photoveer"));
    EXPECT_EQ(about.Version()->text(), QStringLiteral("2.1.2"));
    EXPECT_EQ(about.VersionTitle()->text(), QStringLiteral("AppVersion text"));
    EXPECT_EQ(about.WebsiteTitle()->text(), QStringLiteral("Website text"));
    EXPECT_EQ(about.Website()->defaultTitle(), QStringLiteral("https://www.example.test"));
    EXPECT_EQ(about.Website()->defaultTitleColor(), QColor(0x74, 0xbb, 0xf7));
    EXPECT_EQ(about.Copyright()->text(), QStringLiteral("Copyright text"));

    // With H 260 the top view starts at 132 from the bottom and is 132 high.
    EXPECT_EQ(upward(about.LogoView()), QRect(0, H / 2 + 2, W, H / 2 + 2));
    EXPECT_EQ(upward(about.Copyright()), QRect(0, 10, W, 20));
    const qreal urlW = NSWindowsAbout::widthForString(QStringLiteral("https://www.example.test"), 13) + 5;
    EXPECT_NEAR(upward(about.WebsiteTitle()).x(), (W - urlW) / 2 - 32, 1);
    EXPECT_EQ(upward(about.WebsiteTitle()).y(), 46);
    EXPECT_NEAR(upward(about.Website()).x(), (W - urlW) / 2 + 32, 1);
    EXPECT_EQ(upward(about.Website()).y(), 47);
    EXPECT_NEAR(upward(about.Website()).width(), urlW, 1);
    // 71 is the website title's top, 46 + 20, plus 5. The width of 65 is the title's fixed width.
    EXPECT_EQ(upward(about.VersionTitle()), QRect(upward(about.WebsiteTitle()).x(), 71, 65, 20));
    EXPECT_EQ(upward(about.Version()).x(), upward(about.Website()).x());
    EXPECT_EQ(upward(about.Version()).y(), 71);

    // The logo sits right beside the name, the two centred in the top area.
    const QRect name = about.AppName()->geometry(), logo = about.AppLogo()->geometry();
    // The logo's right edge meets the name's left edge; the 1-pixel tolerance allows for rounding
    // to integer rects.
    EXPECT_NEAR(logo.x() + logo.width(), name.x(), 1);
    // The midpoint from the logo's left edge to the name's right edge is the middle of the top
    // view. Two roundings add up, hence 1.5.
    EXPECT_NEAR((logo.x() + name.x() + name.width()) / 2.0, about.LogoView()->width() / 2.0, 1.5);
    EXPECT_EQ(logo.size(), QSize(NSWindowsAbout::kLogoSize, NSWindowsAbout::kLogoSize));
}

TEST(NSWindowsAbout, TextWidthsGrowWithTheTextAndStopAtTheLineLimit)
{
    const qreal shortWidth = NSWindowsAbout::widthForString(QStringLiteral("ab"), 13);
    const qreal longWidth = NSWindowsAbout::widthForString(QStringLiteral("abcdefgh"), 13);
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(longWidth, shortWidth);
    EXPECT_GT(NSWindowsAbout::widthForString(QStringLiteral("ab"), 20), shortWidth);
    // 200 m's would be far wider on one line, but measuring wraps at 360, so the width stays
    // within it.
    EXPECT_LE(NSWindowsAbout::widthForString(QString(200, QLatin1Char('m')), 13), 360);
}

TEST(NSWindowsAbout, TheSiteLinkOpensTheLocalisedAddress)
{
    QList<QUrl> opened;
    // The stub records each opened address and reports success. It is cleared afterwards so later
    // tests reach the real opener.
    Workspace::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    NSWindowsAbout about(sources());
    about.Show();
    about.Website()->click();
    Workspace::setOpener({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.test"))});
}

} // namespace

namespace {

// Reads the real bundle tables "CN" and "GB". Each listed key must be non-empty in both, and both
// addresses must parse with the https scheme.
TEST(AboutAndUpdateTexts, BothTablesHoldEveryKeyAndTheAddressesAreWebAddresses)
{
    const Bundle bundle;
    for (const char* table : {"CN", "GB"}) {
        for (const char* key : {"About", "AppVersion", "Website", "WebsiteURL", "Copyright", "CheckUpdateApp", "UpdateApp",
                                "Cloes", "UpdateCheckAppUrl", "NewVersionTitle", "CurrNewVersionTitle"}) {
            // Labels any failure with its table and key.
            SCOPED_TRACE(std::string(table) + " " + key);
            EXPECT_FALSE(bundle.localizedString(QString::fromUtf8(key), QString::fromUtf8(table)).isEmpty());
        }
        for (const char* key : {"WebsiteURL", "UpdateCheckAppUrl"}) {
            const QUrl url(bundle.localizedString(QString::fromUtf8(key), QString::fromUtf8(table)));
            EXPECT_EQ(url.scheme(), QStringLiteral("https")) << table << " " << key;
        }
    }
}

} // namespace
