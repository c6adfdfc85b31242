// Round trips between the writer and the reader, and the real documents regenerated.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <tuple>

#include "platform/TimeZoneConf.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"

namespace zori {
namespace {

using teste::ColecaoNFCe;
using teste::InfNFeCanonico;

// The elements of a canonical text, one per entry, for readable differences.
std::vector<std::string> Pedacos(const std::string& canonico) {
    // Cuts between a ">" and the "<" right after it, so an element holding only text stays whole:
    // "<a><b>1</b></a>" gives "<a>", "<b>1</b>" and "</a>". Joined again, the pieces give the same
    // text.
    std::vector<std::string> pedacos;
    std::size_t inicio = 0;
    while (inicio < canonico.size()) {
        std::size_t fim = canonico.find("><", inicio);
        fim = fim == std::string::npos ? canonico.size() : fim + 1;
        pedacos.push_back(canonico.substr(inicio, fim - inicio));
        inicio = fim;
    }
    return pedacos;
}

// The lines that differ ("- " only in a, "+ " only in b), by the longest common subsequence.
std::string Diferencas(const std::string& a, const std::string& b) {
    const auto x = Pedacos(a), y = Pedacos(b);
    const std::size_t n = x.size(), m = y.size();
    // L[i][j] is the length of the longest common subsequence of x from i on and y from j on. The
    // extra row and column stay zero for the exhausted sides, and filling from the end means the
    // cells needed are already known.
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = x[i] == y[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    std::ostringstream saida;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Equal pieces are passed over in silence. Otherwise the walk takes the side that keeps
        // the longer common rest, with ties going to "+": for A B against A C it prints "+ C" and
        // then "- B". The checks for i == n and j < m come before the table is read, which keeps
        // the indexes inside it.
        if (i < n && j < m && x[i] == y[j]) {
            ++i, ++j;
        } else if (j < m && (i == n || L[i][j + 1] >= L[i + 1][j])) {
            saida << "+ " << y[j++] << "\n";
        } else {
            saida << "- " << x[i++] << "\n";
        }
    }
    return saida.str();
}

// Loads a text into a fresh collection of the component and generates its first document
// again from the model it was read into, without the signature it carried.
std::string Regenerar(TZORiNFe& componente, const std::string& xml, bool manterAssinatura = false) {
    // The collection is new, but the configuration is the component's, so a test must set the
    // model and the zone before calling this.
    TNotasFiscais colecao(componente);
    EXPECT_TRUE(colecao.LoadFromString(xml));
    // Callers that compare or search the signature in the regenerated text pass true to keep it in
    // the model.
    if (!manterAssinatura) colecao[0].NFe().signature.Clear();
    return colecao[0].GerarXML();
}

// Hashes with SHA-1 and encodes the result, for comparison with a signature's DigestValue. The 20
// bytes become 28 characters plus the NUL that EVP_EncodeBlock adds, well inside the buffer; n
// leaves the NUL out.
std::string DigestBase64(const std::string& dados) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), digest);
    unsigned char base64[64];
    const int n = EVP_EncodeBlock(base64, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(base64), n);
}

// The base fixture configures an NFC-e, while these tests start from the NF-e model; those that
// read an NFC-e set the model back before loading. googletest builds a new fixture for each test,
// so settings on the component do not carry over, unlike the process-wide zone that the destructor
// resets.
class IdaEVolta : public ColecaoNFCe {
protected:
    IdaEVolta() {
        auto& geral = componente.Configuracoes().Geral();
        geral.RetirarAcentos = false;
        geral.ModeloDF = TpcnModeloDF::moNFe;
    }
    // Generation copies the zone into the process-wide setting; later tests expect the system's.
    ~IdaEVolta() override { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema); }
    // The zone whose offset the writer puts on every date-time.
    void Fuso(std::string_view offset) {
        // This is the component's own zone setting and not the process-wide one; manual mode goes
        // with the fixed offset.
        auto& fuso = componente.Configuracoes().WebServices().TimeZoneConf;
        fuso.SetModo(TTimeZoneModoDeteccao::tzManual);
        fuso.SetTimeZone(offset);
    }
};

TEST_F(IdaEVolta, WhatTheWriterWritesTheReaderReadsBackExactly) {
    Fuso("-03:00");
    const std::string todos = teste::Fixture("nfe-todos-grupos.xml");
    // The fixture itself is not the reference, since its layout may differ from the writer's. The
    // writer's first text is compared with a second one made by reading the first. A group lost in
    // the very first reading would be missing from both texts and go unnoticed, which is why the
    // groups are searched for first.
    const std::string primeira = Regenerar(componente, todos);
    // Every group of the fixture reached the text, so the round trip covers them all.
    for (const char* grupo :
         {"<refNF>",      "<refNFP>",    "<refECF>",      "<retirada>",     "<autXML>",  "<gCred>",      "<DI>",
          "<adi>",        "<rastro>",    "<med>",         "<comb>",         "<CIDE>",    "<encerrante>", "<origComb>",
          "<ICMSST>",     "<IPITrib>",   "<IPINT>",       "<impostoDevol>", "<obsItem>", "<ISSQNtot>",   "<retTrib>",
          "<transporta>", "<retTransp>", "<veicTransp>",  "<reboque>",      "<lacres>",  "<fat>",        "<dup>",
          "<card>",       "<vTroco>",    "<infIntermed>", "<obsFisco",      "<procRef>", "<exporta>",    "<compra>",
          "<cana>",       "<forDia",     "<deduc>",       "<infRespTec>"})
        EXPECT_NE(primeira.find(grupo), std::string::npos) << grupo;
    const std::string segunda = Regenerar(componente, primeira);
    // The canonical comparison comes with a readable list of differences. The plain comparison
    // after it is stricter: it also covers what lies outside infNFe and the exact form of the
    // bytes.
    EXPECT_EQ(InfNFeCanonico(segunda), InfNFeCanonico(primeira))
        << Diferencas(InfNFeCanonico(primeira), InfNFeCanonico(segunda));
    EXPECT_EQ(segunda, primeira);

    // A second fixture supplies further groups, checked in the same two steps: presence first,
    // then the round trip.
    const std::string outros = Regenerar(componente, teste::Fixture("nfe-grupos-complementares.xml"));
    for (const char* grupo :
         {"<refCTe>", "<refNFeSig>", "<avulsa>", "<entrega>", "<NVE>", "<detExport>", "<exportInd>", "<veicProd>",
          "<arma>", "<ICMS10>", "<II>", "<PISQtde>", "<PISST>", "<COFINSST>", "<ICMSUFDest>", "<ISSQN>"})
        EXPECT_NE(outros.find(grupo), std::string::npos) << grupo;
    const std::string outrosDeNovo = Regenerar(componente, outros);
    EXPECT_EQ(InfNFeCanonico(outrosDeNovo), InfNFeCanonico(outros))
        << Diferencas(InfNFeCanonico(outros), InfNFeCanonico(outrosDeNovo));

    // The model must change before the consumer invoice is loaded. cupom is already the writer's
    // output, so regenerating it must give the same text byte for byte.
    componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFCe;
    const std::string cupom = Regenerar(componente, test::NfceDeTeste(5, true));
    EXPECT_EQ(Regenerar(componente, cupom), cupom);
}

// Every value field of an item's taxes set to a distinct amount, so each field the writer
// writes for a variant is one the reader must put back in its place.
// clang-format off
void PreencherImpostos(TImposto& imposto) {
    int k = 1;
    // The amounts are scaled by 10,000: k = 1 gives (100 + 25) * 100 = 12500, which is 1.25, and k
    // = 2 gives 22500, which is 2.25. The counter runs on through ICMS, PIS, COFINS and IPI, so no
    // two fields share an amount and a swapped pair shows up in the comparison.
    const auto proximo = [&k] { return Currency::FromScaled((k++ * 100 + 25) * 100); };  // 1.25, 2.25, ...
    TICMS& icms = imposto.ICMS;
    for (Currency TICMS::*campo :
         {&TICMS::pRedBC, &TICMS::vBC, &TICMS::pICMS, &TICMS::vICMS, &TICMS::pMVAST, &TICMS::pRedBCST,
          &TICMS::vBCST, &TICMS::pICMSST, &TICMS::vICMSST, &TICMS::pBCOp, &TICMS::vBCSTRet, &TICMS::vICMSSTRet,
          &TICMS::pCredSN, &TICMS::vCredICMSSN, &TICMS::vBCSTDest, &TICMS::vICMSSTDest, &TICMS::vICMSDeson,
          &TICMS::vICMSOp, &TICMS::pDif, &TICMS::vICMSDif, &TICMS::vBCFCP, &TICMS::pFCP, &TICMS::vFCP,
          &TICMS::vBCFCPST, &TICMS::pFCPST, &TICMS::vFCPST, &TICMS::vBCFCPSTRet, &TICMS::pFCPSTRet,
          &TICMS::vFCPSTRet, &TICMS::pST, &TICMS::pRedBCEfet, &TICMS::vBCEfet, &TICMS::pICMSEfet,
          &TICMS::vICMSEfet, &TICMS::vICMSSubstituto, &TICMS::vICMSSTDeson, &TICMS::pFCPDif, &TICMS::vFCPDif,
          &TICMS::vFCPEfet, &TICMS::adRemICMS, &TICMS::vICMSMono, &TICMS::qBCMono, &TICMS::adRemICMSReten,
          &TICMS::vICMSMonoReten, &TICMS::qBCMonoReten, &TICMS::pRedAdRem, &TICMS::vICMSMonoOp,
          &TICMS::vICMSMonoDif, &TICMS::adRemICMSRet, &TICMS::vICMSMonoRet, &TICMS::qBCMonoRet})
        icms.*campo = proximo();
    // The fields that are not amounts get one fixed value each. CST and CSOSN are left out here
    // because the caller chooses them for each case.
    icms.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    icms.UFST = "MG";
    icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    icms.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
    icms.motRedAdRem = TmotRedAdRem::motOutros;
    icms.indDeduzDeson = TIndicadorEx::tieSim;
    icms.cBenefRBC = "SP800001";
    for (Currency TPIS::*campo : {&TPIS::vBC, &TPIS::pPIS, &TPIS::vPIS, &TPIS::qBCProd, &TPIS::vAliqProd})
        imposto.PIS.*campo = proximo();
    for (Currency TCOFINS::*campo :
         {&TCOFINS::vBC, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &TCOFINS::qBCProd, &TCOFINS::vAliqProd})
        imposto.COFINS.*campo = proximo();
    TIPI& ipi = imposto.IPI;
    ipi.cEnq = "999";
    for (Currency TIPI::*campo : {&TIPI::vBC, &TIPI::pIPI, &TIPI::vIPI}) ipi.*campo = proximo();
}
// clang-format on

TEST_F(IdaEVolta, EveryTaxVariantTheWriterWritesReadsBackToTheSameText) {
    Fuso("-03:00");
    // Each case loads this text again, so nothing set for one variant remains in the next.
    const std::string base = teste::Fixture("nfe-todos-grupos.xml");
    struct Caso {
        const char* grupo;  // the variant's element, as the writer names it
        TpcnCRT CRT;
        TpcnCSTIcms CST;
        TpcnCSOSNIcms CSOSN;
    };
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    constexpr TpcnCRT normal = TpcnCRT::crtRegimeNormal, simples = TpcnCRT::crtSimplesNacional;
    // Rows of the normal regime vary the CST with an empty CSOSN; rows of crtSimplesNacional keep
    // cst00 and vary the CSOSN. Several codes share one element, such as CST 40, 41 and 50 in
    // ICMS40, so the same group name appears in more than one row.
    const Caso casos[] = {
        {"<ICMS00>", normal, cst00, csosnVazio},       {"<ICMS02>", normal, cst02, csosnVazio},
        {"<ICMS10>", normal, cst10, csosnVazio},       {"<ICMS15>", normal, cst15, csosnVazio},
        {"<ICMS20>", normal, cst20, csosnVazio},       {"<ICMS30>", normal, cst30, csosnVazio},
        {"<ICMS40>", normal, cst40, csosnVazio},       {"<ICMS40>", normal, cst41, csosnVazio},
        {"<ICMS40>", normal, cst50, csosnVazio},       {"<ICMS51>", normal, cst51, csosnVazio},
        {"<ICMS53>", normal, cst53, csosnVazio},       {"<ICMS60>", normal, cst60, csosnVazio},
        {"<ICMS61>", normal, cst61, csosnVazio},       {"<ICMS70>", normal, cst70, csosnVazio},
        {"<ICMS90>", normal, cst90, csosnVazio},       {"<ICMSPart>", normal, cstPart10, csosnVazio},
        {"<ICMSPart>", normal, cstPart90, csosnVazio}, {"<ICMSST>", normal, cstRep41, csosnVazio},
        {"<ICMSST>", normal, cstRep60, csosnVazio},    {"<ICMSSN101>", simples, cst00, csosn101},
        {"<ICMSSN102>", simples, cst00, csosn102},     {"<ICMSSN102>", simples, cst00, csosn103},
        {"<ICMSSN102>", simples, cst00, csosn300},     {"<ICMSSN102>", simples, cst00, csosn400},
        {"<ICMSSN201>", simples, cst00, csosn201},     {"<ICMSSN202>", simples, cst00, csosn202},
        {"<ICMSSN202>", simples, cst00, csosn203},     {"<ICMSSN500>", simples, cst00, csosn500},
        {"<ICMSSN900>", simples, cst00, csosn900},
    };
    // PIS and COFINS by rate, by quantity, not taxed and others; IPI taxed and not taxed.
    const std::tuple<const char*, TpcnCstPis, TpcnCstCofins, TpcnCstIpi> contribuicoes[] = {
        {"<PISAliq>", TpcnCstPis::pis01, TpcnCstCofins::cof01, TpcnCstIpi::ipi50},
        {"<PISQtde>", TpcnCstPis::pis03, TpcnCstCofins::cof03, TpcnCstIpi::ipi53},
        {"<PISNT>", TpcnCstPis::pis06, TpcnCstCofins::cof06, TpcnCstIpi::ipi00},
        {"<PISOutr>", TpcnCstPis::pis99, TpcnCstCofins::cof99, TpcnCstIpi::ipi99},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& caso = casos[i];
        // The contribution variants rotate along the ICMS cases instead of being combined with
        // each of them. Case 6, CST 40, takes 6 % 4 = 2, the PISNT row. There are more cases than
        // rows, so each row is used several times.
        const auto& [grupoPIS, cstPIS, cstCOFINS, cstIPI] = contribuicoes[i % std::size(contribuicoes)];
        TNotasFiscais colecao(componente);
        // An assertion that ends the test, because the lines below use the first document of the
        // collection.
        ASSERT_TRUE(colecao.LoadFromString(base));
        TNFe& nfe = colecao[0].NFe();
        nfe.signature.Clear();
        nfe.Emit.CRT = caso.CRT;
        TImposto& imposto = nfe.Det[0].Imposto;
        // The amounts are filled in whatever the variant, so the writer has values at hand for
        // each field it may choose to write. Fields that the variant leaves out are missing from
        // both texts and do not disturb the comparison.
        PreencherImpostos(imposto);
        imposto.ICMS.CST = caso.CST;
        imposto.ICMS.CSOSN = caso.CSOSN;
        imposto.PIS.CST = cstPIS;
        imposto.COFINS.CST = cstCOFINS;
        imposto.IPI.CST = cstIPI;

        const std::string primeira = colecao[0].GerarXML();
        const std::size_t inicioItem = primeira.find("<det nItem=");
        // Cut at the first closing tag, so a group in a later item of the fixture cannot satisfy
        // the searches below. The ICMS and PIS groups are looked up by name; COFINS and IPI are
        // covered by the round trip.
        const std::string item = primeira.substr(inicioItem, primeira.find("</det>") - inicioItem);
        EXPECT_NE(item.find(caso.grupo), std::string::npos) << caso.grupo << " CST " << CSTICMSToStr(caso.CST) << "\n"
                                                            << item;
        EXPECT_NE(item.find(grupoPIS), std::string::npos) << grupoPIS << "\n" << item;
        const std::string segunda = Regenerar(componente, primeira);
        // Compared as a boolean so that a failure prints the differing pieces and not two whole
        // documents. The list covers infNFe only, so it can be empty when the difference lies
        // outside it.
        EXPECT_TRUE(segunda == primeira) << caso.grupo << " CST " << CSTICMSToStr(caso.CST) << " CSOSN "
                                         << CSOSNIcmsToStr(caso.CSOSN) << "\n"
                                         << Diferencas(InfNFeCanonico(primeira), InfNFeCanonico(segunda));
    }
}

TEST_F(IdaEVolta, ASignedDocumentReadAndRegeneratedReproducesItsDigest) {
    componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFCe;
    notas.LoadFromString(test::NfceDeTeste(3));
    notas[0].Assinar();
    // The signed text and its digest are taken from the signer before anything is regenerated, as
    // the reference for the checks below.
    const std::string assinado = notas[0].XMLAssinado();
    const std::string digest = notas[0].NFe().signature.DigestValue;

    // The signature is kept, so the regenerated text can be compared whole with the signed one and
    // verified afterwards.
    const std::string regenerado = Regenerar(componente, assinado, true);
    // The digest is computed anew from the canonical infNFe, which InfNFeCanonico gives its
    // namespace when the element only inherited it. A single changed byte in the regenerated
    // element would give another value.
    EXPECT_EQ(DigestBase64(InfNFeCanonico(regenerado)), digest);
    EXPECT_EQ(regenerado, assinado);
    // The regenerated text is loaded into another collection, so the verification works on what
    // was read back and not on the objects that made the signature.
    TNotasFiscais outra(componente);
    outra.LoadFromString(regenerado);
    EXPECT_TRUE(outra[0].VerificarAssinatura()) << outra[0].ErroValidacao();
}

TEST_F(IdaEVolta, EscapedTextsOfTheSupplementaryGroupAndSignatureStayEscaped) {
    componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFCe;
    // The signature values are placeholders that carry escaped characters; this test does not
    // verify the signature, it only follows the texts through reader and writer.
    const std::string supl =
        "<infNFeSupl><qrCode>https://q.exemplo/qrcode?p=" + std::string(test::kChaveNfceTeste) + "|2|2|1|A&amp;B&lt;C" +
        std::string(60, 'x') +
        "</qrCode><urlChave>https://q.exemplo/c?a=1&amp;b=2</urlChave></infNFeSupl>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
        std::string(test::kChaveNfceTeste) +
        "\"><DigestValue>A&amp;A</DigestValue></Reference></SignedInfo><SignatureValue>B&lt;B"
        "</SignatureValue><KeyInfo><X509Data><X509Certificate>CCCC</X509Certificate></X509Data>"
        "</KeyInfo></Signature>";
    // Both groups go right after infNFe, as its siblings.
    const std::string guardado = ReplaceAll(test::NfceDeTeste(1), "</infNFe>", "</infNFe>" + supl);
    const std::string regenerado = Regenerar(componente, guardado, true);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
        xmlReadMemory(regenerado.data(), static_cast<int>(regenerado.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    // Parsing catches an escape that was lost, since a bare "<" or "&" in these places breaks the
    // document. The searches below catch the opposite: a text escaped twice, such as "&amp;amp;",
    // still parses but no longer matches.
    EXPECT_NE(documento, nullptr) << regenerado;
    for (const char* escapado : {"<urlChave>https://q.exemplo/c?a=1&amp;b=2</urlChave>", "|2|2|1|A&amp;B&lt;C",
                                 "<DigestValue>A&amp;A</DigestValue>", "<SignatureValue>B&lt;B</SignatureValue>"})
        EXPECT_NE(regenerado.find(escapado), std::string::npos) << escapado;
}

// Layout choices that differ between the sample's issuer and this writer; the authority
// checks only the digest of what was sent, so neither form is wrong. Applied to both
// canonical texts before they are compared.
struct TEscolha {
    // nome only says what the choice is; the replacement uses the pattern and its substitute.
    const char* nome;
    std::regex padrao;
    const char* substituto;
};

const std::vector<TEscolha>& EscolhasDeFormato() {
    // Built on the first call and then reused, so the expressions are compiled once. The order of
    // the entries matters because each works on the result of the one before. The patterns match
    // on form, so a numeric text in any element is trimmed, on both sides of the comparison alike.
    static const std::vector<TEscolha> escolhas = {
        {"decimal places within the layout's range (unit values 0-10, rates 2-4)",
         std::regex(R"(>(-?[0-9]+)\.([0-9]*?)0+<)"), ">$1.$2<"},
        {"a number left with a bare point", std::regex(R"(>(-?[0-9]+)\.<)"), ">$1<"},
        {"optional fields and retention groups of zero value left out",
         std::regex(
             R"(<(vTotTrib|vFCPUFDest|vICMSUFDest|vICMSUFRemet|vBCSTRet|pST|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet)>0</\1>)"),
         ""},
        {"an empty bar code written as SEM GTIN from layout 4.00", std::regex(R"(<(cEAN|cEANTrib)></\1>)"),
         "<$1>SEM GTIN</$1>"},
    };
    return escolhas;
}

std::string ComEscolhasAplicadas(std::string canonico) {
    // In list order, "<pST>0.0000</pST>" first loses its zeros and becomes "0.", then loses the
    // point, and only then matches the zero-value pattern that removes it. A value such as 10.5000
    // stops at 10.5 and stays.
    for (int passo = 0; passo < 2; ++passo)
        for (const auto& escolha : EscolhasDeFormato())
            canonico = std::regex_replace(canonico, escolha.padrao, escolha.substituto);
    return canonico;
}

TEST_F(IdaEVolta, TheRealDocumentsAreReadAndRegeneratedUpToNamedFormattingChoices) {
    PULAR_SEM_AMOSTRAS();
    struct Amostra {
        std::string texto;
        const char* nome;
        TpcnModeloDF modelo;
        const char* fuso;  // the zone the issuer wrote in
        // Differences of data, each with its reason, made on the original before comparing.
        std::vector<std::pair<std::string, std::string>> correcoes;
    };
    const Amostra amostras[] = {
        {teste::AmostraNFCe(),
         "NFC-e",
         TpcnModeloDF::moNFCe,
         "-04:00",
         {// The key was anonymised with a wrong check digit; the writer computes the right one.
          {"001654399001654399\"", "001654399001654398\""},
          {"<cDV>9</cDV>", "<cDV>8</cDV>"},
          // In the test environment the first item of an NFC-e carries the fixed description.
          {"<xProd>(153 - C2075) -CILINDRO MESTRE DUPLO UN</xProd>",
           "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"}}},
        {teste::AmostraNFeProcessada(), "nfeProc", TpcnModeloDF::moNFe, "-03:00", {}},
    };
    for (const auto& amostra : amostras) {
        // The model and the zone belong to the sample and must be set before the document is read
        // and written; with another offset its date-times would differ from the original.
        componente.Configuracoes().Geral().ModeloDF = amostra.modelo;
        Fuso(amostra.fuso);
        const std::string& original = amostra.texto;
        const std::string regenerado = Regenerar(componente, original);
        // true drops the indentation between elements, on this side and on the regenerated one, so
        // that line breaks in a sample do not count as differences.
        std::string esperado = InfNFeCanonico(original, true);
        for (const auto& [de, para] : amostra.correcoes) {
            // Each correction must still find its text, so one that no longer applies fails the
            // test instead of passing unnoticed. The corrections are made before the format
            // choices and must therefore be written as they stand in the canonical original.
            EXPECT_NE(esperado.find(de), std::string::npos) << amostra.nome << ": " << de;
            esperado = ReplaceAll(esperado, de, para);
        }
        esperado = ComEscolhasAplicadas(esperado);
        // The regenerated text gets the same format choices but no corrections, since those bring
        // the original to the data the writer produces.
        const std::string obtido = ComEscolhasAplicadas(InfNFeCanonico(regenerado, true));
        EXPECT_EQ(obtido, esperado) << amostra.nome << "\n" << Diferencas(esperado, obtido);
    }
}

}  // namespace
}  // namespace zori
