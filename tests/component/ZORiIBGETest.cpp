/*
 * Runs the lookup against a local service and a cache file in a temporary folder, and judges it by
 * what it finds, which requests it made and what it left on disk. A search needs the states first,
 * from cache or service, then the municipalities of one state or of the whole country, and newly
 * fetched municipalities are saved to the cache. Several tests make a second lookup on the same
 * file to see what survived.
 */
#include "component/ibge/ZORiIBGE.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/Charset.h"
#include "tests/component/ServicoIBGELocal.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

using test::ServicoIBGELocal;
namespace fs = std::filesystem;

constexpr const char* kEstados = "/api/v1/localidades/estados/";
constexpr const char* kMunicipiosSP = "/api/v1/localidades/estados/35/municipios";
constexpr const char* kTodos = "/api/v1/localidades/municipios";
constexpr const char* kIndicadores = "/api/v1/pesquisas/indicadores/";

// Googletest builds a new fixture for each test, so no cache file or recorded request carries over
// from one test to the next.
class ZORiIBGETest : public ::testing::Test {
protected:
    // Lookups made here share the server and the cache path, so a second one acts like a later run
    // of a program: it starts with empty tables and knows just what the first one saved.
    std::unique_ptr<TZORiIBGE> NovoLookup() {
        auto lookup = std::make_unique<TZORiIBGE>();
        lookup->URLBase = servico_.Base() + "/";
        lookup->SetCacheArquivo(Cache().string());
        return lookup;
    }
    fs::path Cache() const { return pasta_.Path() / "ZORiIBGE.txt"; }
    std::string BytesDoCache() const {
        std::ifstream arquivo(Cache(), std::ios::binary);
        std::ostringstream bytes;
        bytes << arquivo.rdbuf();
        return bytes.str();
    }
    static std::vector<std::string> Nomes(TZORiIBGECidades& cidades) {
        std::vector<std::string> nomes;
        for (const auto& c : cidades) nomes.push_back(c->Municipio + "/" + c->UF);
        return nomes;
    }

    ServicoIBGELocal servico_;
    quiravel::test::TempFolder pasta_;
};

TEST_F(ZORiIBGETest, StatesComeCompressedOnRequestAndAreNotCached) {
    auto ibge = NovoLookup();
    ibge->ObterUFs();
    ASSERT_EQ(ibge->ListaUFs().Count(), 27u);
    const int sp = ibge->ListaUFs().Find(35);
    // Find answers -1 for a missing code, which the cast below would turn into a huge index.
    ASSERT_GE(sp, 0);
    const TZORiIBGEUF& uf = ibge->ListaUFs()[static_cast<std::size_t>(sp)];
    EXPECT_EQ(uf.UF + "|" + uf.Nome + "|" + uf.CodRegiao + "|" + uf.Regiao, "SP|São Paulo|SE|Sudeste");
    EXPECT_FALSE(uf.CidadesCarregadas);

    const auto pedidos = servico_.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, kEstados);
    EXPECT_EQ(pedidos[0].acceptEncoding, "deflate, gzip");
    EXPECT_FALSE(fs::exists(Cache()));

    ibge->ObterUFs();  // a full table is not fetched again
    EXPECT_EQ(servico_.Pedidos().size(), 1u);
}

TEST_F(ZORiIBGETest, AStatesMunicipalitiesAreFetchedOnceAndKeptInTheCache) {
    auto ibge = NovoLookup();
    // The first two digits, 35, name the state whose municipalities are fetched; nothing was
    // loaded before this call.
    ASSERT_EQ(ibge->BuscarPorCodigo(3550308), 1);
    EXPECT_EQ(ibge->Cidades()[0].Municipio, "São Paulo");
    EXPECT_EQ(ibge->Cidades()[0].UF, "SP");
    EXPECT_EQ(ibge->BuscarPorUF(" rj "), 3);
    EXPECT_EQ(ibge->BuscarPorCodigo(3548500), 1);
    // An unknown code in a loaded state is an empty result, neither an error nor a reason to ask
    // the service again.
    EXPECT_EQ(ibge->BuscarPorCodigo(3548501), 0);
    EXPECT_EQ(servico_.Contar(kMunicipiosSP), 1);
    EXPECT_EQ(servico_.Contar(kTodos), 0);

    // Windows-1252, CR LF, each state's line before its municipalities, in code order.
    const std::string esperado =
        "33|RJ|Rio de Janeiro|SE|Sudeste|0|0\r\n"
        "3303302|Niterói|33|RJ|0|0\r\n"
        "3304557|Rio de Janeiro|33|RJ|0|0\r\n"
        "3304904|São Gonçalo|33|RJ|0|0\r\n"
        "35|SP|São Paulo|SE|Sudeste|0|0\r\n"
        "3509502|Campinas|35|SP|0|0\r\n"
        "3518800|Guarulhos|35|SP|0|0\r\n"
        "3548500|Santos|35|SP|0|0\r\n"
        "3548708|São Bernardo do Campo|35|SP|0|0\r\n"
        "3548807|São Caetano do Sul|35|SP|0|0\r\n"
        "3550308|São Paulo|35|SP|0|0\r\n"
        "3552205|Sorocaba|35|SP|0|0\r\n";
    // SP was fetched first, yet RJ comes first in the file. The other 25 states are in memory but
    // left out; their municipalities were not loaded.
    EXPECT_EQ(BytesDoCache(), Utf8ToWindows1252(esperado));

    // A new lookup reads the cache: the states holding only SP and RJ are fetched again,
    // but SP's municipalities are not.
    servico_.Esquecer();
    auto outro = NovoLookup();
    ASSERT_EQ(outro->BuscarPorCodigo(3552205), 1);
    EXPECT_EQ(outro->Cidades()[0].Municipio, "Sorocaba");
    EXPECT_EQ(outro->ListaUFs().Count(), 27u);
    ASSERT_EQ(servico_.Pedidos().size(), 1u);
    EXPECT_EQ(servico_.Pedidos()[0].caminho, kEstados);
    // The mark for 33 comes from the cache and outlasts the new fetch of the states; were it lost,
    // the next search in RJ would ask for its municipalities again. State 41 was not in the cache.
    EXPECT_EQ(outro->ListaUFs()[static_cast<std::size_t>(outro->ListaUFs().Find(33))].CidadesCarregadas, true);
    EXPECT_EQ(outro->ListaUFs()[static_cast<std::size_t>(outro->ListaUFs().Find(41))].CidadesCarregadas, false);
}

TEST_F(ZORiIBGETest, CacheReadsAUnicodeSignatureAndSkipsDamagedLines) {
    // The signature must be removed before splitting, or the first field would not read as 35 and
    // the state would be lost. The stream is a temporary, closed at the end of the statement, so
    // the file is complete before the lookup reads it.
    std::ofstream(Cache(), std::ios::binary) << "\xEF\xBB\xBF"
                                             << "35|SP|São Paulo|SE|Sudeste|0|0\r\n"
                                                "35|SP|linha curta|0\r\n"
                                                "3548500|Santos|35|SP|281,35|433656\r\n"
                                                "x|quebrada|35|SP|0|0\r\n";
    auto ibge = NovoLookup();
    ibge->CarregarCache();
    EXPECT_EQ(ibge->ListaUFs().Count(), 1u);
    ASSERT_EQ(ibge->ListaCidades().Count(), 1u);
    EXPECT_DOUBLE_EQ(ibge->ListaCidades()[0].Area, 281.35);
    EXPECT_TRUE(servico_.Pedidos().empty());
}

TEST_F(ZORiIBGETest, NameSearchesExactAndByPrefixWithAndWithoutAccents) {
    auto ibge = NovoLookup();
    EXPECT_EQ(ibge->BuscarPorNome("sao paulo", "SP", true), 0);
    EXPECT_EQ(ibge->BuscarPorNome("São Paulo", "SP", true), 1);

    ibge->SetIgnorarCaixaEAcentos(true);
    ASSERT_EQ(ibge->BuscarPorNome("SAO PAULO", "SP", true), 1);
    EXPECT_EQ(ibge->Cidades()[0].CodMunicipio, 3550308);
    ASSERT_EQ(ibge->BuscarPorNome("são", "RJ", false), 1);
    EXPECT_EQ(ibge->Cidades()[0].Municipio, "São Gonçalo");

    // Without a state every municipality is loaded once, and the prefix spans states.
    ibge->BuscarPorNome("Sao", "", false);
    // Results come in name order, and a shorter key precedes one it begins, so São Paulo comes
    // before São Paulo das Missões.
    EXPECT_EQ(Nomes(ibge->Cidades()),
              (std::vector<std::string>{"São Bernardo do Campo/SP", "São Caetano do Sul/SP", "São Gonçalo/RJ",
                                        "São Paulo/SP", "São Paulo das Missões/RS"}));
    EXPECT_EQ(servico_.Contar(kTodos), 1);

    // A name that no key starts with finds nothing, not the next name in order; nor does a
    // name beyond the last key.
    EXPECT_EQ(ibge->BuscarPorNome("Sap", "SP", false), 0);
    EXPECT_EQ(ibge->BuscarPorNome("Zzz", "", false), 0);
}

TEST_F(ZORiIBGETest, AMunicipalityWithoutRegionPathTakesItsStateFromItsCode) {
    auto ibge = NovoLookup();
    ASSERT_EQ(ibge->BuscarPorNome("Boa Esperança do Norte"), 1);
    // 51 comes from the front of the municipality's code. The derived state also decides where it
    // is found, so searching MT returns it.
    EXPECT_EQ(ibge->Cidades()[0].CodUF, 51);
    EXPECT_EQ(ibge->Cidades()[0].UF, "MT");
    EXPECT_EQ(ibge->BuscarPorUF("MT"), 1);
}

TEST_F(ZORiIBGETest, ChangingTheAccentOptionRebuildsTheKeysOfWhatIsLoaded) {
    auto ibge = NovoLookup();
    ibge->SetCacheArquivo("");  // nothing to reread: the keys must be rebuilt in memory
    ASSERT_EQ(ibge->BuscarPorNome("Niterói", "RJ", true), 1);
    ibge->SetIgnorarCaixaEAcentos(true);
    EXPECT_EQ(ibge->BuscarPorNome("niteroi", "RJ", true), 1);
    ibge->SetIgnorarCaixaEAcentos(false);
    // Switching back must drop the keys without accents: were they kept, "niteroi" would still
    // match.
    EXPECT_EQ(ibge->BuscarPorNome("niteroi", "RJ", true), 0);
    EXPECT_EQ(ibge->BuscarPorNome("Niterói", "RJ", true), 1);
    EXPECT_EQ(servico_.Contar("/api/v1/localidades/estados/33"), 1);
}

class ZORiIBGECorpoTest : public ZORiIBGETest, public ::testing::WithParamInterface<ServicoIBGELocal::Corpo> {};

TEST_P(ZORiIBGECorpoTest, RepliesAreReadWhateverTheirCompression) {
    // Set before the first request, so states, municipalities and statistics all come back in the
    // form under test.
    servico_.corpo = GetParam();
    auto ibge = NovoLookup();
    ibge->ObterUFs();
    EXPECT_EQ(ibge->ListaUFs().Count(), 27u);
    ASSERT_EQ(ibge->BuscarPorUF("RJ"), 3);
    EXPECT_EQ(ibge->Cidades()[0].Municipio, "Niterói");
    ibge->ObterEstatisticasCidade(3304557);
    EXPECT_DOUBLE_EQ(ibge->ListaCidades()[static_cast<std::size_t>(ibge->ListaCidades().Find(3304557))].Area, 557.25);
}

// The table is indexed by the enumerator's value, so the names must stand in the order of Corpo.
// Googletest accepts letters, digits and underscores in such names and wants them distinct.
std::string NomeDoCorpo(const ::testing::TestParamInfo<ServicoIBGELocal::Corpo>& info) {
    static const char* const kCorpos[] = {"Plano", "GZip", "ZLib", "DeflateCru"};
    return kCorpos[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Corpos, ZORiIBGECorpoTest,
                         ::testing::Values(ServicoIBGELocal::Corpo::Plano, ServicoIBGELocal::Corpo::GZip,
                                           ServicoIBGELocal::Corpo::ZLib, ServicoIBGELocal::Corpo::DeflateCru),
                         NomeDoCorpo);

TEST_F(ZORiIBGETest, ACacheOlderThanItsLimitIsDeletedAndFetchedAgain) {
    NovoLookup()->BuscarPorUF("SP");
    ASSERT_TRUE(fs::exists(Cache()));
    for (const int dias : {29, 31}) {
        // The extra hour keeps the age off a whole number of days: the two passes give 697 and 745
        // hours, against a limit of 720.
        fs::last_write_time(Cache(), fs::file_time_type::clock::now() - std::chrono::hours(24 * dias + 1));
        servico_.Esquecer();
        auto ibge = NovoLookup();
        ibge->CacheDiasValidade = 30;
        ibge->CarregarCache();
        EXPECT_EQ(ibge->ListaCidades().Empty(), dias > 30) << dias;
        EXPECT_EQ(fs::exists(Cache()), dias <= 30) << dias;
        EXPECT_EQ(ibge->BuscarPorUF("SP"), 7);
        EXPECT_EQ(servico_.Contar(kMunicipiosSP), dias > 30 ? 1 : 0) << dias;
    }
}

TEST_F(ZORiIBGETest, CacheHandlersTakeTheLinesInsteadOfTheFile) {
    auto ibge = NovoLookup();
    std::vector<std::string> recebidas;
    ibge->OnGravarCache = [&](std::vector<std::string>& linhas, bool& tratado) {
        recebidas = linhas;
        tratado = true;
    };
    ibge->BuscarPorUF("RJ");
    EXPECT_FALSE(fs::exists(Cache()));
    ASSERT_EQ(recebidas.size(), 4u);
    EXPECT_EQ(recebidas[0], "33|RJ|Rio de Janeiro|SE|Sudeste|0|0");

    // Without a file name the handler still gets the lines.
    recebidas.clear();
    ibge->SetCacheArquivo("");
    ibge->OnGravarCache = [&](std::vector<std::string>& linhas, bool&) { recebidas = linhas; };
    ibge->BuscarPorUF("SP");
    // The handler gets the whole table, not just the new state: 1 + 3 lines for RJ and 1 + 7 for
    // SP.
    EXPECT_EQ(recebidas.size(), 12u);

    // A reading handler supplies the lines.
    auto outro = NovoLookup();
    outro->OnLerCache = [&](std::vector<std::string>& linhas, bool& tratado) {
        linhas = recebidas;
        tratado = true;
    };
    servico_.Esquecer();
    EXPECT_EQ(outro->BuscarPorCodigo(3548500), 1);
    EXPECT_EQ(servico_.Contar(kMunicipiosSP), 0);
}

TEST_F(ZORiIBGETest, StatisticsOfAStateGoTwentyFiveCodesARequestAndAreCachedOnce) {
    auto ibge = NovoLookup();
    int gravacoes = 0;
    // The flag stays untouched, so the hook counts saves while the file is still written.
    ibge->OnGravarCache = [&](std::vector<std::string>&, bool&) { ++gravacoes; };
    ibge->BuscarPorUF("TO");
    // Loading TO saves as well; the count starts over so that it covers the statistics alone.
    gravacoes = 0;
    servico_.Esquecer();

    ibge->ObterEstatisticasCidadesUF("to");
    std::vector<std::size_t> codigosPorPedido;
    for (const auto& p : servico_.Pedidos()) {
        ASSERT_EQ(p.caminho.rfind(std::string(kIndicadores) + "29167|29171/resultados/", 0), 0u) << p.caminho;
        EXPECT_EQ(p.acceptEncoding, "deflate, gzip");
        // Each code brings one | and the pair 29167|29171 one more, which is taken off: 26 in the
        // path stand for 25 codes. Sixty municipalities thus take 25 + 25 + 10.
        codigosPorPedido.push_back(static_cast<std::size_t>(std::count(p.caminho.begin(), p.caminho.end(), '|')) - 1);
    }
    EXPECT_EQ(codigosPorPedido, (std::vector<std::size_t>{25, 25, 10}));
    EXPECT_EQ(gravacoes, 1);
    EXPECT_NE(BytesDoCache().find("1700600|Cidade 60|17|TO|600.25|600\r\n"), std::string::npos);

    ibge->ObterEstatisticasUF();
    const TZORiIBGEUF& to = ibge->ListaUFs()[static_cast<std::size_t>(ibge->ListaUFs().Find(17))];
    EXPECT_DOUBLE_EQ(to.Area, 25.5);
    EXPECT_EQ(to.Populacao, 17000);
    ibge->ObterEstatisticasCidadesUF("XX");  // no such state: nothing happens
}

TEST_F(ZORiIBGETest, ChecksRaiseTheirMessages) {
    auto ibge = NovoLookup();
    const auto mensagem = &test::MensagemDe<EZORiIBGEException>;
    // Order matters from here on: nothing is loaded yet, so the states are missing. The searches
    // below load them, and the later SalvarCache then complains about the municipalities instead.
    EXPECT_EQ(mensagem([&] { ibge->SalvarCache(); }), "Tabelas de UF não está na memória");
    EXPECT_EQ(mensagem([&] { ibge->BuscarPorCodigo(0); }), "Código do Município deve ser informado");
    EXPECT_EQ(mensagem([&] { ibge->BuscarPorCodigo(9999999); }), "Código da UF: 99 inválido");
    EXPECT_EQ(mensagem([&] { ibge->BuscarPorUF("xx"); }), "Código da UF: -1 inválido");
    EXPECT_EQ(mensagem([&] { ibge->BuscarPorNome(" \t"); }), "Nome do Município deve ser informado");
    // The message repeats the argument untrimmed, so its space and the one in the sentence stand
    // side by side.
    EXPECT_EQ(mensagem([&] { ibge->BuscarPorNome("Santos", "xx "); }), "UF xx  não encontrada");
    EXPECT_EQ(mensagem([&] { ibge->ObterCidades("XX"); }), "UF: XX inválida");
    EXPECT_EQ(mensagem([&] { ibge->SalvarCache(); }), "Tabelas de Cidades não está na memória");
    EXPECT_EQ(mensagem([&] { ibge->SalvarCidades(fs::path("  ")); }), "Nome do Arquivo não informado");
    ibge->BuscarPorUF("RJ");
    // The search above saved RJ to this path, and false forbids replacing an existing file.
    EXPECT_EQ(mensagem([&] { ibge->SalvarCidades(Cache(), false); }), "Arquivo " + Cache().string() + " já existente");
}

TEST_F(ZORiIBGETest, AFailedFetchLeavesTheTablesAsTheyWere) {
    auto ibge = NovoLookup();
    ibge->BuscarPorUF("RJ");
    // falhas makes the request itself fail, while corrompidos spoils the reply; the exception
    // types differ, but either way RJ's three municipalities stay.
    servico_.falhas = {kTodos};
    EXPECT_THROW(ibge->BuscarPorNome("Santos"), http::EZORiHTTPException);
    EXPECT_EQ(ibge->ListaCidades().Count(), 3u);
    servico_.falhas.clear();
    servico_.corrompidos = {kTodos};
    EXPECT_THROW(ibge->BuscarPorNome("Santos"), EZORiIBGEException);
    EXPECT_EQ(ibge->ListaCidades().Count(), 3u);

    // The states, rebuilt from a cache that holds only RJ, survive a garbled states reply.
    servico_.corrompidos = {kEstados};
    auto outro = NovoLookup();
    EXPECT_THROW(outro->ObterUFs(), EZORiIBGEException);
    ASSERT_EQ(outro->ListaUFs().Count(), 1u);
    EXPECT_TRUE(outro->ListaUFs()[0].CidadesCarregadas);
    EXPECT_EQ(outro->ListaCidades().Count(), 3u);
}

}  // namespace
}  // namespace zori
