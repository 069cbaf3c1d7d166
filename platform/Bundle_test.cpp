/*
 * Checks Bundle against the compiled-in resources and against temporary folders written per test.
 * It covers how property lists turn into text, how broken or absent files read as empty, how
 * .strings tables parse, and that the process-wide bundle can be swapped.
 */
#include "platform/Bundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(BundleTest, CompiledInResourcesHoldTheInfoValuesAndConfiguration)
{
    // The default root reads the compiled-in resources, so these values come from what is linked
    // into the test.
    Bundle bundle;
    EXPECT_FALSE(bundle.infoValue("CFBundleName").isEmpty());
    EXPECT_TRUE(bundle.infoValue("CFBundleShortVersionString").contains('.'));
    const Bundle::Dictionary configuration = bundle.propertyList("Configuration");
    EXPECT_TRUE(configuration.contains("Partner"));
    EXPECT_TRUE(configuration.contains("Language"));
}

TEST(BundleTest, PropertyListScalarsBecomeTextAndContainersAreSkipped)
{
    QTemporaryDir dir;
    // Strings keep their spaces, an integer's spaces are dropped and a boolean becomes "1". Nested
    // dictionary and array values are left out, so the inner Language does not leak and only four
    // keys remain.
    writeFile(dir.path() + "/Configuration.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Partner</key><string> 12 </string>
  <key>Nested</key><dict><key>Language</key><string>9</string></dict>
  <key>List</key><array><string>x</string></array>
  <key>Language</key><integer> 3 </integer>
  <key>Flag</key><true/>
  <key>Empty</key><string></string>
</dict></plist>)");
    const Bundle::Dictionary plist = Bundle(dir.path()).propertyList("Configuration");
    EXPECT_EQ(plist.value("Partner"), " 12 ");
    EXPECT_EQ(plist.value("Language"), "3");
    EXPECT_EQ(plist.value("Flag"), "1");
    EXPECT_TRUE(plist.contains("Empty"));
    EXPECT_FALSE(plist.contains("Nested"));
    EXPECT_FALSE(plist.contains("List"));
    EXPECT_EQ(plist.size(), 4);
}

TEST(BundleTest, MissingOrBrokenPropertyListIsAnEmptyDictionary)
{
    QTemporaryDir dir;
    // The file stops mid-value, and the result must be empty rather than hold the Partner read so
    // far.
    writeFile(dir.path() + "/Broken.plist", "<plist><dict><key>Partner</key><string>1");
    Bundle bundle(dir.path());
    EXPECT_TRUE(bundle.propertyList("Absent").isEmpty());
    EXPECT_TRUE(bundle.propertyList("Broken").isEmpty());
}

TEST(BundleTest, LocalisationTableLookupByKey)
{
    QTemporaryDir dir;
    // A key inside a block or line comment is not read, and backslash escapes become a quote, a
    // backslash and a newline. A semicolon inside quotes is text, and entries after the line
    // without a semicolon, such as the UTF-8 one, are still read.
    writeFile(dir.path() + "/GB.strings", R"(/* comment with "quotes" = "x"; */
"plain" = "Plain text";
// line comment "commented" = "no";
"escaped"="Say \"hi\"\\n\nnext";
  "spaced"   =   "a ; b"  ;
"broken" = "missing semicolon"
"after" = "still read";
"unicode" = "未知错误";
)");
    Bundle bundle(dir.path());
    struct Case {
        const char* key;
        QString expected;
    } cases[] = {
        {"plain", "Plain text"},
        {"escaped", "Say \"hi\"\\n\nnext"},
        {"spaced", "a ; b"},
        {"unicode", QString::fromUtf8("未知错误")},
        {"commented", ""},
        {"absent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(bundle.localizedString(c.key, "GB"), c.expected);
    }
    EXPECT_EQ(bundle.localizedString("plain", "CN"), "");
}

TEST(BundleTest, MainBundleCanBeReplacedByTests)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/CN.strings", "\"k\" = \"v\";");
    Bundle::replaceMain(std::make_unique<Bundle>(dir.path()));
    EXPECT_EQ(Bundle::main().localizedString("k", "CN"), "v");
    // The default bundle, built anew, does not give this value, so the temporary table is no
    // longer seen.
    Bundle::replaceMain(nullptr);
    EXPECT_EQ(Bundle::main().localizedString("k", "CN"), "");
}

} // namespace
