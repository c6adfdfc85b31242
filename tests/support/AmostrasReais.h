#pragma once
// The shared real samples: documents of the national layout kept beside the project, not
// in it (see the samples folder's SOURCES.md). A clone without them skips their tests:
// every test that reads a sample starts with PULAR_SEM_AMOSTRAS().
#include <filesystem>

#include <gtest/gtest.h>

namespace zori::teste {

inline std::filesystem::path PastaAmostras() { return std::filesystem::path(QUIRAVEL_TEST_SHARED_DIR) / "samples"; }

inline bool AmostrasPresentes() { return std::filesystem::is_directory(PastaAmostras()); }

}  // namespace zori::teste

#define PULAR_SEM_AMOSTRAS()                                                                                   \
    if (!::zori::teste::AmostrasPresentes())                                                                   \
    GTEST_SKIP() << "this test reads a real document of the national layout, and the real samples are not in " \
                 << ::zori::teste::PastaAmostras() << " (README, \"Tests\": what they are and where they come from)"
