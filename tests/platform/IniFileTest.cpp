/*
 * Reads INI text from memory through TMemIniFile and from disk through TIniFile, and checks what
 * each typed read returns when the key is missing or its value does not parse. Names of sections
 * and keys are matched without regard to case, yet listed as first spelled. The boolean reads run
 * as a table of parameterized tests, one row for each value and default.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempFolder.h"

namespace zori {
namespace {

TEST(TMemIniFile, SectionsAndKeysIgnoreCase) {
    TMemIniFile ini("; comment\r\n[Veldrix]\r\nServidor = 10.0.0.5 \r\nCaminho=C:\\Dados\\VELDRIX.FDB\r\n");
    EXPECT_EQ(ini.ReadString("VELDRIX", "servidor", "localhost"), "10.0.0.5");
    EXPECT_EQ(ini.ReadString("Veldrix", "Caminho", ""), "C:\\Dados\\VELDRIX.FDB");
    EXPECT_EQ(ini.ReadString("Veldrix", "Ausente", "padrao"), "padrao");
    EXPECT_EQ(ini.ReadString("Outra", "Servidor", "x"), "x");
    EXPECT_TRUE(ini.SectionExists("veldrix"));
}

TEST(TMemIniFile, ARepeatedSectionOrKeyIsOneEntryKeptWhereItFirstCame) {
    // [a] continues [A], so k3 joins that section. k2=20 replaces the value 2 but keeps the name
    // K2 and its second place.
    TMemIniFile ini("[A]\nk1=1\nK2=2\n[b]\nx=9\n[a]\nk2=20\nk3=3\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"k1", "K2", "k3"}));
    EXPECT_EQ(ini.ReadString("a", "K2", ""), "20");
    // Writing follows the same rule: B/X updates x in [b] without renaming it, while the unknown
    // section c is created at the end.
    ini.WriteString("B", "X", "10");
    ini.WriteString("c", "novo", "n");
    EXPECT_EQ(ini.ReadSection("b"), std::vector<std::string>{"x"});
    EXPECT_EQ(ini.ReadString("B", "x", ""), "10");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_TRUE(ini.ValueExists("C", "NOVO"));
}

// Where the value must decide, fallback is the opposite of expected, so a reader that merely
// returned the default would fail. "sim" is not a recognized word, so it appears with both
// defaults and gives back each.
struct BoolCase {
    const char* value;
    bool fallback;
    bool expected;
};

class IniBoolean : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IniBoolean, ReadsNumbersAndWordsElseDefault) {
    const BoolCase& c = GetParam();
    TMemIniFile ini(std::string("[S]\nK=") + c.value + "\n");
    EXPECT_EQ(ini.ReadBool("S", "K", c.fallback), c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, IniBoolean,
                         ::testing::Values(BoolCase{"1", false, true}, BoolCase{"-1", false, true},
                                           BoolCase{"2", false, true}, BoolCase{"0", true, false},
                                           BoolCase{"TRUE", false, true}, BoolCase{"False", true, false},
                                           BoolCase{"sim", true, true}, BoolCase{"sim", false, false},
                                           BoolCase{"", true, true}),
                         [](const ::testing::TestParamInfo<BoolCase>& info) {
                             // "-1" with the default false: "Minus1_DefaultFalse"
                             std::string value = info.param.value;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique. Hence the words for an empty value and
                             // a minus sign, and the suffix that tells the two "sim" rows apart.
                             if (value.empty()) value = "Empty";
                             if (value.starts_with('-')) value = "Minus" + value.substr(1);
                             return value + (info.param.fallback ? "_DefaultTrue" : "_DefaultFalse");
                         });

TEST(TMemIniFile, IntegersFallBackOnGarbage) {
    TMemIniFile ini("[Caixa]\nIdCaixa=3\nOutro=abc\n");
    EXPECT_EQ(ini.ReadInteger("Caixa", "IdCaixa", 0), 3);
    EXPECT_EQ(ini.ReadInteger("Caixa", "Outro", 0), 0);
    EXPECT_EQ(ini.ReadInteger("Caixa", "Nenhum", 7), 7);
}

TEST(TIniFile, ReadsWindowsEncodedFilesAndMissingFilesGiveDefaults) {
    quiravel::test::TempFolder folder;
    const auto path = folder.Path() / "Veldrix.ini";
    // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
    // and the "c" of "cia" is one. The lone byte E1 is "á" in Windows-1252 and not valid UTF-8
    // here.
    std::ofstream(path, std::ios::binary) << "[Veldrix]\r\nCaminho=C:\\Farm\xE1"
                                             "cia\\VELDRIX.FDB\r\n";
    EXPECT_EQ(TIniFile(path).ReadString("Veldrix", "Caminho", ""), "C:\\Farmácia\\VELDRIX.FDB");
    EXPECT_EQ(TIniFile(folder.Path() / "nada.ini").ReadString("Veldrix", "Servidor", "localhost"), "localhost");
}

}  // namespace
}  // namespace zori
