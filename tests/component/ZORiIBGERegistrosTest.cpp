/*
 * Checks the state and municipality records and their lists without network or disk. A record
 * turns into a line of fields split by | and back, and refuses a line of the wrong shape. The
 * lists search by code or name, and a search may reorder the list, so positions found earlier can
 * go stale. JSON replies fill the state list, and a refused one leaves it as it was.
 */
#include "component/ibge/ZORiIBGEListas.h"
#include "component/ibge/ZORiIBGERegistros.h"

#include <gtest/gtest.h>

#include "component/ibge/ZORiIBGEException.h"

namespace zori {
namespace {

TEST(ZORiIBGERegistros, CacheLinesGoBothWays) {
    TZORiIBGEUF uf;
    // The area is read with a decimal comma and written back with a point, so the line that comes
    // out differs from the one that went in.
    uf.SetAsString("35|SP|São Paulo|SE|Sudeste|248219,481|46024937");
    EXPECT_EQ(uf.CodUF, 35);
    EXPECT_DOUBLE_EQ(uf.Area, 248219.481);
    EXPECT_EQ(uf.AsString(), "35|SP|São Paulo|SE|Sudeste|248219.481|46024937");
    uf.Clear();
    EXPECT_EQ(uf.AsString(), "0|||||0|0");

    TZORiIBGECidade cidade;
    cidade.SetAsString("3550308|São Paulo|35|SP|1521.11|11451999");
    cidade.MunicipioIdx = "sao paulo";
    EXPECT_EQ(cidade.AsString(), "3550308|São Paulo|35|SP|1521.11|11451999");
    TZORiIBGECidade copia;
    copia.Assign(cidade);
    EXPECT_EQ(copia.AsString(), cidade.AsString());
    EXPECT_EQ(copia.MunicipioIdx, "") << "the search key belongs to the list the copy goes to";
}

TEST(ZORiIBGERegistros, BadLinesAreRefused) {
    // A two-digit first field makes a state line, whatever the field count.
    EXPECT_TRUE(EhLinhaDeUF("35|SP|São Paulo|SE|Sudeste|0"));
    EXPECT_FALSE(EhLinhaDeUF("3550308|São Paulo|35|SP|0|0"));

    TZORiIBGEUF uf;
    TZORiIBGECidade cidade;
    try {
        // Six fields where a state needs seven; the municipality line below has seven where six
        // are needed.
        uf.SetAsString("35|SP|São Paulo|SE|Sudeste|0");
        FAIL();
    } catch (const EZORiIBGEException& e) {
        EXPECT_STREQ(e.what(), "Linha de UF inválida: 35|SP|São Paulo|SE|Sudeste|0");
    }
    try {
        cidade.SetAsString("3550308|São Paulo|35|SP|0|0|0");
        FAIL();
    } catch (const EZORiIBGEException& e) {
        EXPECT_STREQ(e.what(), "Linha de Cidade inválida: 3550308|São Paulo|35|SP|0|0|0");
    }
    EXPECT_THROW(uf.SetAsString("SP|SP|São Paulo|SE|Sudeste|0|0"), EZORiException);
    EXPECT_THROW(cidade.SetAsString("3550308|São Paulo|35|SP|muito|0"), EZORiException);
}

TEST(ZORiIBGERegistros, ASeparatorOrLineBreakInANameNeverSplitsItsLine) {
    TZORiIBGECidade cidade;
    cidade.CodMunicipio = 3550308;
    cidade.Municipio = "Vila|Nova\r\nde Cima";
    cidade.CodUF = 35;
    cidade.UF = "S|P";
    const std::string linha = cidade.AsString();
    // Each | becomes ¦, and CR and LF become one space each, hence the two spaces. Reading the
    // line does not turn them back.
    EXPECT_EQ(linha, "3550308|Vila¦Nova  de Cima|35|S¦P|0|0");
    TZORiIBGECidade lida;
    ASSERT_NO_THROW(lida.SetAsString(linha));
    EXPECT_EQ(lida.Municipio, "Vila¦Nova  de Cima");
    EXPECT_EQ(lida.Populacao, 0);

    TZORiIBGEUF uf;
    uf.CodUF = 35;
    uf.Nome = "São|Paulo";
    uf.Regiao = "Sud\neste";
    EXPECT_EQ(uf.AsString(), "35||São¦Paulo||Sud este|0|0");
    TZORiIBGEUF ufLida;
    ASSERT_NO_THROW(ufLida.SetAsString(uf.AsString()));
    EXPECT_EQ(ufLida.Nome, "São¦Paulo");
}

// The state code is the first two of seven digits: 3550308 / 100000 gives 35. The name doubles as
// the search key, so the list sorts on it exactly as given.
TZORiIBGECidade& Adicionar(TZORiIBGECidades& lista, int codigo, const std::string& chave) {
    TZORiIBGECidade& c = lista.New();
    c.CodMunicipio = codigo;
    c.CodUF = codigo / 100000;
    c.Municipio = c.MunicipioIdx = chave;
    return c;
}

// clang-format off
TEST(ZORiIBGEListas, BinarySearchesGiveTheMatchOrTheInsertionPoint) {
    TZORiIBGECidades lista(nullptr);
    EXPECT_EQ(lista.Find(3550308), -1);
    // An empty list gives -1 even for an inexact search, not insertion point 0.
    EXPECT_EQ(lista.Find("Santos", false), -1);
    for (auto [codigo, nome] : {std::pair{3550308, "Santos"}, {3304557, "Niteroi"}, {3509502, "Campinas"},
                                {3548500, "Santos"}})
        Adicionar(lista, codigo, nome);

    struct Caso {
        int codigo;
        bool exato;
        int esperado;
    };
    // In code order the list is 3304557, 3509502, 3548500, 3550308. So 3400000 would go in at 1,
    // and 9999999 at 4, which equals the count and must not be used as an index.
    for (const Caso& c : {Caso{3509502, true, 1}, {3400000, true, -1}, {3400000, false, 1}, {1, false, 0},
                          {9999999, false, 4}, {9999999, true, -1}})
        EXPECT_EQ(lista.Find(c.codigo, c.exato), c.esperado) << c.codigo;
    EXPECT_EQ(lista.SortState(), olCodigo);

    // The first of equal keys; an insertion point past the end.
    EXPECT_EQ(lista.Find("Santos", true), 2);
    EXPECT_EQ(lista[2].CodMunicipio, 3548500) << "a stable sort keeps equal keys in code order";
    EXPECT_EQ(lista.Find("Sao", true), -1);
    EXPECT_EQ(lista.Find("Sao", false), 4);
    EXPECT_EQ(lista.Find("", false), -1);
    EXPECT_EQ(lista.SortState(), olNome);
    // Adding a record drops the sorted state, so the next search has to sort again.
    Adicionar(lista, 3552205, "Sorocaba");
    EXPECT_EQ(lista.SortState(), olNenhuma);

    TZORiIBGEUFs ufs(nullptr);
    for (auto [codigo, sigla, nome] : {std::tuple{35, "SP", "São Paulo"}, {12, "AC", "Acre"}, {33, "RJ", "Rio de Janeiro"}}) {
        TZORiIBGEUF& uf = ufs.New();
        uf.CodUF = codigo;
        uf.UF = sigla;
        uf.Nome = nome;
    }
    EXPECT_EQ(ufs.Find("rj"), 2) << "abbreviations are upper-cased and scanned in the present order";
    EXPECT_EQ(ufs.UFToCodUF("sp"), 35);
    EXPECT_EQ(ufs.UFToCodUF("XX"), -1);
    // Searching by code sorts the list to 12, 33, 35, so RJ, found at 2 a moment ago, is now at 1.
    EXPECT_EQ(ufs.Find(33), 1);
    EXPECT_EQ(ufs.Find(34), -1);
    ufs.SortNome();
    EXPECT_EQ(ufs[0].UF, "AC");
    EXPECT_EQ(ufs[2].UF, "SP");
}
// clang-format on

TEST(ZORiIBGEListas, RepliesOfAnotherShapeAreRefusedAndChangeNothing) {
    TZORiIBGEUFs ufs(nullptr);
    ufs.AddFromJSonStr(
        R"([{"id":35,"sigla":"SP","nome":"São Paulo","regiao":{"id":3,"sigla":"SE","nome":"Sudeste"}}])");
    ASSERT_EQ(ufs.Count(), 1u);
    // Not JSON, an object instead of an array, a code given as text, and a state without its
    // region.
    for (const char* resposta : {"<html>erro</html>", R"({"id":35})", R"([{"id":"35","sigla":"SP"}])",
                                 R"([{"id":33,"sigla":"RJ","nome":"Rio de Janeiro"}])"})
        EXPECT_THROW(ufs.AddFromJSonStr(resposta), EZORiIBGEException) << resposta;
    EXPECT_EQ(ufs.Count(), 1u);
    EXPECT_EQ(ufs[0].UF, "SP");

    // Statistics: the last period counts; a locality not in the table is skipped.
    ufs.ParseJSonStat(R"([{"id":48980,"res":[{"localidade":"35","res":{"2010":"1","2022":"248219.481"}},
                                             {"localidade":"99","res":{"2022":"5"}}]},
                          {"id":48985,"res":[{"localidade":35,"res":{"2022":46024937.9}}]},
                          {"id":12345,"res":[{"localidade":35,"res":{"2022":"7"}}]}])");
    EXPECT_DOUBLE_EQ(ufs[0].Area, 248219.481);
    EXPECT_EQ(ufs[0].Populacao, 46024937);
}

}  // namespace
}  // namespace zori
