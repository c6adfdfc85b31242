#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include "tests/support/TempFolder.h"
#include "tests/support/Umask.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using quiravel::test::ModeOf;
using quiravel::test::TempFolder;
using quiravel::test::Umask;

TEST(CreatePrivateFolders, EveryFolderItCreatesIsTheOwnersAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
        TempFolder pasta;
        ASSERT_EQ(::chmod(pasta.Path().c_str(), 0755), 0);
        const fs::path funda = pasta.Path() / "NFCE_OUTROS" / "ENVIADOS" / "2026";
        std::error_code erro;
        {
            const Umask umask(mask);
            ASSERT_TRUE(CreatePrivateFolders(funda, erro)) << erro.message();
        }
        EXPECT_EQ(ModeOf((pasta.Path() / "NFCE_OUTROS").c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf((pasta.Path() / "NFCE_OUTROS" / "ENVIADOS").c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf(funda.c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf(pasta.Path().c_str()), 0755) << "a folder that existed keeps its mode";
        EXPECT_TRUE(CreatePrivateFolders(funda.string() + "/", erro)) << "existing, with a trailing separator";
    }
}

TEST(CreatePrivateFolders, AFileInTheWayIsAnError) {
    TempFolder pasta;
    std::ofstream(pasta.Path() / "arquivo") << "x";
    std::error_code erro;
    EXPECT_FALSE(CreatePrivateFolders(pasta.Path() / "arquivo", erro));
    EXPECT_TRUE(erro);
    EXPECT_FALSE(CreatePrivateFolders(pasta.Path() / "arquivo" / "dentro", erro));
    EXPECT_TRUE(erro);
}

}  // namespace
}  // namespace zori
