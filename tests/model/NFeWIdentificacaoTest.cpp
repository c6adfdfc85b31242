// The identification group and the referenced documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "NFeWFixture.h"
#include "platform/TimeZoneConf.h"
#include "tests/support/ProcessoNoFuso.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;
using quiravel::test::ProcessoNoFuso;

// Writes the identification group of an invoice and compares the element names, texts and alerts
// read back. Test bodies build their own TDocumento, call PreencherNFCe first and override fields
// afterwards, so a test touches just what it is about. One table crosses layout version with model
// to fix the order of the children of ide; a second fills references of several kinds and fixes
// the group each ends in. The remaining tests cover date formats, zone offsets, zero padding,
// access keys and the limit on the number of references.
struct CasoIde {
    double versao;
    int modelo;
    Nomes filhos;
};

class IdePorVersaoEModelo : public testing::TestWithParam<CasoIde> {};

// A document in contingency with an exit date, a marketplace indicator and one reference:
// which fields the version and the model let through, and where the references go.
TEST_P(IdePorVersaoEModelo, SequenciaDeCampos) {
    // The input is the same for all rows except version and model, so a difference between two
    // expected lists comes from the writer's rules and not from the data.
    const CasoIde& caso = GetParam();
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    // These overrides have to follow PreencherNFCe, which fills a consumer invoice of layout 4.00.
    documento.nfe.infNFe.Versao = caso.versao;
    documento.nfe.Ide.modelo = caso.modelo;
    documento.nfe.Ide.dSaiEnt = TDateTime::Encode(2026, 12, 12, 11, 0, 0);
    // 1899-12-30 is day zero of TDateTime, so this value holds a time of day alone. In 2.00 it
    // becomes hSaiEnt; from 3.10 on, model 55 has a single dhSaiEnt and model 65 shows no exit
    // date at all.
    documento.nfe.Ide.hSaiEnt = TDateTime::Encode(1899, 12, 30, 11, 0, 0);
    documento.nfe.Ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    documento.nfe.Ide.NFref.New().refNFe = "35261211222333000181650010000006049123456780";
    // The vectors must be equal, so a missing, extra or misplaced child fails the row; the texts
    // of the children are not looked at.
    EXPECT_EQ(Filhos(documento.Gerar(), "ide"), caso.filhos);
}

// No dhSaiEnt here although the exit date is filled: model 65 leaves it out in 4.00 and 3.10.
const Nomes kIde400NFCe = {"cUF",     "cNF",         "natOp",   "mod",     "serie",  "nNF",   "dhEmi",  "tpNF",
                           "idDest",  "cMunFG",      "tpImp",   "tpEmis",  "cDV",    "tpAmb", "finNFe", "indFinal",
                           "indPres", "indIntermed", "procEmi", "verProc", "dhCont", "xJust", "NFref"};
const Nomes kIde400NFe = {"cUF",      "cNF",     "natOp",       "mod",     "serie",   "nNF",    "dhEmi", "dhSaiEnt",
                          "tpNF",     "idDest",  "cMunFG",      "tpImp",   "tpEmis",  "cDV",    "tpAmb", "finNFe",
                          "indFinal", "indPres", "indIntermed", "procEmi", "verProc", "dhCont", "xJust", "NFref"};
// 3.10 differs from 4.00 in two places: indPag stands after natOp, and indIntermed is left out
// although the model has a value for it.
const Nomes kIde310NFCe = {"cUF",      "cNF",     "natOp",   "indPag",  "mod",    "serie", "nNF",   "dhEmi",
                           "tpNF",     "idDest",  "cMunFG",  "tpImp",   "tpEmis", "cDV",   "tpAmb", "finNFe",
                           "indFinal", "indPres", "procEmi", "verProc", "dhCont", "xJust", "NFref"};
const Nomes kIde310NFe = {"cUF",      "cNF",      "natOp",   "indPag",  "mod",     "serie",  "nNF",   "dhEmi",
                          "dhSaiEnt", "tpNF",     "idDest",  "cMunFG",  "tpImp",   "tpEmis", "cDV",   "tpAmb",
                          "finNFe",   "indFinal", "indPres", "procEmi", "verProc", "dhCont", "xJust", "NFref"};
// Before 3.00 the dates have no offset, the exit time has its own field, and the
// references come right after the municipality.
const Nomes kIde200 = {"cUF",     "cNF",     "natOp",   "indPag",  "mod",    "serie", "nNF",    "dEmi",
                       "dSaiEnt", "hSaiEnt", "tpNF",    "cMunFG",  "NFref",  "tpImp", "tpEmis", "cDV",
                       "tpAmb",   "finNFe",  "procEmi", "verProc", "dhCont", "xJust"};

// Both models of 2.00 share kIde200, since the model changes nothing in that layout: even 65
// writes the exit date and time.
INSTANTIATE_TEST_SUITE_P(Tabela, IdePorVersaoEModelo,
                         testing::Values(CasoIde{4.0, 65, kIde400NFCe}, CasoIde{4.0, 55, kIde400NFe},
                                         CasoIde{3.1, 65, kIde310NFCe}, CasoIde{3.1, 55, kIde310NFe},
                                         CasoIde{2.0, 65, kIde200}, CasoIde{2.0, 55, kIde200}),
                         [](const testing::TestParamInfo<CasoIde>& info) {
                             // Test names may hold no dot, so the version becomes an integer. The
                             // 0.5 rounds before the cast truncates: 3.1 * 100 may fall just
                             // beside 310 in binary, and still gives v310_mod65.
                             return "v" + std::to_string(static_cast<int>(info.param.versao * 100 + 0.5)) + "_mod" +
                                    std::to_string(info.param.modelo);
                         });

// From 3.00 on a date-time ends in an offset: 19 characters plus 6 such as -03:00 make 25. The
// offset's own text is not compared here because it depends on the zone the test runs in.
TEST(NFeWIde, DatasComEsemFuso) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    const std::string& xml = documento.Gerar();
    EXPECT_EQ(Texto(xml, "dhEmi").substr(0, 19), "2026-12-12T10:30:00");
    EXPECT_EQ(Texto(xml, "dhEmi").size(), 25u);
    // Gerar returns a reference to the writer's own text, so xml and antigo name the same string.
    // Whatever is checked for the first layout has to be read before the second call.
    documento.nfe.infNFe.Versao = 2.0;
    const std::string& antigo = documento.Gerar();
    EXPECT_EQ(Texto(antigo, "dEmi"), "2026-12-12");
    // In 2.00 the contingency moment keeps its time but has no offset, while the issue date is
    // reduced to the day.
    EXPECT_EQ(Texto(antigo, "dhCont"), "2026-12-12T10:15:00");
}

// A zone, a local issue time in it, and the exact dhEmi expected.
struct CasoFuso {
    const char* zona;
    TDateTime emissao;
    const char* dhEmi;
};

// Each date-time carries the offset of its own instant, not of the moment of writing:
// Brazil's summer time (until 2019) shows in a 2018 document and not in a 2024 one.
TEST(NFeWIde, DataHoraComOFusoDoProprioInstante) {
    // The wall time is 10:15:30 in all rows, so the offset alone tells them apart. Manaus in
    // January 2018 shows that the summer-time hour is added by zone and not just by date.
    const CasoFuso casos[] = {
        {"America/Sao_Paulo", TDateTime::Encode(2018, 1, 15, 10, 15, 30), "2018-01-15T10:15:30-02:00"},
        {"America/Sao_Paulo", TDateTime::Encode(2024, 1, 15, 10, 15, 30), "2024-01-15T10:15:30-03:00"},
        {"America/Manaus", TDateTime::Encode(2018, 1, 15, 10, 15, 30), "2018-01-15T10:15:30-04:00"},
    };
    for (const CasoFuso& caso : casos) {
        SCOPED_TRACE(caso.dhEmi);
        // The writer's default mode: the computer's zone.
        ProcessoNoFuso fuso(caso.zona, ProcessoNoFuso::Configuracao::Padrao);
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        documento.nfe.Ide.dEmi = caso.emissao;
        documento.nfe.Ide.dhCont = TDateTime::Encode(2018, 7, 15, 9, 0, 0);  // outside summer time
        const std::string& xml = documento.Gerar();
        EXPECT_EQ(Texto(xml, "dhEmi"), caso.dhEmi);
        // Cutting the 19 characters of date and time leaves the offset. The contingency is in
        // July, so the first row needs two offsets in one document: -02:00 in dhEmi and -03:00 in
        // dhCont.
        EXPECT_EQ(Texto(xml, "dhCont").substr(19), std::string(caso.zona) == "America/Manaus" ? "-04:00" : "-03:00");
    }
}

// Fills RefNFP alone, so it can be combined with ReferenciaCupom on one item. The CNPJCPF has the
// 11 digits of a CPF and is expected back as a CPF element; serie is left at its default and is
// written all the same.
void ReferenciaProdutor(TNFrefCollectionItem& r) {
    r.RefNFP.cUF = 35;
    r.RefNFP.AAMM = "2611";
    r.RefNFP.CNPJCPF = "12345678909";
    r.RefNFP.IE = "ISENTO";
    r.RefNFP.modelo = "04";
    r.RefNFP.nNF = 7;
}

// The numbers are short on purpose: the writer pads nECF to three digits and nCOO to six, which
// CamposDosGruposReferenciados checks.
void ReferenciaCupom(TNFrefCollectionItem& r) {
    r.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
    r.RefECF.nECF = "1";
    r.RefECF.nCOO = "123";
}

// preencher is a plain function pointer, so the lambdas of the table cannot capture anything; it
// receives an item just added by New.
struct CasoReferencia {
    const char* nome;
    void (*preencher)(TNFrefCollectionItem&);
    Nomes filhos;
};

class ReferenciaPorTipo : public testing::TestWithParam<CasoReferencia> {};

TEST_P(ReferenciaPorTipo, GrupoDoTipo) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    GetParam().preencher(documento.nfe.Ide.NFref.New());
    const std::string& xml = documento.Gerar();
    // Filhos reads the first NFref of the document, so the item added above has to be the first
    // reference.
    EXPECT_EQ(Filhos(xml, "NFref"), GetParam().filhos);
    // An access key with a wrong check digit would raise an alert, so the keys in the table have
    // to be valid.
    EXPECT_EQ(documento.Alertas(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, ReferenciaPorTipo,
    testing::Values(
        CasoReferencia{"NFe",
                       [](TNFrefCollectionItem& r) { r.refNFe = "35261211222333000181650010000006049123456780"; },
                       {"refNFe"}},
        CasoReferencia{"NFeSig",
                       [](TNFrefCollectionItem& r) { r.refNFeSig = "35261211222333000181650010000006049123456780"; },
                       {"refNFeSig"}},
        CasoReferencia{"NF",
                       [](TNFrefCollectionItem& r) {
                           // The model is a number in this group, unlike the text "04" of RefNFP.
                           r.RefNF.cUF = 35;
                           r.RefNF.AAMM = "2611";
                           r.RefNF.CNPJ = "11222333000181";
                           r.RefNF.modelo = 1;
                           r.RefNF.serie = 1;
                           r.RefNF.nNF = 10;
                       },
                       {"refNF"}},
        CasoReferencia{"NFP", [](TNFrefCollectionItem& r) { ReferenciaProdutor(r); }, {"refNFP"}},
        CasoReferencia{"CTe",
                       [](TNFrefCollectionItem& r) { r.refCTe = "35261211222333000181570010000000011000000015"; },
                       {"refCTe"}},
        CasoReferencia{"ECF", [](TNFrefCollectionItem& r) { ReferenciaCupom(r); }, {"refECF"}},
        CasoReferencia{"Varios",
                       [](TNFrefCollectionItem& r) {
                           // With both keys filled, refNFe wins and refNFeSig is dropped, while
                           // refCTe does not compete with them and is still written.
                           r.refNFe = "35261211222333000181650010000006049123456780";
                           r.refNFeSig = "35261211222333000181650010000006049123456780";
                           r.refCTe = "35261211222333000181570010000000011000000015";
                       },
                       {"refNFe", "refCTe"}}),
    [](const testing::TestParamInfo<CasoReferencia>& info) { return std::string(info.param.nome); });

TEST(NFeWNFref, CamposDosGruposReferenciados) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    TNFrefCollectionItem& ref = documento.nfe.Ide.NFref.New();
    // Both groups go on the same item, so a single NFref carries refNFP and refECF.
    ReferenciaProdutor(ref);
    ReferenciaCupom(ref);
    const std::string& xml = documento.Gerar();
    EXPECT_EQ(Filhos(xml, "refNFP"), (Nomes{"cUF", "AAMM", "CPF", "IE", "mod", "serie", "nNF"}));
    EXPECT_EQ(Texto(xml, "nECF"), "001");
    EXPECT_EQ(Texto(xml, "nCOO"), "000123");
    // Occurrence 0 of mod is the invoice's own model in ide, so the one of refNFP is occurrence 1.
    EXPECT_EQ(Texto(xml, "mod", 1), "04");
}

TEST(NFeWNFref, ChaveComSeparadoresEscritaEmDigitosEChaveInvalidaAlerta) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    // The spaces must vanish from the output without an alert: the single alert expected below
    // belongs to the next key.
    documento.nfe.Ide.NFref.New().refNFe = "3526 1211 2223 3300 0181 6500 1000 0006 0491 2345 6780";
    // Only the last digit differs from the valid key. The modulo 11 sum of the first 43 digits is
    // 539 = 49 * 11, remainder 0, so the check digit is 0 and a final 1 is invalid.
    documento.nfe.Ide.NFref.New().refNFe = "35261211222333000181650010000006049123456781";
    const std::string& xml = documento.Gerar();
    EXPECT_EQ(Texto(xml, "refNFe", 0), "35261211222333000181650010000006049123456780");
    ASSERT_EQ(documento.Alertas().size(), 1u);
    EXPECT_NE(documento.Alertas()[0].find("ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido"),
              std::string::npos);
}

// Tests both sides of the limit. The same key is repeated throughout, which also shows that
// duplicates raise no alert.
TEST(NFeWNFref, LimiteDe999Referencias) {
    for (const int quantidade : {999, 1000}) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        for (int i = 0; i < quantidade; ++i)
            documento.nfe.Ide.NFref.New().refCTe = "35261211222333000181570010000000011000000015";
        const std::string& xml = documento.Gerar();
        // Going over the limit does not cut the list: all 1000 references are written, and one
        // alert for the whole list reports the excess.
        EXPECT_EQ(Contar(xml, "NFref"), quantidade);
        const std::vector<std::string> esperado =
            quantidade > 999 ? std::vector<std::string>{"TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - "
                                                        "Número de ocorrências maior que o máximo permitido - Máximo 999."}
                             : std::vector<std::string>{};
        EXPECT_EQ(documento.Alertas(), esperado);
    }
}

}  // namespace
}  // namespace zori::teste
