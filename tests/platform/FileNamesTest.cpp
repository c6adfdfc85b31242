/*
 * Checks that a file is found whatever the case of its name, and that the asked path comes back
 * when nothing matches, even if the folder does not exist.
 */
#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempFolder.h"

namespace zori {
namespace {

TEST(FindFileIgnoringCase, ExactThenAnyCaseElseTheAskedName) {
    quiravel::test::TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file exists before the
    // lookups.
    std::ofstream(folder.Path() / "veldrix.ini") << "[Veldrix]\n";
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "Veldrix.ini"), folder.Path() / "veldrix.ini");
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "ConfCaixa.ini"), folder.Path() / "ConfCaixa.ini");
    EXPECT_EQ(FindFileIgnoringCase("/nonexistent", "x.ini"), std::filesystem::path("/nonexistent/x.ini"));
}

}  // namespace
}  // namespace zori
