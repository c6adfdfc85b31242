// The business-rule pre-check: each rule broken by the smallest change to a document that
// breaks none, the tolerances, the framing of the messages and the collection's check.
#include "collection/RegrasNegocio.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "component/utilitarios/ChaveAcesso.h"
#include "platform/StrUtils.h"
#include "tests/collection/ColecaoFixture.h"

namespace zori {
namespace {

// Stands in for the current time: Contexto passes it as the moment of the check, so the ages and
// delays in the tables are exact and do not depend on the clock.
const TDateTime kInicio = TDateTime::Encode(2024, 5, 6, 10, 0, 0);
// Dates count in days, so a minute is 1/1440 of one and AddDays(-6 * kMinuto) goes back six
// minutes.
constexpr double kMinuto = 1.0 / (24 * 60);

// A GTIN-13 of a Brazilian prefix, the same with a wrong check digit, and one whose check
// digit holds but whose prefix GS1 never allotted.
constexpr const char* kGTIN = "7891000315507";
// With the weights 1 and 3 in turn, the first twelve digits 789100031550 add up to 73, so the
// check digit has to be 7 and an 8 fails.
constexpr const char* kGTINInvalido = "7891000315508";
constexpr const char* kGTINSemPrefixo = "1400000000007";

// The access key the fields of the model make.
void Rechavear(TNFe& nfe) {
    // The key is made of the state, emission date, CNPJ, series, number, emission type, cNF and
    // model. After a change to one of these the Id has to be made again, or the rules that compare
    // the key with the fields fire too. The Id is the letters NFe and the key.
    nfe.infNFe.ID =
        "NFe" + dfeutil::GerarChaveAcesso(nfe.Ide.cUF, nfe.Ide.dEmi, nfe.Emit.CNPJCPF, nfe.Ide.serie, nfe.Ide.nNF,
                                          StrToIntDef(TpEmisToStr(nfe.Ide.tpEmis), 0), nfe.Ide.cNF, nfe.Ide.modelo);
}

// A consumer invoice of layout 4.00 from São Paulo that breaks no rule: one item of 10.00
// with ICMS 00 at 18%, paid in cash, issued a minute before the check.
TNFe NFCeCorreta() {
    TNFe nfe;
    nfe.infNFe.Versao = 4.0;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    // Must differ from nNF and must not be a plain sequence such as 12345678: rule 897 refuses
    // both.
    ide.cNF = 87654321;
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 1234;
    // One minute lies inside the limits of both time rules: 703 refuses an emission six minutes
    // ahead of the check and 704 one six minutes behind it.
    ide.dEmi = kInicio.AddDays(-kMinuto);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    // The first two digits repeat cUF 35 and the last is a check digit: 3304557 breaks rule 271,
    // and 3550309 breaks rule 270.
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    nfe.Emit.CNPJCPF = "12345678000195";
    nfe.Emit.IE = "110042490114";
    nfe.Emit.EnderEmit.cMun = 3550308;
    nfe.Emit.EnderEmit.UF = "SP";
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

    TDetCollectionItem& item = nfe.Det.New();
    TProd& prod = item.Prod;
    prod.nItem = 1;
    prod.cProd = "1";
    // Both fields say that there is no GTIN. Under layout 4.00 a blank one breaks rule 889, and a
    // real code in just one of the two breaks 885 or 886.
    prod.cEAN = prod.cEANTrib = "SEM GTIN";
    prod.NCM = "30049099";
    prod.CFOP = "5102";
    prod.uCom = prod.uTrib = "UN";
    // Quantity times unit price has to give vProd in both units: 1 x 10.00 = 10.00. Rules 629 and
    // 630 check the two products.
    prod.qCom = prod.qTrib = Currency(1);
    prod.vUnCom = prod.vUnTrib = 10.0;
    prod.vProd = Currency(10);
    TICMS& icms = item.Imposto.ICMS;
    icms.CST = TpcnCSTIcms::cst00;
    icms.vBC = Currency(10);
    icms.pICMS = Currency(18);
    // FromScaled counts ten-thousandths, so 18000 is 1.80, which is 18% of the base of 10.00.
    icms.vICMS = Currency::FromScaled(18000);

    TICMSTot& total = nfe.Total.ICMSTot;
    total.vBC = Currency(10);
    total.vICMS = Currency::FromScaled(18000);
    total.vProd = Currency(10);
    total.vNF = Currency(10);
    // Has to equal vNF: less breaks rule 865 and more, without change, breaks 866.
    nfe.pag.New().vPag = Currency(10);
    Rechavear(nfe);
    return nfe;
}

// The same sale as an NF-e, to a company of the same state.
TNFe NFeCorreta() {
    // Starts from the consumer invoice and changes what the other model asks for, so both share
    // the item, the totals and the payment. The model is part of the key, hence the second
    // Rechavear.
    TNFe nfe = NFCeCorreta();
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = TpcnTipoImpressao::tiRetrato;
    nfe.Dest.CNPJCPF = "11222333000181";
    nfe.Dest.xNome = "Cliente";
    nfe.Dest.EnderDest.xLgr = "Rua B";
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.UF = "SP";
    Rechavear(nfe);
    return nfe;
}

// Positional: state code, environment, emission type and moment of the check. The first three have
// to agree with the document; the tables set one of them wrong to draw 226, 252, 571 and 713.
TContextoRegras Contexto() { return {35, TpcnTipoAmbiente::taHomologacao, TpcnTipoEmissao::teNormal, kInicio}; }

// The codes of the messages, in order, after checking the header.
std::vector<int> Codigos(const std::string& erros, int nNF = 1234) {
    // Turns the report into a list of numbers that a table can compare. An empty report means no
    // rule was broken and gives an empty list; any other must open with the header for nNF and end
    // with a line break.
    std::vector<int> codigos;
    if (erros.empty()) return codigos;
    const std::string cabecalho = "Erro(s) nas Regras de negócios da nota: " + std::to_string(nNF) + "\r\n";
    EXPECT_EQ(erros.rfind(cabecalho, 0), 0u) << erros;
    EXPECT_TRUE(erros.ends_with("\r\n"));
    // Splitting at the line feed leaves a carriage return at the end of each line, which does not
    // matter as only the first three characters are read. A line that does not start with a number
    // gives -1, a code no table expects.
    for (const std::string& linha : Split(erros.substr(cabecalho.size()), '\n'))
        if (!linha.empty()) codigos.push_back(StrToIntDef(linha.substr(0, 3), -1));
    return codigos;
}

using TAlteracao = std::function<void(TNFe&, TContextoRegras&)>;
using N = TNFe&;
using C = TContextoRegras&;

// One row of a table. A document that breaks no rule gets one small change, and the codes must
// match exactly and in order, so a rule that fires unexpectedly fails the row as much as one that
// stays silent.
struct TCaso {
    std::vector<int> esperados;  // the rule that breaks first, then any it breaks too
    bool NFCe;                   // on the consumer invoice, else on the NF-e
    TAlteracao alterar;          // the key is made again after it unless it set one itself
};

std::vector<int> Verificar(const TCaso& caso) {
    TNFe nfe = caso.NFCe ? NFCeCorreta() : NFeCorreta();
    TContextoRegras contexto = Contexto();
    const std::string chave = nfe.infNFe.ID;
    caso.alterar(nfe, contexto);
    // A row that changes a keyed field, such as cNF, gets a fresh key, so only its own rule fires.
    // A row that has set the Id keeps it: the one for 502 makes the key with number 1235 and then
    // puts 1234 back, and a new key here would undo the mismatch.
    if (nfe.infNFe.ID == chave) Rechavear(nfe);
    return Codigos(ValidarRegrasdeNegocios(nfe, contexto));
}

constexpr bool NFCe = true, NFe = false;

TEST(RegrasNegocio, TheCorrectDocumentsBreakNoRule) {
    for (const TNFe& nfe : {NFCeCorreta(), NFeCorreta()}) {
        EXPECT_EQ(ValidarRegrasdeNegocios(nfe, Contexto()), "");
        EXPECT_TRUE(ValidarConcatChave(nfe));
    }
}

// The row for 253 turns the last digit of the key from 0 to 1, or from another digit to 0, so the
// key is sure to differ and Verificar leaves it alone. Rows with two codes show one fault seen by
// two rules: an issuer's municipality in state 33 raises 226 as well as 273.
TEST(RegrasNegocio, EachRuleOfTheWholeDocument) {
    using enum TpcnTipoEmissao;
    // clang-format off
    const TCaso casos[] = {
        {{701}, NFCe, [](N n, C) { n.infNFe.Versao = 3.0; }},
        {{502}, NFCe, [](N n, C) { n.Ide.nNF = 1235; Rechavear(n); n.Ide.nNF = 1234; }},
        {{897}, NFCe, [](N n, C) { n.Ide.cNF = 12345678; }},
        {{897}, NFCe, [](N n, C) { n.Ide.cNF = 1234; }},  // the document's own number
        {{226}, NFCe, [](N, C c) { c.UFCodigo = 41; }},
        {{703}, NFCe, [](N n, C) { n.Ide.dEmi = kInicio.AddDays(6 * kMinuto); }},
        {{228}, NFe, [](N n, C) { n.Ide.dEmi = kInicio.AddDays(-31); }},
        {{253}, NFCe, [](N n, C) { n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0'; }},
        {{270}, NFCe, [](N n, C) { n.Ide.cMunFG = 3550309; }},
        {{271}, NFCe, [](N n, C) { n.Ide.cMunFG = 3304557; }},
        {{570}, NFe, [](N n, C) { n.Ide.tpEmis = teSCAN; }},
        {{571}, NFe, [](N, C c) { c.FormaEmissao = teSCAN; }},
        {{713}, NFe, [](N, C c) { c.FormaEmissao = teSVCAN; }},
        {{252}, NFCe, [](N, C c) { c.Ambiente = TpcnTipoAmbiente::taProducao; }},
        {{370}, NFe, [](N n, C) {
             n.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
             n.Ide.tpEmis = teContingencia;
             // Rule 557 asks for a justification in contingency; without contingency the same text
             // is itself a fault, rule 556. dhCont is left unset, which draws no date rule.
             n.Ide.xJust = "SEM CONEXAO";
         }},
        {{556}, NFCe, [](N n, C) { n.Ide.xJust = "SEM CONEXAO"; }},
        {{557}, NFe, [](N n, C) { n.Ide.tpEmis = teFSDA; }},
        {{558}, NFe, [](N n, C) {
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEM CONEXAO";
             // The contingency starts a day after the check here, and forty days before it in the
             // next row; the justification is there so that only the date is at fault.
             n.Ide.dhCont = kInicio.AddDays(1);
         }},
        {{569}, NFe, [](N n, C) {
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEM CONEXAO";
             n.Ide.dhCont = kInicio.AddDays(-40);
         }},
        {{253, 207}, NFCe, [](N n, C) { n.Emit.CNPJCPF = "12345678000199"; }},  // the key holds it too
        {{272}, NFCe, [](N n, C) { n.Emit.EnderEmit.cMun = 3550309; }},
        {{226, 273}, NFCe, [](N n, C) { n.Emit.EnderEmit.cMun = 3304557; }},
        {{229, 209}, NFCe, [](N n, C) { n.Emit.IE.clear(); }},
        {{209}, NFCe, [](N n, C) { n.Emit.IE = "110042490115"; }},
        {{208}, NFe, [](N n, C) { n.Dest.CNPJCPF = "11222333000182"; }},
        {{513, 277}, NFCe, [](N n, C) { n.Retirada.UF = "EX", n.Retirada.cMun = 3550308; }},
        {{276}, NFCe, [](N n, C) { n.Retirada.UF = "SP", n.Retirada.xMun = "X", n.Retirada.cMun = 3550309; }},
        {{277}, NFCe, [](N n, C) { n.Retirada.UF = "RJ", n.Retirada.cMun = 3550308; }},
        {{515, 279}, NFCe, [](N n, C) { n.Entrega.UF = "EX", n.Entrega.cMun = 3550308; }},
        {{278}, NFCe, [](N n, C) { n.Entrega.UF = "SP", n.Entrega.xMun = "X", n.Entrega.cMun = 3550309; }},
        {{279}, NFCe, [](N n, C) { n.Entrega.UF = "RJ", n.Entrega.cMun = 3550308; }},
        {{542}, NFe, [](N n, C) { n.Transp.Transporta.CNPJCPF = "11.222.333/0001-82"; }},
        {{543}, NFe, [](N n, C) { n.Transp.Transporta.CNPJCPF = "12345678900"; }},
        {{559, 544}, NFe, [](N n, C) { n.Transp.Transporta.IE = "110042490114"; }},
        {{544}, NFe, [](N n, C) { n.Transp.Transporta.IE = "110042490115", n.Transp.Transporta.UF = "SP"; }},
        {{325}, NFCe, [](N n, C) { n.autXML.New().CNPJCPF = "12345678900"; }},
        {{323}, NFCe, [](N n, C) { n.autXML.New().CNPJCPF = "11222333000182"; }},
    };
    // clang-format on
    for (const TCaso& caso : casos) EXPECT_EQ(Verificar(caso), caso.esperados) << caso.esperados[0];
}

TEST(RegrasNegocio, EachRuleOfTheConsumerInvoice) {
    using enum TpcnTipoEmissao;
    using enum TpcnPresencaComprador;
    // Supplies what home delivery asks for, a carrier with CNPJ and name and a buyer's street, so
    // that a row can take away one part and draw just its rule: the street for 787, the name for
    // 786.
    const auto entregaADomicilio = [](N n) {
        n.Ide.indPres = pcEntregaDomicilio;
        n.Transp.Transporta.CNPJCPF = "11222333000181";
        n.Transp.Transporta.xNome = "Entregas";
        n.Dest.EnderDest.xLgr = "Rua B";
    };
    // The rows for 782 and 783 set the emission type in the document and in the context, because a
    // type set on one side alone is a mismatch with codes of its own, such as 570 and 571.
    // Clearing the payments gives two codes: the group is missing (769) and a sum of 0 falls short
    // of 10.00 (865).
    const TCaso casos[] = {
        {{704}, NFCe, [](N n, C) { n.Ide.dEmi = kInicio.AddDays(-6 * kMinuto); }},
        {{705}, NFCe, [](N n, C) { n.Ide.dSaiEnt = n.Ide.dEmi; }},
        {{706}, NFCe, [](N n, C) { n.Ide.tpNF = TpcnTipoNFe::tnEntrada; }},
        {{707}, NFCe, [](N n, C) { n.Ide.idDest = TpcnDestinoOperacao::doInterestadual; }},
        {{709}, NFCe, [](N n, C) { n.Ide.tpImp = TpcnTipoImpressao::tiRetrato; }},
        {{712}, NFCe, [](N n, C) { n.Ide.tpEmis = teOffLine, n.Ide.xJust = "SEM CONEXAO"; }},
        {{782}, NFCe, [](N n, C c) { n.Ide.tpEmis = c.FormaEmissao = teSCAN; }},
        {{783}, NFCe, [](N n, C c) { n.Ide.tpEmis = c.FormaEmissao = teSVCAN; }},
        {{715}, NFCe, [](N n, C) { n.Ide.finNFe = TpcnFinalidadeNFe::fnAjuste; }},
        {{716}, NFCe, [](N n, C) { n.Ide.indFinal = TpcnConsumidorFinal::cfNao; }},
        {{717}, NFCe, [](N n, C) { n.Ide.indPres = pcInternet; }},
        // Only a state in the list refuses home delivery, and the list holds no real state.
        {{271, 273, 209, 785}, NFCe, [&](N n, C) { entregaADomicilio(n), n.Emit.EnderEmit.UF = "XX"; }},
        {{708}, NFCe, [](N n, C) { n.Ide.NFref.New().refNFe = "35240512345678000195550010000011111000011111"; }},
        {{718}, NFCe, [](N n, C) { n.Emit.IEST = "123"; }},
        {{787}, NFCe, [&](N n, C) { entregaADomicilio(n), n.Dest.EnderDest.xLgr = " "; }},
        {{789}, NFCe, [](N n, C) { n.Dest.indIEDest = TpcnindIEDest::inIsento; }},
        {{729}, NFCe, [](N n, C) { n.Dest.IE = "110042490114"; }},
        {{730}, NFCe, [](N n, C) { n.Dest.ISUF = "123456789"; }},
        {{753}, NFCe, [](N n, C) { n.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente; }},
        {{754}, NFCe, [](N n, C) { n.Transp.Transporta.xMun = "São Paulo"; }},
        {{786}, NFCe, [&](N n, C) { entregaADomicilio(n), n.Transp.Transporta.xNome.clear(); }},
        {{755}, NFCe, [](N n, C) { n.Transp.retTransp.CFOP = "5353"; }},
        {{756}, NFCe, [](N n, C) { n.Transp.veicTransp.RNTC = "123"; }},
        {{757}, NFCe, [](N n, C) { n.Transp.Reboque.New(); }},
        {{758}, NFCe, [](N n, C) { n.Transp.vagao = "V1"; }},
        {{759}, NFCe, [](N n, C) { n.Transp.balsa = "B1"; }},
        {{760}, NFCe, [](N n, C) { n.Cobr.Dup.New(); }},
        {{769, 865}, NFCe, [](N n, C) { n.pag.Clear(); }},
        {{762}, NFCe, [](N n, C) { n.compra.xCont = "C1"; }},
        {{763}, NFCe, [](N n, C) { n.cana.deduc.New(); }},
    };
    // Prints the last code and not the first, since the home-delivery row names its own rule, 785,
    // after three that the state XX causes.
    for (const TCaso& caso : casos) EXPECT_EQ(Verificar(caso), caso.esperados) << caso.esperados.back();
}

// Departure dates count from the check: one 31 days ahead breaks 504, while one 31 days back
// breaks 505 and, being earlier than the emission, 506 too.
TEST(RegrasNegocio, EachRuleOfTheElectronicInvoice) {
    using enum TpcnFinalidadeNFe;
    using enum TpcnDestinoOperacao;
    // clang-format off
    const TCaso casos[] = {
        {{504}, NFe, [](N n, C) { n.Ide.dSaiEnt = kInicio.AddDays(31); }},
        {{505, 506}, NFe, [](N n, C) { n.Ide.dSaiEnt = kInicio.AddDays(-31); }},
        {{506}, NFe, [](N n, C) { n.Ide.dSaiEnt = n.Ide.dEmi.AddDays(-kMinuto); }},
        {{710}, NFe, [](N n, C) { n.Ide.tpImp = TpcnTipoImpressao::tiMsgEletronica; }},
        {{711}, NFe, [](N n, C) { n.Ide.tpEmis = TpcnTipoEmissao::teOffLine, n.Ide.xJust = "SEM CONEXAO"; }},
        {{254}, NFe, [](N n, C) { n.Ide.finNFe = fnComplementar; }},
        {{255}, NFe, [](N n, C) {
             n.Ide.finNFe = fnComplementar;
             n.Ide.NFref.New().refNFe = "1";
             n.Ide.NFref.New().refNFe = "2";
         }},
        // The rural producer's document is compared even when the paper invoice's is empty.
        {{269}, NFe, [](N n, C) {
             n.Ide.finNFe = fnComplementar;
             n.Ide.NFref.New().RefNFP.CNPJCPF = "12345678909";
         }},
        {{678}, NFe, [](N n, C) {
             n.Ide.finNFe = fnComplementar;
             // The reference names the issuer's own CNPJ, so rule 269 stays quiet and only its
             // state, 41 against 35, is wrong.
             TRefNF& ref = n.Ide.NFref.New().RefNF;
             ref.CNPJ = n.Emit.CNPJCPF, ref.nNF = 1, ref.cUF = 41;
         }},
        {{321}, NFe, [](N n, C) {
             n.Ide.finNFe = fnDevolucao;
             // A return may not carry an ordinary payment (rule 871), so the payment type changes
             // too and only the missing reference is left to report.
             n.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento;
         }},
        {{794}, NFe, [](N n, C) { n.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; }},
        {{237}, NFe, [](N n, C) { n.Dest.CNPJCPF = "123.456.789-00"; }},
        {{721}, NFe, [](N n, C) { n.Ide.idDest = doInterestadual, n.Dest.CNPJCPF = " "; }},
        {{723}, NFe, [](N n, C) { n.Dest.idEstrangeiro = "P123", n.Ide.indFinal = TpcnConsumidorFinal::cfNao; }},
        {{724}, NFe, [](N n, C) { n.Dest.xNome = " "; }},
        {{726}, NFe, [](N n, C) { n.Dest.EnderDest.xLgr.clear(); }},
        {{509}, NFe, [](N n, C) { n.Dest.EnderDest.UF = "EX"; }},
        {{727}, NFe, [](N n, C) { n.Ide.idDest = doExterior; }},
        {{771}, NFe, [](N n, C) {
             n.Ide.idDest = doInterestadual;
             n.Dest.EnderDest.UF = "EX", n.Dest.EnderDest.cMun = 9999999;
         }},
        {{773}, NFe, [](N n, C) {
             n.Dest.EnderDest.UF = "RJ", n.Dest.EnderDest.cMun = 3304557;
             n.Ide.indPres = TpcnPresencaComprador::pcTeleatendimento;
         }},
        {{790}, NFe, [](N n, C) {
             n.Ide.idDest = doExterior, n.Dest.indIEDest = TpcnindIEDest::inIsento;
             n.Dest.EnderDest.UF = "EX", n.Dest.EnderDest.cMun = 9999999;
         }},
        {{768}, NFe, [](N n, C) { n.infNFe.Versao = 3.1; }},
        {{769}, NFe, [](N n, C) { n.pag.Clear(); }},
        {{864}, NFe, [](N n, C) { n.Ide.indPres = TpcnPresencaComprador::pcPresencialForaEstabelecimento; }},
        {{868}, NFe, [](N n, C) {
             n.Ide.idDest = doInterestadual;
             n.Dest.EnderDest.UF = "RJ", n.Dest.EnderDest.cMun = 3304557;
             n.Transp.Reboque.New();
         }},
        {{895}, NFe, [](N n, C) {
             TFat& fat = n.Cobr.Fat;
             // The net value is 10 - 20 = -10 and so adds up; only the discount above the original
             // value is wrong. In the row after it, 10 without a discount cannot leave 9, which is
             // rule 896.
             fat.vOrig = Currency(10), fat.vDesc = Currency(20), fat.vLiq = Currency(-10);
         }},
        {{896}, NFe, [](N n, C) { n.Cobr.Fat.vOrig = Currency(10), n.Cobr.Fat.vLiq = Currency(9); }},
        {{857, 857}, NFe, [](N n, C) {
             for (int i = 0; i < 2; ++i) n.Cobr.Dup.New().dVenc = n.Ide.dEmi.DateOnly();
         }},
        {{894, 867}, NFe, [](N n, C) {
             TDupCollectionItem& parcela = n.Cobr.Dup.New();
             parcela.nDup = "001", parcela.dVenc = n.Ide.dEmi.DateOnly().AddDays(-1);
         }},
        {{867}, NFe, [](N n, C) {
             // The third date, 10 days, lies before the second, 30: due dates must not go
             // backwards in list order.
             for (const int dias : {30, 30, 10}) {  // the same date twice passes
                 TDupCollectionItem& parcela = n.Cobr.Dup.New();
                 parcela.nDup = "1", parcela.dVenc = n.Ide.dEmi.DateOnly().AddDays(dias);
             }
         }},
        {{872}, NFe, [](N n, C) {
             n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = Currency(10);
             TDupCollectionItem& parcela = n.Cobr.Dup.New();
             parcela.nDup = "001", parcela.dVenc = n.Ide.dEmi.DateOnly(), parcela.vDup = Currency(9);
         }},
    };
    // clang-format on
    for (const TCaso& caso : casos) EXPECT_EQ(Verificar(caso), caso.esperados) << caso.esperados[0];
}

TEST(RegrasNegocio, EachRuleOfAnItem) {
    using enum TpcnCSTIcms;
    // The return type has to be written out: without it the lambda would return a copy and the
    // changes would be lost.
    const auto comb = [](N n) -> TComb& { return n.Det[0].Prod.comb; };
    // A fuel item in which pGLP alone makes 100%. The rows spoil one part each: the value vPart
    // for 856, the unit for 854, and one more point in pGNn for 855.
    const auto glp = [comb](N n) {
        comb(n).cProdANP = 210203001;
        comb(n).pGLP = Currency(100);
        comb(n).vPart = Currency(1);
        n.Det[0].Prod.uTrib = "kg";  // compared in upper case
    };
    // clang-format off
    const TCaso casos[] = {
        {{777}, NFCe, [](N n, C) { n.Det[0].Prod.NCM = "300490"; }},
        {{383}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn201; }},
        {{766}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.CST = cst30; }},
        {{725}, NFCe, [](N n, C) { n.Det[0].Prod.CFOP = "6102"; }},
        {{774, 531, 532, 564, 610}, NFCe,
         [](N n, C) { n.Det[0].Prod.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe; }},
        {{736}, NFCe, [](N n, C) { n.Det[0].Prod.veicProd.chassi = "9BWZZZ377VT004251"; }},
        {{737}, NFCe, [](N n, C) { n.Det[0].Prod.med.New(); }},
        {{738}, NFCe, [](N n, C) { n.Det[0].Prod.arma.New(); }},
        {{348}, NFCe, [](N n, C) { n.Det[0].Prod.nRECOPI = "1"; }},
        {{766, 740}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.CST = cst51; }},
        {{741}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.CST = cstPart90; }},
        {{742}, NFCe, [](N n, C) { n.Det[0].Imposto.IPI.cEnq = "999"; }},
        {{743}, NFCe, [](N n, C) { n.Det[0].Imposto.II.vBc = Currency(1); }},
        {{746}, NFCe, [](N n, C) { n.Det[0].Imposto.PISST.vPIS = Currency(1); }},
        {{749}, NFCe, [](N n, C) { n.Det[0].Imposto.COFINSST.qBCProd = Currency(1); }},
        {{856}, NFe, [glp, comb](N n, C) { glp(n), comb(n).vPart = Currency(); }},
        {{629}, NFCe, [](N n, C) { n.Det[0].Prod.vUnCom = 10.02; }},
        {{630}, NFCe, [](N n, C) { n.Det[0].Prod.qTrib = Currency::FromScaled(10020); }},
        {{528}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.vICMS = n.Total.ICMSTot.vICMS = Currency::FromScaled(18200); }},
        {{625}, NFCe, [](N n, C) { n.Det[0].Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa; }},
        {{530}, NFCe, [](N n, C) { n.Det[0].Imposto.ISSQN.cMunFG = 3550308; }},
        {{287}, NFCe, [](N n, C) { n.Det[0].Imposto.ISSQN.cMunFG = 3550309, n.Emit.IM = "1"; }},
        // A GTIN whose check digit fails has no valid prefix either.
        {{611, 882}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = kGTINInvalido, n.Det[0].Prod.cEANTrib = kGTIN; }},
        {{882}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = kGTINSemPrefixo, n.Det[0].Prod.cEANTrib = kGTIN; }},
        {{885}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = kGTIN; }},
        {{612, 884}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = kGTIN, n.Det[0].Prod.cEANTrib = kGTINInvalido; }},
        {{884}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = kGTIN, n.Det[0].Prod.cEANTrib = kGTINSemPrefixo; }},
        {{886}, NFCe, [](N n, C) { n.Det[0].Prod.cEANTrib = kGTIN; }},
        {{889}, NFCe, [](N n, C) { n.Det[0].Prod.cEAN = " "; }},
        {{879}, NFCe, [](N n, C) { n.Det[0].Prod.indEscala = TpcnIndEscala::ieNaoRelevante; }},
        {{489}, NFCe, [](N n, C) { n.Det[0].Prod.CNPJFab = "11222333000182"; }},
        {{854}, NFCe, [glp](N n, C) { glp(n), n.Det[0].Prod.uTrib = "UN"; }},
        {{877}, NFCe, [](N n, C) {
             TRastroCollectionItem& lote = n.Det[0].Prod.rastro.New();
             lote.dFab = n.Ide.dEmi.AddDays(1), lote.dVal = n.Ide.dEmi.AddDays(400);
         }},
        {{870}, NFCe, [](N n, C) {
             TRastroCollectionItem& lote = n.Det[0].Prod.rastro.New();
             lote.dFab = n.Ide.dEmi.AddDays(-10), lote.dVal = n.Ide.dEmi.AddDays(-20);
         }},
        {{873}, NFe, [](N n, C) { n.Det[0].Prod.med.New().cProdANVISA = "1234567890123"; }},
        {{461}, NFCe, [comb](N n, C) { comb(n).pGNi = Currency(1); }},
        {{855}, NFCe, [glp, comb](N n, C) { glp(n), comb(n).pGNn = Currency(1); }},
    };
    // clang-format on
    for (const TCaso& caso : casos) EXPECT_EQ(Verificar(caso), caso.esperados) << caso.esperados[0];
}

// Changing one total gives its own code and not 610 as well, so vNF is not judged by the other
// totals as stated. For 610 the payment follows vNF to 10.01, which keeps 866 away. For 869, 11
// paid against 10 leaves change of 1, not 2.
TEST(RegrasNegocio, EachTotalAgainstTheSumOfItsItemsAndEachPaymentRule) {
    const auto total = [](N n) -> TICMSTot& { return n.Total.ICMSTot; };
    // clang-format off
    const TCaso casos[] = {
        {{772}, NFe, [](N n, C) {
             n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
             n.Entrega.UF = "SP";
         }},
        {{531}, NFCe, [total](N n, C) { total(n).vBC = Currency(11); }},
        {{532}, NFCe, [total](N n, C) { total(n).vICMS = Currency(2); }},
        {{795}, NFCe, [total](N n, C) { total(n).vICMSDeson = Currency(1); }},
        {{533}, NFCe, [total](N n, C) { total(n).vBCST = Currency(1); }},
        {{534}, NFCe, [total](N n, C) { total(n).vST = Currency(1); }},
        {{564}, NFCe, [total](N n, C) { total(n).vProd = Currency::FromScaled(100100); }},
        {{535}, NFCe, [total](N n, C) { total(n).vFrete = Currency(1); }},
        {{536}, NFCe, [total](N n, C) { total(n).vSeg = Currency(1); }},
        {{537}, NFCe, [total](N n, C) { total(n).vDesc = Currency(1); }},
        {{601}, NFCe, [total](N n, C) { total(n).vII = Currency(1); }},
        {{538}, NFCe, [total](N n, C) { total(n).vIPI = Currency(1); }},
        {{602}, NFCe, [total](N n, C) { total(n).vPIS = Currency(1); }},
        {{603}, NFCe, [total](N n, C) { total(n).vCOFINS = Currency(1); }},
        {{604}, NFCe, [total](N n, C) { total(n).vOutro = Currency(1); }},
        {{608}, NFCe, [](N n, C) { n.Total.ISSQNtot.vPIS = Currency(1); }},
        {{609}, NFCe, [](N n, C) { n.Total.ISSQNtot.vCOFINS = Currency(1); }},
        {{861}, NFCe, [total](N n, C) { total(n).vFCP = Currency(1); }},
        {{862}, NFe, [total](N n, C) { total(n).vFCPST = Currency(1); }},
        {{859}, NFe, [total](N n, C) { total(n).vFCPSTRet = Currency(1); }},
        {{863}, NFe, [total](N n, C) { total(n).vIPIDevol = Currency(1); }},
        {{610}, NFCe, [total](N n, C) { total(n).vNF = n.pag[0].vPag = Currency::FromScaled(100100); }},
        {{685}, NFCe, [total](N n, C) { total(n).vTotTrib = Currency(1); }},
        {{767}, NFCe, [](N n, C) { n.infNFe.Versao = 3.1, n.pag[0].vPag = Currency(9); }},
        {{899}, NFCe, [](N n, C) { n.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento; }},
        {{865}, NFCe, [](N n, C) { n.pag[0].vPag = Currency(9); }},
        {{866}, NFCe, [](N n, C) { n.pag[0].vPag = Currency(11); }},
        {{869}, NFe, [](N n, C) { n.pag[0].vPag = Currency(11), n.pag.vTroco = Currency(2); }},
        {{871, 871}, NFe, [](N n, C) {
             // Rule 871 speaks once for each payment, so two payments give it twice. The reference
             // is there to keep 321 quiet.
             n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
             n.Ide.NFref.New().refNFe = "35240512345678000195550010000011111000011111";
             n.pag.New().vPag = Currency(1);
         }},
    };
    // clang-format on
    for (const TCaso& caso : casos) EXPECT_EQ(Verificar(caso), caso.esperados) << caso.esperados[0];
}

// ---- Edges --------------------------------------------------------------------------------------

TEST(RegrasNegocio, MessagesComeInTableOrderEachOnItsLineAndItemsCarryTheirNumber) {
    TNFe nfe = NFCeCorreta();
    // Not the item's position, which is 1: the message must print the number the item holds.
    nfe.Det[0].Prod.nItem = 7;
    nfe.Det[0].Prod.NCM = "3004";
    // Changed after the item, yet its message comes first: the order is that of the rules. None of
    // the changed fields is in the key, so it is not made again.
    nfe.Ide.tpNF = TpcnTipoNFe::tnEntrada;
    EXPECT_EQ(ValidarRegrasdeNegocios(nfe, Contexto()),
              "Erro(s) nas Regras de negócios da nota: 1234\r\n"
              "706-Rejeição: NFC-e para operação de entrada\r\n"
              "777-Rejeição: Obrigatória a informação do NCM completo [nItem: 7]\r\n");
}

TEST(RegrasNegocio, TolerancesOfTheProductAndDocumentTotals) {
    struct Caso {
        std::int64_t diferenca;  // in ten-thousandths
        std::vector<int> esperados;
    };
    // 90 is 0.009 and passes; 100 is 0.01 and fails, in both directions.
    for (const Caso& caso : {Caso{90, {}}, Caso{100, {564}}, Caso{-90, {}}, Caso{-100, {564}}}) {
        TNFe nfe = NFCeCorreta();
        nfe.Total.ICMSTot.vProd += Currency::FromScaled(caso.diferenca);
        EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(nfe, Contexto())), caso.esperados) << caso.diferenca;
    }
    for (const Caso& caso : {Caso{90, {}}, Caso{100, {610}}}) {
        TNFe nfe = NFCeCorreta();
        nfe.Total.ICMSTot.vNF += Currency::FromScaled(caso.diferenca);
        nfe.pag[0].vPag = nfe.Total.ICMSTot.vNF;
        EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(nfe, Contexto())), caso.esperados) << caso.diferenca;
    }
    // A total that left out the exempted ICMS passes, and an import's total is not checked.
    TNFe desonerada = NFCeCorreta();
    desonerada.Det[0].Imposto.ICMS.vICMSDeson = desonerada.Total.ICMSTot.vICMSDeson = Currency(1);
    EXPECT_EQ(ValidarRegrasdeNegocios(desonerada, Contexto()), "");
    TNFe importacao = NFeCorreta();
    importacao.Det[0].Prod.CFOP = "3102";
    importacao.Total.ICMSTot.vNF = importacao.pag[0].vPag = Currency(50);
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(importacao, Contexto())), std::vector<int>{});
}

TEST(RegrasNegocio, RulesThatDependOnTheEmissionTypeTheStateOrTheLayoutVersion) {
    // Eleven minutes before the reception, six before the check: late, unless offline.
    TNFe atrasada = NFCeCorreta();
    atrasada.Ide.dEmi = kInicio.AddDays(-6 * kMinuto);
    Rechavear(atrasada);
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(atrasada, Contexto())), std::vector<int>{704});
    atrasada.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    atrasada.Ide.xJust = "SEM CONEXAO COM A SEFAZ";
    // The emission type is part of the key. Offline the late emission is accepted, so 704 gives
    // way to 712.
    Rechavear(atrasada);
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(atrasada, Contexto())), std::vector<int>{712});  // in SP only

    // A 3.10 consumer invoice is judged by the exact payment sum, not by the 4.00 rules.
    TNFe antiga = NFCeCorreta();
    antiga.infNFe.Versao = 3.1;
    antiga.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento;
    antiga.pag[0].vPag = Currency(11);
    antiga.Det[0].Prod.cEAN.clear();  // no GTIN rule before 4.00
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(antiga, Contexto())), std::vector<int>{767});
    antiga.infNFe.Versao = 4.0;
    // The same document with only the version changed now gives the item's rule and then two
    // payment rules. The parentheses keep the macro from taking the commas in the braces as
    // argument separators.
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(antiga, Contexto())), (std::vector<int>{889, 899, 866}));
}

TEST(RegrasNegocio, TheConsumerInvoicesCFOPIsSearchedAsText) {
    // 510 passes as part of a listed code and 5.405 passes with its dot. An empty code is refused,
    // although an empty text would be found in any other, so it needs a test of its own.
    for (const auto& [cfop, falha] : std::initializer_list<std::pair<const char*, bool>>{
             {"5102", false}, {"5.405", false}, {"510", false}, {"6102", true}, {"", true}}) {
        TNFe nfe = NFCeCorreta();
        nfe.Det[0].Prod.CFOP = cfop;
        EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(nfe, Contexto())), falha ? std::vector<int>{725} : std::vector<int>{})
            << cfop;
    }
}

TEST(RegrasNegocio, ServicesAndItemsOutsideTheTotalStayOutOfTheGoodsSums) {
    TNFe nfe = NFeCorreta();
    TDetCollectionItem& servico = nfe.Det.New();
    servico.Prod.nItem = 2;
    servico.Prod.NCM = "00";  // a service: no NCM rule, its PIS and COFINS go to the service totals
    servico.Prod.cEAN = servico.Prod.cEANTrib = "SEM GTIN";
    servico.Prod.CFOP = "5933";
    servico.Prod.vProd = Currency(5);
    servico.Prod.qCom = servico.Prod.qTrib = Currency(1);
    servico.Prod.vUnCom = servico.Prod.vUnTrib = 5.0;
    servico.Imposto.PIS.vPIS = Currency(1);
    servico.Imposto.COFINS.vCOFINS = Currency(2);
    nfe.Total.ISSQNtot.vPIS = Currency(1);
    nfe.Total.ISSQNtot.vCOFINS = Currency(2);
    nfe.Total.ISSQNtot.vServ = Currency(5);
    // Goods 10 and service 5 make 15. ICMSTot.vProd stays at 10, as the service is counted in
    // ISSQNtot.vServ.
    nfe.Total.ICMSTot.vNF = nfe.pag[0].vPag = Currency(15);
    EXPECT_EQ(ValidarRegrasdeNegocios(nfe, Contexto()), "");

    nfe.Det[0].Prod.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe;  // an NF-e may; only the sums move
    // On the consumer invoice this also breaks 774. Without the first item the sums for goods fall
    // to zero, and vNF is compared with the service's 5 alone.
    EXPECT_EQ(Codigos(ValidarRegrasdeNegocios(nfe, Contexto())), (std::vector<int>{531, 532, 564, 610}));
}

// ---- The document and the collection -------------------------------------------------------------

using RegrasDaColecao = teste::ColecaoNFCe;

TEST_F(RegrasDaColecao, TheDocumentKeepsItsMessagesAndTheCollectionListsEachTextOnce) {
    // The references returned here are used after more documents are added, so they have to stay
    // valid while the collection grows.
    const auto adicionar = [this](const TNFe& modelo) -> NotaFiscal& {
        NotaFiscal& nota = notas.Add();
        nota.NFe().Assign(modelo);
        return nota;
    };
    // Issued now, so only the changes below break a rule.
    TNFe correta = NFCeCorreta();
    // These calls take no context, so the check cannot be given kInicio; a document dated 2024
    // would be late by rule 704.
    correta.Ide.dEmi = TDateTime::Now();
    Rechavear(correta);
    TNFe semNCM = correta;
    semNCM.Det[0].Prod.NCM.clear();
    TNFe outroNumero = semNCM;
    // The number is in the key, so the key is made again, and it is in the header of the messages,
    // which makes this text differ from that of semNCM.
    outroNumero.Ide.nNF = 99;
    Rechavear(outroNumero);

    NotaFiscal& boa = adicionar(correta);
    EXPECT_TRUE(boa.ValidarRegrasdeNegocios()) << boa.ErroRegrasdeNegocios();
    EXPECT_TRUE(boa.ValidarConcatChave());
    std::string erros = "anterior";
    EXPECT_TRUE(notas.ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");

    NotaFiscal& ruim = adicionar(semNCM);
    adicionar(semNCM);
    adicionar(outroNumero);
    EXPECT_FALSE(notas.ValidarRegrasdeNegocios(erros));
    // The documents at 1 and 2 have the same text and it is listed once; the one at 3 differs by
    // its number. Each text already ends in a line break and gets another, which leaves a blank
    // line between them. The collection's call has filled in the documents' own messages, so they
    // are read without validating each one first.
    EXPECT_EQ(erros, ruim.ErroRegrasdeNegocios() + "\r\n" + notas[3].ErroRegrasdeNegocios() + "\r\n");
    EXPECT_EQ(Codigos(notas[3].ErroRegrasdeNegocios(), 99), std::vector<int>{777});

    // A document put right passes again and its messages are gone.
    ruim.NFe().Det[0].Prod.NCM = "30049099";
    EXPECT_TRUE(ruim.ValidarRegrasdeNegocios());
    EXPECT_EQ(ruim.ErroRegrasdeNegocios(), "");
}

}  // namespace
}  // namespace zori
