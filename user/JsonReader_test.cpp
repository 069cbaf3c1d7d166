/*
 * Checks that JsonReader::parse turns hostile or broken text (very deep arrays or objects,
 * truncated, empty, trailing text, two values) into a plain false that leaves the output as it
 * was. It also checks that ordinary documents, 100-deep arrays and a value wrapped in blank lines
 * still parse.
 */
#include "user/JsonReader.h"

#include <gtest/gtest.h>

namespace {

// Gives depth opening characters followed by as many closing ones; for example, depth 2 with '['
// and ']' gives "[[]]".
QByteArray nested(int depth, char open, char close)
{
    return QByteArray(depth, open) + QByteArray(depth, close);
}

TEST(JsonReaderTest, HostileOrBrokenTextIsAFailureNeverAnException)
{
    struct Case {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"arrays nested just past the parser's limit", nested(1001, '[', ']')},
        {"arrays nested far deeper", nested(100000, '[', ']')},
        {"objects nested deep", QByteArray("{\"a\":").repeated(2000) + QByteArray(2000, '}')},
        {"unterminated", "{\"version\":"},
        {"empty", ""},
        // A success followed by anything else is not one JSON value.
        {"trailing text", "{\"result\":1}<html>error</html>"},
        {"two values", "{\"result\":1}{\"result\":0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sentinel value: any write to out on a failed parse shows up in the comparison below.
        Json::Value out("untouched");
        // Starts true so that a throw, which skips the assignment, also fails the EXPECT_FALSE
        // that follows.
        bool parsed = true;
        EXPECT_NO_THROW(parsed = JsonReader::parse(c.text, out));
        EXPECT_FALSE(parsed);
        EXPECT_EQ(out, Json::Value("untouched"));
    }
}

TEST(JsonReaderTest, OrdinaryDocumentsAndModestNestingAreRead)
{
    Json::Value out;
    ASSERT_TRUE(JsonReader::parse(R"({"version":"2.1","info":"fixes"})", out));
    EXPECT_EQ(out["version"].asString(), "2.1");
    ASSERT_TRUE(JsonReader::parse(nested(100, '[', ']'), out));
    EXPECT_TRUE(out.isArray());
    ASSERT_TRUE(JsonReader::parse("\r\n {\"result\":1}\r\n\t ", out));
    EXPECT_EQ(out["result"].asInt(), 1);
}

} // namespace
