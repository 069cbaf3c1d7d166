/*
 * Checks the CN and GB string tables against the interface: every key the source looks up with a
 * literal, the window texts by name and through RefreshUIKeys, the count in the end message, and
 * that the application's font draws every character of both tables and of a Chinese file name. The
 * source scan reads the tree named by PHOTOVEER_SOURCE_DIR, else by a default set at build time.
 */
#include "app/NSMianWindow.h"
#include "app/ViewController.h"

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/StringsTableReader.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFontMetrics>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cstdlib>

namespace {

// The empty text when neither the environment nor the build gives a root.
QString sourceRoot()
{
    if (const char* root = std::getenv("PHOTOVEER_SOURCE_DIR"))
        return QString::fromLocal8Bit(root);
#ifdef PHOTOVEER_DEFAULT_SOURCE_DIR
    return QStringLiteral(PHOTOVEER_DEFAULT_SOURCE_DIR);
#else
    return {};
#endif
}

// Every key that the interface code looks up with a literal: through the
// bundle, the window's helper, its alerts, or a failure of the run.
QSet<QString> keysUsedInCode()
{
    // Captures the first string literal after one of the lookup calls, with an optional
    // QStringLiteral( before it: Localized::string(QStringLiteral("Stoping")) gives Stoping,
    // rowFailed(row, "PathNotFile") gives PathNotFile; escapes are kept as written.
    static const QRegularExpression lookup(QStringLiteral(
        R"re((?:localizedString|Localized::string|informativeAlert|rowFailed\(row,)\s*\(?\s*(?:QStringLiteral\()?\s*"((?:[^"\\]|\\.)+)")re"));
    QSet<QString> keys;
    for (const char* folder : {"app", "ui", "user"}) {
        // Only files directly in each folder are read, not sub-folders.
        QDirIterator files(sourceRoot() + '/' + folder, {"*.cpp", "*.h"}, QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith("_test.cpp"))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = lookup.globalMatch(text); match.hasNext();)
                keys.insert(match.next().captured(1));
        }
    }
    return keys;
}

TEST(LocalizationTables, BothTablesHoldEveryKeyUsedInTheCode)
{
    // Without a source root the scan finds no keys and proves nothing.
    ASSERT_FALSE(sourceRoot().isEmpty());
    const QSet<QString> keys = keysUsedInCode();
    // The scan must see the converter's own lookups, or it proves nothing.
    for (const char* known : {"HeicFileToing", "ConversionSuccessful", "PathNotFile", "SaveFileFailure", "Stoping",
                              "转换中"})
        ASSERT_TRUE(keys.contains(QString::fromUtf8(known))) << known;
    for (const QString& table : {QStringLiteral("CN"), QStringLiteral("GB")}) {
        for (const QString& key : keys) {
            EXPECT_FALSE(Bundle::main().localizedString(key, table).isEmpty())
                << table.toStdString() << " lacks " << key.toStdString();
        }
    }
}

TEST(LocalizationTables, BothTablesHoldTheWindowTexts)
{
    for (const char* key : {"AllSelect", "AllDelete", "FileName", "FileSize", "FileState", "Preview", "OutputFormat",
                            "ImageSize", "JPGEQuality", "SaveExif", "OutputPath", "SourceFilePath", "CustomOutputPath",
                            "OpenPath", "AddHeicFileBt", "AddFile", "ConversionFailure", "FileNotThereTitle"}) {
        for (const QString& table : {QStringLiteral("CN"), QStringLiteral("GB")})
            EXPECT_FALSE(Bundle::main().localizedString(QString::fromUtf8(key), table).isEmpty())
                << table.toStdString() << " lacks " << key;
    }
}

TEST(LocalizationTables, BothTablesHoldEveryKeyTheWindowTextsUse)
{
    // The keys as RefreshUI takes them, so a control added there is checked too.
    testing_support::TempDir dir;
    // A defaults file in the temporary folder keeps the test off the user's settings.
    Defaults defaults(QString::fromStdString(dir.file("defaults.ini")));
    NSMianWindow window;
    const ViewController controller(window, ConverterSettings(defaults));
    const auto keys = controller.RefreshUIKeys();
    ASSERT_FALSE(keys.empty());
    for (const auto& [control, key] : keys) {
        for (const QString& table : {QStringLiteral("CN"), QStringLiteral("GB")})
            EXPECT_FALSE(Bundle::main().localizedString(key, table).isEmpty())
                << table.toStdString() << " lacks " << key.toStdString();
    }
}

TEST(LocalizationTables, TheEndMessageTakesTheCountInBothLanguages)
{
    for (const QString& table : {QStringLiteral("CN"), QStringLiteral("GB")}) {
        // The count must appear and no placeholder may be left.
        const QString text = ViewController::insertCount(Bundle::main().localizedString("ConversionSuccessful", table), 7);
        EXPECT_TRUE(text.contains('7')) << text.toStdString();
        EXPECT_FALSE(text.contains('%')) << text.toStdString();
    }
}

// On a fresh machine the interface and Chinese file names are readable only
// when an installed font has their characters: Qt falls back from the
// application's font to any font that has a glyph, and draws a box without one.
TEST(LocalizationTables, TheApplicationFontDrawsEveryCharacterOfBothTablesAndChineseFileNames)
{
    const QFontMetrics metrics(QApplication::font());
    for (const QString& table : {QStringLiteral("CN"), QStringLiteral("GB")}) {
        QFile file(sourceRoot() + QStringLiteral("/resources/") + table + QStringLiteral(".strings"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << table.toStdString();
        const QMap<QString, QString> texts = StringsTableReader::read(QString::fromUtf8(file.readAll()));
        ASSERT_FALSE(texts.isEmpty()) << table.toStdString();
        QStringList samples = texts.values();
        samples.append(QString::fromUtf8("旅行照片_二〇二四年.heic"));
        QSet<QString> missing;
        for (const QString& text : samples) {
            for (const char32_t c : text.toUcs4()) {
                // Spaces and control characters draw no glyph, so they are not checked.
                if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control && !metrics.inFontUcs4(c))
                    missing.insert(QString::fromUcs4(&c, 1));
            }
        }
        EXPECT_TRUE(missing.isEmpty()) << table.toStdString() << " has characters no installed font draws: "
                                       << QStringList(missing.values()).join(QString()).toStdString();
    }
}

} // namespace
