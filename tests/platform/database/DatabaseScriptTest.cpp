/*
 * Splits one script into statements and compares each with its exact text.
 */
#include "platform/database/DatabaseScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zori::db {
namespace {

TEST(DatabaseScriptTest, SplitsAtSemicolonsThatEndALine) {
    // Semicolons inside the comment or the quotes have more text after them, so they split
    // nothing. The first INSERT's does, with only blanks and a carriage return behind it; the last
    // statement needs none.
    const std::string script =
        "-- a comment line; with a semicolon\n"
        "CREATE TABLE T (\n"
        "    A VARCHAR(10) DEFAULT 'x;y'\n"
        ");\n"
        "\n"
        "INSERT INTO T (A) VALUES ('a;b');   \r\n"
        "INSERT INTO T (A)\n"
        "VALUES ('c')";
    const std::vector<std::string> statements = SplitScript(script);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "CREATE TABLE T (\n    A VARCHAR(10) DEFAULT 'x;y'\n)");
    EXPECT_EQ(statements[1], "INSERT INTO T (A) VALUES ('a;b')");
    EXPECT_EQ(statements[2], "INSERT INTO T (A)\nVALUES ('c')");
}

}  // namespace
}  // namespace zori::db
