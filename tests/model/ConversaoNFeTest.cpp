/*
 * Checks the conversions between NF-e enumerations and their texts, from service layouts and
 * schema names to versions and distribution codes. Fixed expectations pin the text of chosen
 * members, the member that a failed read gives and the result for values beyond the last member.
 * Other tests take the names these conversions produce and look for matching files in the schema
 * folder, so they need that folder in place. The reading functions report success through a bool
 * argument, except StrToSchemaDFe, which throws.
 */
#include "model/ConversaoNFe.h"

#include "platform/Exception.h"
#include "tests/model/EnumeracaoXsd.h"
#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zori::teste {

// A row gives the pair's name, its writing and reading functions, the member count and the member
// returned by a failed read. The list closing the LayOutServico row holds members whose text reads
// back as another one: LayNFeCCe writes "RecepcaoEvento", which reads as LayNFeEventoAN, so a
// strict round trip would fail there. The lambda uses nome as the test suffix, which GoogleTest
// requires to be unique.
INSTANTIATE_TEST_SUITE_P(CodigosDoComponente, RegrasDoPar,
                         ::testing::Values(
                             // Only the 17 service layouts have a row; the three address layouts write the empty
                             // text like any value beyond the table.
                             Par("LayOutServico", LayOutToServico, ServicoToLayOut, 17, TLayOut::LayNfeRecepcao,
                                 {{TLayOut::LayNFeCCe, TLayOut::LayNFeEventoAN},
                                  {TLayOut::LayNFeEvento, TLayOut::LayNFeEventoAN}}),
                             Par("IndOperacao", IndOperacaoToStr, StrToIndOperacao, 3, TpcnIndOperacao::ioConsultaCSC)),
                         [](const auto& info) { return info.param.nome; });

namespace {

using enum TLayOut;
using enum TSchemaNFe;

TEST(Layouts, NomeDoServico) {
    EXPECT_EQ(LayOutToServico(LayNfeConsulta), "NfeConsultaProtocolo");
    EXPECT_EQ(LayOutToServico(LayDistDFeInt), "NFeDistribuicaoDFe");
    EXPECT_EQ(LayOutToServico(LayNfeAutorizacao), "NfeAutorizacao");
    EXPECT_EQ(LayOutToServico(LayNFeCCe), "RecepcaoEvento");
    EXPECT_EQ(LayOutToServico(LayNFeURLQRCode), "");
    EXPECT_EQ(LayOutToServico(LayURLConsultaNFCe), "");

    bool ok = false;
    EXPECT_EQ(ServicoToLayOut(ok, "recepcaoevento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // A failed read still returns a member, LayNfeRecepcao, so ok alone tells it from a real
    // match. "NfeConsulta" fails because it is only the start of "NfeConsultaProtocolo" and the
    // whole name has to match.
    EXPECT_EQ(ServicoToLayOut(ok, "NfeConsulta"), LayNfeRecepcao);
    EXPECT_FALSE(ok);
    // Set to true beforehand so that the false expected below can only come from the call.
    ok = true;
    EXPECT_EQ(ServicoToLayOut(ok, ""), LayNfeRecepcao);
    EXPECT_FALSE(ok);
}

TEST(Layouts, SchemaDoLayout) {
    EXPECT_EQ(LayOutToSchema(LayNfeRecepcao), schNfe);
    EXPECT_EQ(LayOutToSchema(LayNfeAutorizacao), schNfe);
    EXPECT_EQ(LayOutToSchema(LayNFeCCe), schenvEvento);
    EXPECT_EQ(LayOutToSchema(LayNFeEvento), schenvEvento);
    EXPECT_EQ(LayOutToSchema(LayNFeEventoAN), schenvEvento);
    EXPECT_EQ(LayOutToSchema(LayNfeRetAutorizacao), schretEnviNFe);
    EXPECT_EQ(LayOutToSchema(LayNFCeEPEC), scheventoEPEC);
    EXPECT_EQ(LayOutToSchema(LayNFeURLQRCode), schErro);
    EXPECT_EQ(LayOutToSchema(LayURLConsultaNFCe), schErro);
    // 20 is the first value after the 17 service and 3 address layouts, which take 0 to 19.
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(20)), schErro);
}

TEST(Schemas, NomeDoArquivoENomeDoEvento) {
    EXPECT_EQ(SchemaNFeToStr(schconsStatServ), "consStatServ");
    EXPECT_EQ(SchemaNFeToStr(schErro), "Erro");
    EXPECT_EQ(SchemaNFeToStr(schManifDestOperNaoRealizada), "ManifDestOperNaoRealizada");
    EXPECT_EQ(SchemaNFeToStr(static_cast<TSchemaNFe>(35)), "");
    EXPECT_EQ(SchemaEventoToStr(schcancNFe), "e110111");
    EXPECT_EQ(SchemaEventoToStr(schEnvEPEC), "e110140");
    EXPECT_EQ(SchemaEventoToStr(schCancConcFinanceira), "e110751");
    EXPECT_EQ(SchemaEventoToStr(schenvEvento), "");
    // The cancellation code e110111 hangs on schcancNFe, while this similarly named member writes
    // nothing.
    EXPECT_EQ(SchemaEventoToStr(schEnvEventoCancNFe), "");

    // Walks members 0 to 34, so a member that gains or loses an event code changes the total and
    // the expected number has to follow.
    int comEvento = 0;
    for (int v = 0; v < 35; ++v) comEvento += SchemaEventoToStr(static_cast<TSchemaNFe>(v)).empty() ? 0 : 1;
    EXPECT_EQ(comEvento, 19);
}

// ---- Schema names against the installed schema folder.

std::vector<std::string> ArquivosDaPasta() {
    std::vector<std::string> nomes;
    // The listing does not descend into subfolders. A missing folder makes the iterator throw, so
    // the emptiness check in the calling test covers a folder that exists but holds nothing.
    for (const auto& entrada : std::filesystem::directory_iterator(PastaSchemas()))
        nomes.push_back(entrada.path().filename().string());
    return nomes;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b) { return MesmoCodigo(a, b); }

// True when the folder holds "<stem>_v<version>.xsd" for some version, the stem compared
// without regard to case as the schema lookup compares it.
bool TemVersaoDoSchema(const std::vector<std::string>& arquivos, const std::string& stem) {
    for (const auto& nome : arquivos) {
        // In "consStatServ_v4.00.xsd" the first "_v" is at index 12, so the first 12 characters
        // are compared with the stem. Comparing that whole part keeps a stem from matching a
        // longer name that merely starts with it.
        const auto separador = nome.find("_v");
        if (separador != std::string::npos && nome.ends_with(".xsd") &&
            IguaisSemCaixa(std::string_view(nome).substr(0, separador), stem))
            return true;
    }
    return false;
}

TEST(Schemas, SchemasDosServicosExistemNaPasta) {
    const auto arquivos = ArquivosDaPasta();
    ASSERT_FALSE(arquivos.empty());
    // Retired or absent from the official package: the cancellation service (cancellation
    // is an event since layout 3.10) and the NFC-e CSC administration.
    const std::set<TSchemaNFe> semArquivo = {schcancNFe, schadmCscNFCe};
    // Stops at the service layouts because the address layouts map to schErro, which names an
    // error and not a schema.
    for (int v = 0; v < 17; ++v) {
        const auto schema = LayOutToSchema(static_cast<TLayOut>(v));
        if (semArquivo.contains(schema)) continue;
        EXPECT_TRUE(TemVersaoDoSchema(arquivos, SchemaNFeToStr(schema))) << SchemaNFeToStr(schema);
    }
    // The kinds a document is classified into before validation.
    for (auto schema : {schNfe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto, schEnvEPEC})
        EXPECT_TRUE(TemVersaoDoSchema(arquivos, SchemaNFeToStr(schema))) << SchemaNFeToStr(schema);
}

TEST(Schemas, SchemasDeEventoExistemComOMesmoNome) {
    // Event schema names are built, not searched: the exact file must exist.
    for (int v = 0; v < 35; ++v) {
        const auto schema = static_cast<TSchemaNFe>(v);
        const std::string evento = SchemaEventoToStr(schema);
        if (evento.empty()) continue;
        // For schcancNFe this asks for e110111_v1.00.xsd; a file of another version does not
        // satisfy it, unlike in the lookup by stem.
        EXPECT_TRUE(std::filesystem::exists(PastaSchemas() / (evento + "_v1.00.xsd"))) << evento;
    }
    // The EPEC event schema carries the model's name.
    EXPECT_TRUE(std::filesystem::exists(PastaSchemas() / (SchemaEventoToStr(schEnvEPEC) + "NFe_v1.00.xsd")));
    EXPECT_TRUE(std::filesystem::exists(PastaSchemas() / (SchemaEventoToStr(schEnvEPEC) + "NFCe_v1.00.xsd")));
}

TEST(Versoes, TextoENumero) {
    EXPECT_EQ(VersaoDFToStr(TpcnVersaoDF::ve310), "3.10");
    EXPECT_EQ(VersaoDFToStr(TpcnVersaoDF::ve400), "4.00");
    EXPECT_EQ(VersaoDFToStr(static_cast<TpcnVersaoDF>(4)), "");
    EXPECT_EQ(VersaoDFToDbl(TpcnVersaoDF::ve200), 2.0);
    EXPECT_EQ(VersaoDFToDbl(TpcnVersaoDF::ve310), 3.1);
    EXPECT_EQ(VersaoDFToDbl(static_cast<TpcnVersaoDF>(4)), 0.0);
    EXPECT_EQ(VersaoQrCodeToStr(TpcnVersaoQrCode::veqr000), "0");
    EXPECT_EQ(VersaoQrCodeToStr(TpcnVersaoQrCode::veqr200), "2");
    EXPECT_EQ(VersaoQrCodeToStr(static_cast<TpcnVersaoQrCode>(3)), "");
    EXPECT_EQ(VersaoQrCodeToDbl(TpcnVersaoQrCode::veqr200), 2.0);
    EXPECT_EQ(VersaoQrCodeToDbl(static_cast<TpcnVersaoQrCode>(3)), 0.0);
}

// A number takes the highest version that does not exceed it: 2.99 stays ve200, 3.05 is ve300,
// 3.99 is ve310, and infinity is ve400. Anything below 3.0 gives ve200, even -1.0, and so does
// NaN, for which every ordered comparison is false. ok is true in all these cases, so it does not
// reveal an odd number.
TEST(Versoes, NumeroParaVersao) {
    // clang-format off
    const std::pair<double, TpcnVersaoDF> casos[] = {
        {1.0, TpcnVersaoDF::ve200},  {2.0, TpcnVersaoDF::ve200},  {2.99, TpcnVersaoDF::ve200},
        {3.0, TpcnVersaoDF::ve300},  {3.05, TpcnVersaoDF::ve300}, {3.1, TpcnVersaoDF::ve310},
        {std::stod("3.10"), TpcnVersaoDF::ve310}, {3.99, TpcnVersaoDF::ve310},
        {4.0, TpcnVersaoDF::ve400},  {4.01, TpcnVersaoDF::ve400}, {-1.0, TpcnVersaoDF::ve200},
        {std::numeric_limits<double>::quiet_NaN(), TpcnVersaoDF::ve200},
        {std::numeric_limits<double>::infinity(), TpcnVersaoDF::ve400},
    };
    // clang-format on
    for (const auto& [numero, versao] : casos) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, numero), versao) << numero;
        EXPECT_TRUE(ok);
    }
    // Takes each version to its number and back. ve310 is the sensitive one: 3.1 has no exact
    // binary form, so the bound used by DblToVersaoDF must not lie above the double that
    // VersaoDFToDbl returns.
    for (int v = 0; v < 4; ++v) {
        bool ok = false;
        const auto versao = static_cast<TpcnVersaoDF>(v);
        EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(versao)), versao);
    }
}

TEST(Distribuicao, CodigosLidos) {
    bool ok = false;
    EXPECT_EQ(StrToSituacaoDFe(ok, "3"), TSituacaoDFe::snCancelado);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToSituacaoDFe(ok, "5"), TSituacaoDFe::snAutorizado);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToTpModal(ok, "06"), TpcteModal::mdMultimodal);
    EXPECT_TRUE(ok);
    // The leading zero is part of the code, so "1" fails and yields the fallback member.
    EXPECT_EQ(StrToTpModal(ok, "1"), TpcteModal::mdRodoviario);
    EXPECT_FALSE(ok);
    EXPECT_EQ(IndOperacaoToStr(TpcnIndOperacao::ioRevogaCSC), "3");
}

// The version suffix is dropped, "sch" is put in front when absent, and the match ignores case:
// "RESNFE_v1.01.xsd" becomes "schRESNFE" and finds schresNFe.
TEST(Distribuicao, SchemaDoDocumento) {
    EXPECT_EQ(StrToSchemaDFe("resNFe_v1.01.xsd"), TSchemaDFe::schresNFe);
    EXPECT_EQ(StrToSchemaDFe("procEventoNFe"), TSchemaDFe::schprocEventoNFe);
    EXPECT_EQ(StrToSchemaDFe("schprocNFe_v4.00.xsd"), TSchemaDFe::schprocNFe);
    EXPECT_EQ(StrToSchemaDFe("RESNFE_v1.01.xsd"), TSchemaDFe::schresNFe);
    EXPECT_EQ(StrToSchemaDFe("procGTVe_v3.00.xsd"), TSchemaDFe::schprocGTVe);
}

// The message quotes the name after the suffix is cut and the prefix added, in the caller's
// casing. "SCHresNFe" gets a second prefix because the check for "sch" minds the case, although
// the later match does not.
TEST(Distribuicao, SchemaDesconhecidoLevantaErroComONome) {
    try {
        StrToSchemaDFe("nfeProc_v4.00.xsd");
        // FAIL returns from the test function, so the checks further down do not run when this
        // call fails to throw.
        FAIL() << "no exception";
    } catch (const EZORiException& e) {
        EXPECT_STREQ(e.what(), "\"schnfeProc\" não é um valor TSchemaDFe válido.");
    }
    try {
        StrToSchemaDFe("SCHresNFe_v1.01.xsd");
        FAIL() << "no exception";
    } catch (const EZORiException& e) {
        EXPECT_STREQ(e.what(), "\"schSCHresNFe\" não é um valor TSchemaDFe válido.");
    }
    EXPECT_THROW(StrToSchemaDFe(""), EZORiException);
}

}  // namespace
}  // namespace zori::teste
