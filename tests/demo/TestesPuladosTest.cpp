// What scripts/test shows after ctest: each skipped test with the reason it gave, read from a
// real ctest run's log.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

TEST(TestesPulados, CadaUmDizPorQue) {
    TempFolder projeto;
    // Two tests that print as GoogleTest does: one skipped with its reason, one passed.
    std::ofstream(projeto.Path() / "CMakeLists.txt")
        << "cmake_minimum_required(VERSION 3.20)\n"
           "project(pulados NONE)\n"
           "enable_testing()\n"
           "add_test(NAME Amostras.LeUmaNota COMMAND sh -c \"echo 'x.cpp:4: Skipped'; "
           "echo 'the real samples are not in /s/samples'; echo '[  SKIPPED ] Amostras.LeUmaNota (0 ms)'\")\n"
           "set_tests_properties(Amostras.LeUmaNota PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
           "add_test(NAME Outro.Passa COMMAND sh -c \"echo '[       OK ] Outro.Passa (0 ms)'\")\n";
    const fs::path build = projeto.Path() / "build";
    ASSERT_EQ(ExecutarPrograma({"cmake", "-S", projeto.Path().string(), "-B", build.string()}).codigo, 0);
    ASSERT_EQ(ExecutarPrograma({"ctest", "--test-dir", build.string()}).codigo, 0);

    const TResultadoPrograma pulados =
        ExecutarPrograma({"bash", QUIRAVEL_TEST_SOURCE_DIR "/scripts/skipped-tests", build.string()});

    EXPECT_EQ(pulados.codigo, 0) << pulados.erros;
    EXPECT_EQ(pulados.saida, "  Amostras.LeUmaNota: the real samples are not in /s/samples\n");
}

}  // namespace
}  // namespace quiravel::test
