/*
 * Checks that choosing zh_CN changes texts Qt draws itself and that switching away brings English
 * back. Each label is read from a freshly built widget, so it shows whichever translator is
 * installed at that moment.
 */
#include "platform/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace {

struct ToolkitText {
    const char* what;
    std::function<QString()> read;
    const char* english;
    const char* chinese;
};

const ToolkitText kTexts[] = {
    {"button box Cancel",
     [] {
         QDialogButtonBox box(QDialogButtonBox::Cancel);
         return box.button(QDialogButtonBox::Cancel)->text();
     },
     "Cancel", "取消"},
    {"message box Yes",
     [] {
         QMessageBox box;
         box.setStandardButtons(QMessageBox::Yes);
         return box.button(QMessageBox::Yes)->text();
     },
     "&Yes", "是(&Y)"},
    {"folder panel's folder label",
     [] {
         QFileDialog panel;
         // Forces Qt's own panel rather than the platform's, so the label read is one Qt draws.
         panel.setOption(QFileDialog::DontUseNativeDialog);
         return panel.labelText(QFileDialog::LookIn);
     },
     "Look in:", "查找范围："},
};

struct InterfaceLanguageTest : ::testing::Test {
    // Resetting after every test keeps a translator from one test from reaching the next test or
    // other suites in the same process.
    void TearDown() override { InterfaceLanguage::use(QString()); }
    static void expectTexts(bool chinese)
    {
        for (const ToolkitText& text : kTexts) {
            SCOPED_TRACE(text.what);
            EXPECT_EQ(text.read(), QString::fromUtf8(chinese ? text.chinese : text.english));
        }
    }
};

TEST_F(InterfaceLanguageTest, ChineseTranslatesTheToolkitsOwnTextsAndEnglishTurnsThemBack)
{
    ASSERT_TRUE(InterfaceLanguage::use(QStringLiteral("zh_CN")))
        << "no qtbase translations in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    expectTexts(true);
    // Chosen again: still one set of translations, removed by one switch back.
    ASSERT_TRUE(InterfaceLanguage::use(QStringLiteral("zh_CN")));
    // The empty locale returns false even though it removes the installed translator.
    EXPECT_FALSE(InterfaceLanguage::use(QString()));
    expectTexts(false);
}

TEST_F(InterfaceLanguageTest, ALanguageWithoutTranslationsKeepsEnglish)
{
    ASSERT_TRUE(InterfaceLanguage::use(QStringLiteral("zh_CN")));
    // The failed switch has already removed the Chinese translator, so the texts come back in
    // English.
    EXPECT_FALSE(InterfaceLanguage::use(QStringLiteral("xx_YY")));
    expectTexts(false);
}

} // namespace
