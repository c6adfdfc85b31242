/*
 * Checks how event types turn into codes and descriptive names, and how codes turn back into
 * members, through the NF-e reader directly or through a reader registered under a document
 * family. Several tests walk the members by number up to cTiposDeEvento, so that constant has to
 * follow the enumeration. Because families share codes, a code alone does not identify a member,
 * and the readers report success through ok and not through the member they return. The last tests
 * compare the same functions with the event schemas, from member to schema and from schema back to
 * reader.
 */
#include "model/ConversaoEventos.h"

#include "tests/model/CodigosNoSchema.h"
#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

#include <map>

namespace zori::teste {

// Each Par gives a writer, its reader, the number of members and the member that stands for an
// unknown code. The lambda turns the pair's name into the test name, so names must be unique
// within this list.
INSTANTIATE_TEST_SUITE_P(
    CodigosDeEventos, RegrasDoPar,
    ::testing::Values(Par("Autorizacao", AutorizacaoToStr, StrToAutorizacao, 2, TAutorizacao::taNaoPermite),
                      Par("tpMotivo", tpMotivoToStr, StrTotpMotivo, 4, TtpMotivo::tmNaoEncontrado)),
    [](const auto& info) { return info.param.nome; });

namespace {

using enum TpcnTpEvento;
// Members are walked as 0 to 77. A coded member appended to the enumeration would take value 78
// and fail the test that expects an empty code there, which is the signal to raise this number.
constexpr int cTiposDeEvento = 78;

TEST(TiposDeEvento, CodigoDoEvento) {
    EXPECT_EQ(TpEventoToStr(teCancelamento), "110111");
    EXPECT_EQ(TpEventoToStr(teEncerramento), "110112");
    EXPECT_EQ(TpEventoToStr(teCancSubst), "110112");
    EXPECT_EQ(TpEventoToStr(teNaoMapeado), "-99999");
    EXPECT_EQ(TpEventoToStr(teCTeAutorizado), "000000");
    EXPECT_EQ(TpEventoToStr(teCancConcFinanceira), "110751");
    // The first value past the last member, like 255 below, has to give an empty text, so the
    // writer cannot index its table without a bounds check.
    EXPECT_EQ(TpEventoToStr(static_cast<TpcnTpEvento>(cTiposDeEvento)), "");
    EXPECT_EQ(TpEventoToStr(static_cast<TpcnTpEvento>(255)), "");
}

TEST(TiposDeEvento, CodigosCompartilhadosEntreFamilias) {
    std::map<std::string, std::set<TpcnTpEvento>> membrosPorCodigo;
    for (int v = 0; v < cTiposDeEvento; ++v) {
        const std::string codigo = TpEventoToStr(static_cast<TpcnTpEvento>(v));
        // This also proves that no member lacks a code. The "-99999" of teNaoMapeado passes too,
        // since its sign makes it six characters long.
        EXPECT_EQ(codigo.size(), 6u) << v;
        membrosPorCodigo[codigo].insert(static_cast<TpcnTpEvento>(v));
    }
    // clang-format off
    const std::map<std::string, std::set<TpcnTpEvento>> compartilhados = {
        {"110112", {teEncerramento, teCancSubst}},        {"110115", {teNaoEmbarque, teInclusaoDFe}},
        {"110116", {teAlteracaoPoltrona, tePagamentoOperacao}}, {"110117", {teExcessoBagagem, teConfirmaServMDFe}},
        {"240140", {teCTeSubstituicao, teAutorizadoSubstituicao}}, {"240150", {teCTeAnulacao, teAutorizadoAjuste}},
        {"240170", {teLiberacaoPrazoCanc, teLiberacaoPrazoCancelado}},
    };
    // clang-format on
    std::map<std::string, std::set<TpcnTpEvento>> encontrados;
    // Only codes with two or more members are kept. The comparison after the loop then fails both
    // when a new code becomes shared by accident and when a known sharing disappears.
    for (const auto& [codigo, membros] : membrosPorCodigo)
        if (membros.size() > 1) encontrados[codigo] = membros;
    EXPECT_EQ(encontrados, compartilhados);
}

TEST(TiposDeEvento, NomeDescritivo) {
    EXPECT_EQ(TpEventoToDescStr(teCancSubst), "CancelamentoPorSubstituicao");
    // This member has a lower-case letter right after its prefix, yet its name starts with a
    // capital, so the name cannot be a plain cut of the member's spelling.
    EXPECT_EQ(TpEventoToDescStr(teautorizadoServMultimodal), "AutorizadoServMultimodal");
    EXPECT_EQ(TpEventoToDescStr(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
    EXPECT_EQ(TpEventoToDescStr(teCancelamento), "Cancelamento");
    EXPECT_EQ(TpEventoToDescStr(teNaoMapeado), "NaoMapeado");
    EXPECT_EQ(TpEventoToDescStr(teCCe), "CCe");
    // A member may have a code and still no descriptive name; the empty text is the answer then,
    // as it is for a value outside the enumeration.
    EXPECT_EQ(TpEventoToDescStr(teInsucessoEntregaNFe), "");
    EXPECT_EQ(TpEventoToDescStr(teComprEntrega), "");
    EXPECT_EQ(TpEventoToDescStr(static_cast<TpcnTpEvento>(cTiposDeEvento)), "");

    // Names become folder names: 67 of them, no two alike.
    std::set<std::string> nomes;
    int comNome = 0;
    for (int v = 0; v < cTiposDeEvento; ++v) {
        const std::string nome = TpEventoToDescStr(static_cast<TpcnTpEvento>(v));
        if (nome.empty()) continue;
        ++comNome;
        EXPECT_TRUE(nomes.insert(nome).second) << nome;
        EXPECT_TRUE(nome[0] >= 'A' && nome[0] <= 'Z') << nome;
    }
    // With 78 members, 67 names leave 11 without one. A new named member changes this total as
    // well as cTiposDeEvento.
    EXPECT_EQ(comNome, 67);
}

TEST(TiposDeEvento, LeituraDaNFe) {
    bool ok = false;
    // 110112 also belongs to teEncerramento; the NF-e reader has to settle on teCancSubst.
    EXPECT_EQ(StrToTpEventoNFe(ok, "110112"), teCancSubst);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpEventoNFe(ok, "110180"), teComprEntrega);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpEventoNFe(ok, "110750"), teNaoMapeado);
    EXPECT_FALSE(ok);
    // Setting ok to true first shows that the reader itself clears it, and does not merely leave
    // the value of the previous call.
    ok = true;
    EXPECT_EQ(StrToTpEventoNFe(ok, " 110111"), teNaoMapeado);
    EXPECT_FALSE(ok);
    // teNaoMapeado has a code of its own, so here it is a successful reading. The same member came
    // back with ok false above, which is why callers have to test ok and not the member.
    EXPECT_EQ(StrToTpEventoNFe(ok, "-99999"), teNaoMapeado);
    EXPECT_TRUE(ok);

    // Every member the NF-e reading knows reads back from its own code: 31 of them.
    int lidos = 0;
    for (int v = 0; v < cTiposDeEvento; ++v) {
        const auto membro = static_cast<TpcnTpEvento>(v);
        const auto lido = StrToTpEventoNFe(ok, TpEventoToStr(membro));
        if (ok) {
            EXPECT_EQ(TpEventoToStr(lido), TpEventoToStr(membro));
        }
        // A member of another family may read successfully as the NF-e member with the same code:
        // teEncerramento writes 110112, which reads as teCancSubst. The codes agree, so the check
        // above passes, but the member differs and is not counted.
        if (ok && lido == membro) ++lidos;
    }
    EXPECT_EQ(lidos, 31);
}

TEST(TiposDeEvento, LeitoresPorFamilia) {
    bool ok = false;
    // The family is given in lower case to show that its case does not matter.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "nfe"), teCancelamento);
    EXPECT_TRUE(ok);
    // A family without a reader answers "not mapped" and says so through ok.
    ok = true;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

// Returns teGTV even though it refuses every code, so a test can tell that this reader was called:
// the other reader answers teNaoMapeado when it refuses.
TpcnTpEvento LeitorQueNaoConhece(bool& ok, std::string_view) {
    ok = false;
    return teGTV;
}
TpcnTpEvento LeitorDeTeste(bool& ok, std::string_view s) {
    ok = s == "110170";
    return ok ? teGTV : teNaoMapeado;
}

TEST(TiposDeEvento, PrimeiroRegistroDaFamiliaPermanece) {
    // The NF-e family already has its reader, so this call must change nothing. If it replaced the
    // reader, 110111 would come back as teGTV with ok false. The registration outlives the test,
    // so the other tests that read through this family rely on the same rule.
    RegisterStrToTpEventoDFe(&LeitorQueNaoConhece, "NFE");
    bool ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "NFe"), teCancelamento);
    EXPECT_TRUE(ok);

    RegisterStrToTpEventoDFe(&LeitorDeTeste, "FamiliaDeTeste");
    // The second name differs from the first only in case, so it counts as the same family and the
    // first reader stays.
    RegisterStrToTpEventoDFe(&LeitorQueNaoConhece, "familiadeteste");
    EXPECT_EQ(StrToTpEventoDFe(ok, "110170", "FAMILIADETESTE"), teGTV);
    EXPECT_TRUE(ok);
    // The refusal has to come from LeitorDeTeste, which gives teNaoMapeado; the reader registered
    // second would have given teGTV.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "FamiliaDeTeste"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST(CodigosDeEventos, DetalhesDoEvento) {
    bool ok = false;
    EXPECT_EQ(StrToTipoAutor(ok, "5"), TpcnTipoAutor::taFisco);
    EXPECT_TRUE(ok);
    // 4 is not an author code although 5 and 9 are. The member returned is a real author type, so
    // only ok shows that the code was unknown.
    EXPECT_EQ(StrToTipoAutor(ok, "4"), TpcnTipoAutor::taEmpresaEmitente);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToTipoAutor(ok, "9"), TpcnTipoAutor::taOutros);
    EXPECT_EQ(StrToAutorizacao(ok, "1"), TAutorizacao::taPermite);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tpMotivoToStr(TtpMotivo::tmOutro), "4");
}

// ---- Against the event schemas.

// The request schema whose tpEvento enumeration holds each event this system can send.
const std::map<TpcnTpEvento, std::string> cLeiauteDoEvento = {
    {teCCe, "leiauteCCe_v1.00.xsd"},
    {teCancelamento, "leiauteEventoCancNFe_v1.00.xsd"},
    {teCancSubst, "leiauteEventoCancSubst_v1.00.xsd"},
    {teEPECNFe, "leiauteEPEC_v1.00.xsd"},
    {teManifDestConfirmacao, "leiauteConfRecebto_v1.00.xsd"},
    {teManifDestCiencia, "leiauteConfRecebto_v1.00.xsd"},
    {teManifDestDesconhecimento, "leiauteConfRecebto_v1.00.xsd"},
    {teManifDestOperNaoRealizada, "leiauteConfRecebto_v1.00.xsd"},
    {tePedProrrog1, "leiauteRemIndus_v1.00.xsd"},
    {tePedProrrog2, "leiauteRemIndus_v1.00.xsd"},
    {teCanPedProrrog1, "leiauteRemIndus_v1.00.xsd"},
    {teCanPedProrrog2, "leiauteRemIndus_v1.00.xsd"},
    {teComprEntregaNFe, "leiauteEventoEntregaNFe_v1.00.xsd"},
    {teCancComprEntregaNFe, "leiauteEventoCancEntregaNFe_v1.00.xsd"},
    {teAtorInteressadoNFe, "leiauteEventoAtorInteressado_v1.00.xsd"},
    {teInsucessoEntregaNFe, "leiauteEventoInsucessoNFe_v1.00.xsd"},
    {teCancInsucessoEntregaNFe, "leiauteEventoCancInsucessoNFe_v1.00.xsd"},
    {teConcFinanceira, "leiauteEventoEConf_v1.00.xsd"},
    {teCancConcFinanceira, "leiauteEventoCancEConf_v1.00.xsd"},
};

// Each member is checked alone against its own schema, so a code that is valid for a different
// event does not pass. An empty code fails too, as it is not in the enumeration.
TEST(CodigosNoSchema, TipoDeCadaEventoNoSeuLeiaute) {
    for (const auto& [membro, arquivo] : cLeiauteDoEvento)
        EXPECT_TRUE(ContidoNoSchema({TpEventoToStr(membro)}, EnumeracaoXsd(arquivo, "tpEvento"))) << arquivo;
}

TEST(CodigosNoSchema, EventosDaNFeQueOAutorizadorDevolveSaoLidos) {
    // Every event type that an NF-e event schema enumerates reads back from a reply, except
    // the financial-reconciliation events, which the NF-e reading table does not hold.
    const std::set<std::string> naoLidos = {TpEventoToStr(teConcFinanceira), TpEventoToStr(teCancConcFinanceira)};
    // The set keeps one copy of a code that several schemas list, such as those that share a file
    // in the map.
    std::set<std::string> codigos;
    for (const auto& [membro, arquivo] : cLeiauteDoEvento) codigos.merge(EnumeracaoXsd(arquivo, "tpEvento"));
    // These three schemas are not in cLeiauteDoEvento, so their codes have to be added by hand.
    codigos.merge(EnumeracaoXsd("leiauteComprovanteEntregaNFe_v1.00.xsd", "tpEvento"));
    codigos.merge(EnumeracaoXsd("leiauteAverb_v1.00.xsd", "tpEvento"));
    codigos.merge(EnumeracaoXsd("leiauteSuframaInternaliza_v1.00.xsd", "tpEvento"));
    for (const auto& codigo : codigos) {
        bool ok = false;
        const auto membro = StrToTpEventoNFe(ok, codigo);
        // The comparison works both ways: a code that stops being read fails, and so does one of
        // naoLidos that starts being read, which then has to leave that set.
        EXPECT_EQ(ok, !naoLidos.contains(codigo)) << codigo;
        if (ok) {
            EXPECT_EQ(TpEventoToStr(membro), codigo);
        }
    }
}

TEST(CodigosNoSchema, DetalhesDosEventos) {
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TAutorizacao>(AutorizacaoToStr, 2),
                                EnumeracaoXsd("e110150_v1.00.xsd", "tpAutorizacao")));
    EXPECT_TRUE(
        ContidoNoSchema(CodigosEscritos<TtpMotivo>(tpMotivoToStr, 4), EnumeracaoXsd("e110192_v1.00.xsd", "tpMotivo")));
    // The author type is checked from schema to reader: the codes of four schemas are joined, and
    // each must be accepted. Which member it gives is not examined here.
    std::set<std::string> autores;
    for (const char* arquivo : {"e110150_v1.00.xsd", "e110112_v1.00.xsd", "e610130_v1.00.xsd", "e790700_v1.00.xsd"})
        autores.merge(EnumeracaoXsd(arquivo, "tpAutor"));
    for (const auto& codigo : autores) {
        bool ok = false;
        StrToTipoAutor(ok, codigo);
        EXPECT_TRUE(ok) << codigo;
    }
}

}  // namespace
}  // namespace zori::teste
