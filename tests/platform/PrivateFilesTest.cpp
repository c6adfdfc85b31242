/*
 * Checks the modes and groups of folders and files as they are created. By default they are for
 * their owner alone, but inside a folder made by CreateGroupFolder they take its group and let its
 * members write. The tests set the umask around the creating calls and then read back what is on
 * disk, so a mode that depended on the umask would show. Failures come back as false with a
 * std::error_code.
 */
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileReading.h"

#include "tests/support/TempFolder.h"
#include "tests/support/Umask.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using quiravel::test::ModeOf;
using quiravel::test::TempFolder;
using quiravel::test::Umask;

TEST(CreatePrivateFolders, EveryFolderItCreatesIsTheOwnersAloneWhateverTheUmask) {
    // A umask of 0 takes nothing away, so 0700 must be what is asked for. A umask of 0277 would
    // turn 0700 into 0500, which would also keep an ordinary owner from creating the next folder
    // inside.
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
        TempFolder pasta;
        ASSERT_EQ(::chmod(pasta.Path().c_str(), 0755), 0);
        const fs::path funda = pasta.Path() / "NFCE_OUTROS" / "ENVIADOS" / "2026";
        std::error_code erro;
        {
            // Lives only for the inner block, so the checks that follow run outside its scope.
            const Umask umask(mask);
            ASSERT_TRUE(CreatePrivateFolders(funda, erro)) << erro.message();
        }
        EXPECT_EQ(ModeOf((pasta.Path() / "NFCE_OUTROS").c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf((pasta.Path() / "NFCE_OUTROS" / "ENVIADOS").c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf(funda.c_str()), 0700) << std::oct << mask;
        EXPECT_EQ(ModeOf(pasta.Path().c_str()), 0755) << "a folder that existed keeps its mode";
        // In std::filesystem a trailing separator gives the path an empty last component, which
        // must not be taken for one more folder to create.
        EXPECT_TRUE(CreatePrivateFolders(funda.string() + "/", erro)) << "existing, with a trailing separator";
    }
}

TEST(CreatePrivateFolders, AFileInTheWayIsAnError) {
    TempFolder pasta;
    std::ofstream(pasta.Path() / "arquivo") << "x";
    std::error_code erro;
    // The file is tried both as the folder itself and, below, as the parent of one.
    EXPECT_FALSE(CreatePrivateFolders(pasta.Path() / "arquivo", erro));
    EXPECT_TRUE(erro);
    EXPECT_FALSE(CreatePrivateFolders(pasta.Path() / "arquivo" / "dentro", erro));
    EXPECT_TRUE(erro);
}

// A group other than the process's own where the test may give folders to one (root may give
// them to any), so that the group a folder gets is seen to come from its parent.
gid_t GrupoDeTeste() {
    // Without root, a process can give its files only to groups it belongs to, so its own group is
    // used and the group checks prove less.
    if (::geteuid() != 0) return ::getegid();
    // Counts up to the first id that has no entry in the group database.
    gid_t grupo = 61500;
    while (::getgrgid(grupo) != nullptr) ++grupo;
    return grupo;
}

gid_t GrupoDe(const fs::path& caminho) {
    struct stat info {};
    // lstat looks at the entry itself and not at a link's target. On failure the result is -1
    // converted to gid_t, which is not a valid group id, so a missing path fails the comparison.
    return ::lstat(caminho.c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
}

// Whoever makes them and whatever the umask, the folders and files made in a folder of a group
// are the group's and its members may work in them; elsewhere they stay the owner's alone.
TEST(PastasDeUmGrupo, WhatIsMadeInAFolderOfAGroupIsTheGroupsWhateverTheUmask) {
    const gid_t grupo = GrupoDeTeste();
    TempFolder pasta;
    const fs::path doGrupo = pasta.Path() / "NFCE_XML";
    const fs::path funda = doGrupo / "2026" / "03";
    std::error_code erro;
    {
        // This umask strips every group bit: 0770 and 0660 passed at creation would end as 0700
        // and 0600, so the group's modes have to be set apart from it.
        const Umask umask(077);
        ASSERT_TRUE(CreateGroupFolder(doGrupo, grupo, erro)) << erro.message();
        ASSERT_TRUE(CreatePrivateFolders(funda, erro)) << erro.message();
        WriteFileAtomically(funda / "nota-nfe.xml", "<NFe/>");
        ASSERT_TRUE(AppendToPrivateFile(doGrupo / "doGrupo.LOG", "a\r\n", erro)) << erro.message();
        WriteFileAtomically(pasta.Path() / "proprio.xml", "<NFe/>");
        ASSERT_TRUE(AppendToPrivateFile(pasta.Path() / "proprio.LOG", "a\r\n", erro)) << erro.message();
        // Here the group is given by the caller, as the folder around it is not the group's. The
        // second append must succeed on the file as the first one left it.
        ASSERT_TRUE(AppendToPrivateFile(pasta.Path() / "dado.LOG", "a\r\n", erro, grupo)) << erro.message();
        ASSERT_TRUE(AppendToPrivateFile(pasta.Path() / "dado.LOG", "b\r\n", erro, grupo)) << "appended again";
    }
    struct TCaso {
        fs::path caminho;
        int modo;
        bool doGrupo;
    };
    // In 02770 the leading 2 is the set-group-ID bit, by which Linux gives new entries the
    // folder's group and passes the bit on to new subfolders.
    for (const TCaso& caso : std::vector<TCaso>{
             {doGrupo, 02770, true},
             {doGrupo / "2026", 02770, true},
             {funda, 02770, true},
             {funda / "nota-nfe.xml", 0660, true},
             {doGrupo / "doGrupo.LOG", 0660, true},
             {pasta.Path() / "proprio.xml", 0600, false},
             {pasta.Path() / "proprio.LOG", 0600, false},
             {pasta.Path() / "dado.LOG", 0660, true},
         }) {
        SCOPED_TRACE(caso.caminho);
        EXPECT_EQ(ModeOf(caso.caminho.c_str()), caso.modo) << std::oct << ModeOf(caso.caminho.c_str());
        // Nothing is asserted about the group of the other files: without root, grupo is the
        // process's own group, so they may well have it too.
        if (caso.doGrupo) {
            EXPECT_EQ(GrupoDe(caso.caminho), grupo);
        }
    }
    EXPECT_EQ(zori::ReadFileBytes(pasta.Path() / "dado.LOG"), "a\r\nb\r\n");
}

TEST(PastasDeUmGrupo, AFolderAlreadyThereIsLeftAsItIsAndAFileInTheWayIsAnError) {
    TempFolder pasta;
    std::error_code erro;
    fs::create_directory(pasta.Path() / "existente");
    ::chmod((pasta.Path() / "existente").c_str(), 0750);
    // Success here means only that a folder is there; its mode stays 0750 and is not brought to
    // 02770.
    EXPECT_TRUE(CreateGroupFolder(pasta.Path() / "existente", GrupoDeTeste(), erro)) << erro.message();
    EXPECT_EQ(ModeOf((pasta.Path() / "existente").c_str()), 0750);
    std::ofstream(pasta.Path() / "arquivo") << "x";
    EXPECT_FALSE(CreateGroupFolder(pasta.Path() / "arquivo", GrupoDeTeste(), erro));
    EXPECT_EQ(erro, std::make_error_code(std::errc::not_a_directory));
    // Unlike CreatePrivateFolders, CreateGroupFolder makes one level only: with the parent missing
    // it fails and leaves nothing behind.
    EXPECT_FALSE(CreateGroupFolder(pasta.Path() / "falta" / "dentro", GrupoDeTeste(), erro));
    EXPECT_FALSE(fs::exists(pasta.Path() / "falta"));
}

}  // namespace
}  // namespace zori
