/*
 * Runs Defaults against an INI file in a temporary folder. It checks that values persist across
 * instances, that the file ends up owner-only, how preferred languages fall back, and that the
 * process-wide store can be swapped.
 */
#include "platform/Defaults.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The sub folder does not exist yet, so the constructor must create it.
    QString path() const { return dir.path() + "/sub/defaults.ini"; }
};

TEST_F(DefaultsTest, ValuesSurviveANewInstanceAndAbsentKeysReadEmpty)
{
    {
        Defaults defaults(path());
        EXPECT_FALSE(defaults.contains("UserName_Key"));
        EXPECT_EQ(defaults.string("UserName_Key"), QString());
        defaults.setString("UserName_Key", "a@b.example");
        defaults.setString("Language_Key", "3");
        // An empty value still counts as present after rereading.
        defaults.setString("Empty_Key", "");
        defaults.remove("Language_Key");
    }
    Defaults reread(path());
    EXPECT_EQ(reread.string("UserName_Key"), "a@b.example");
    EXPECT_TRUE(reread.contains("Empty_Key"));
    EXPECT_EQ(reread.string("Empty_Key"), "");
    EXPECT_FALSE(reread.contains("Language_Key"));
}

TEST_F(DefaultsTest, FileIsReadableByItsOwnerOnly)
{
    Defaults defaults(path());
    defaults.setString("UserPassword_Key", "d47674ac2c7e54972b55dccb0338e717");
    struct stat info {};
    ASSERT_EQ(stat(path().toLocal8Bit().constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits, which must equal 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DefaultsTest, PreferredLanguagesComeFromTheStoredListFirst)
{
    Defaults defaults(path());
    // With no stored list the system's languages are returned, and they are expected to be
    // non-empty.
    EXPECT_FALSE(defaults.preferredLanguages().isEmpty());
    defaults.setStringList("AppleLanguages", {"zh-Hant-TW", "en-GB"});
    EXPECT_EQ(defaults.preferredLanguages(), QStringList({"zh-Hant-TW", "en-GB"}));
}

TEST_F(DefaultsTest, StandardStoreCanBeReplacedByTests)
{
    Defaults::replaceStandard(std::make_unique<Defaults>(path()));
    Defaults::standard().setString("Partner", "7");
    EXPECT_EQ(Defaults(path()).string("Partner"), "7");
    Defaults::replaceStandard(nullptr);
    EXPECT_NE(Defaults::standard().filePath(), path());
}

} // namespace
