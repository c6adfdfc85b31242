// A folder's listing goes on past the entries it cannot read, and names each of them.
#include "platform/FolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/TempFolder.h"

namespace zori {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Nomes(const TFolderListing& lista, bool pastas) {
    std::set<std::string> nomes;
    for (const TFolderEntry& entrada : lista.entries)
        if (entrada.folder == pastas) nomes.insert(entrada.path.filename().string());
    return nomes;
}

TEST(ListFolder, ListsFilesAndFoldersPastEntriesItCannotReadAndNamesEachOfThem) {
    quiravel::test::TempFolder pasta;
    const fs::path& p = pasta.Path();
    // A link that loops and one to nothing cannot be read; between them, the rest can.
    fs::create_symlink("laco", p / "laco");
    std::ofstream(p / "a.xml") << "a";
    fs::create_directory(p / "mes");
    fs::create_symlink(p / "nada", p / "quebrado");
    std::ofstream(p / "b.xml") << "b";
    fs::create_symlink(p / "a.xml", p / "atalho.xml");
    fs::create_directory_symlink(p / "mes", p / "atalho-da-pasta");

    const TFolderListing lista = ListFolder(p);

    EXPECT_EQ(Nomes(lista, false), (std::set<std::string>{"a.xml", "b.xml", "atalho.xml"}));
    // A link to a folder is never walked into.
    EXPECT_EQ(Nomes(lista, true), (std::set<std::string>{"mes"}));
    std::set<fs::path> problemas;
    for (const TFolderProblem& problema : lista.problems) {
        problemas.insert(problema.path);
        EXPECT_FALSE(problema.reason.empty());
    }
    EXPECT_EQ(problemas, (std::set<fs::path>{p / "laco", p / "quebrado"}));
}

TEST(ListFolder, AFolderThatIsNotThereListsNothingAndOneThatIsAFileIsAProblem) {
    quiravel::test::TempFolder pasta;
    const TFolderListing ausente = ListFolder(pasta.Path() / "ausente");
    EXPECT_TRUE(ausente.entries.empty());
    EXPECT_TRUE(ausente.problems.empty());

    std::ofstream(pasta.Path() / "arquivo") << "x";
    const TFolderListing arquivo = ListFolder(pasta.Path() / "arquivo");
    EXPECT_TRUE(arquivo.entries.empty());
    ASSERT_EQ(arquivo.problems.size(), 1u);
    EXPECT_EQ(arquivo.problems[0].path, pasta.Path() / "arquivo");
}

}  // namespace
}  // namespace zori
