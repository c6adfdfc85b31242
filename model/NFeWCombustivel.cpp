// The fuel group (comb) of an item: product code, LPG blend, CIDE, pump meter, origins and
// the fuel ICMS groups of the old layout.
#include "model/ConversaoProduto.h"
#include "model/NFeW.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// The one product code for which GerarDetProdComb writes the blend shares and vPart.
constexpr int cProdutoGLP = 210203001;
constexpr std::string_view cDescUFCons = "Sigla da UF de consumo";

// The old layout carries its own fuel ICMS groups only when they hold something.
bool TemICMSCombustivelAntigo(const TComb& comb) {
    // One positive amount in any of the three groups is enough. The consumption state does not
    // count: a model with only ICMSCons.UFcons filled gives false.
    return comb.ICMS.vBCICMS > 0 || comb.ICMS.vICMS > 0 || comb.ICMS.vBCICMSST > 0 || comb.ICMS.vICMSST > 0 ||
           comb.ICMSInter.vBCICMSSTDest > 0 || comb.ICMSInter.vICMSSTDest > 0 || comb.ICMSCons.vBCICMSSTCons > 0 ||
           comb.ICMSCons.vICMSSTCons > 0;
}

}  // namespace

void TNFeW::GerarDetProdComb(std::size_t i) {
    const TComb& comb = FNFe.Det[i].Prod.comb;
    // A product code of zero or less marks an item without fuel data, and the whole group is left
    // out. `i` is the zero-based position in Det and must be valid.
    if (comb.cProdANP <= 0) return;
    const bool desde400 = Desde(4.0);
    Gerador.wGrupo("comb", "L01");
    Gerador.wCampo(T::tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
    // pMixGN belongs to layouts before 4.00 and descANP to those from 4.00 on, so a document never
    // carries both.
    if (!desde400) Gerador.wCampo(T::tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
    if (desde400) {
        Gerador.wCampo(T::tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP, "Descrição do produto conforme ANP");
        if (comb.cProdANP == cProdutoGLP) {
            // A share of exactly 100 is written with two decimals, any other with four.
            const auto percentual = [this](std::string_view ID, std::string_view TAG, Currency valor,
                                           std::string_view descricao) {
                // The field allows seven characters: "33.3333" fits with four decimals, but
                // "100.0000" would need eight, so 100 goes out as "100.00".
                const bool cem = valor == Currency(100);
                Gerador.wCampo(cem ? T::tcDe2 : T::tcDe4, ID, TAG, 1, 7, cem ? 0 : 1, valor, descricao);
            };
            percentual("LA03a", "pGLP", comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
            percentual("LA03b", "pGNn", comb.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            percentual("LA03c", "pGNi", comb.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            Gerador.wCampo(T::tcDe2, "LA03d", "vPart", 1, 15, 1, comb.vPart, "Valor de partida");
        }
    }
    // A CODIF made only of blanks counts as absent. For qTemp below only zero does, so a negative
    // quantity would be written.
    if (!Trim(comb.CODIF).empty())
        Gerador.wCampo(T::tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF, "Código de autorização / registro do CODIF");
    if (comb.qTemp != 0)
        Gerador.wCampo(T::tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                       "Quantidade de combustível faturada à temperatura ambiente.");

    // Two shapes of the rest of the group. Below 2.00 with some fuel ICMS amount, the old tax
    // groups are written and the consumption state sits inside ICMSCons. Otherwise, which includes
    // an old layout with no such amount, UFCons stands directly in comb and the meter, biodiesel
    // and origin data may follow. The calls in each branch are in output order.
    if (Abaixo(2.0) && TemICMSCombustivelAntigo(comb)) {
        GerarDetProdCombCIDE(i);
        GerarDetProdCombICMS(i);
        GerarDetProdCombICMSInter(i);
        GerarDetProdCombICMSCons(i);
    } else {
        Gerador.wCampo(T::tcStr, "L120", "UFCons", 2, 2, 1, comb.UFcons, cDescUFCons);
        // The state is written first and checked afterwards, so an invalid one stays in the XML
        // and the alert makes the run report failure.
        if (!FUtilitarios.ValidarUF(comb.UFcons)) AlertaCampo("L120", "UFcons", cDescUFCons);
        GerarDetProdCombCIDE(i);
        // The nozzle number decides whether there is a meter group: readings with nBico 0 are not
        // written.
        if (comb.encerrante.nBico > 0) GerarDetProdCombencerrante(i);
        Gerador.wCampo(T::tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio, "Percentual do índice de mistura do Biodiesel");
        if (comb.origComb.Count() > 0) GerarDetProdCombencerranteorigComb(i);
    }
    Gerador.wGrupo("/comb");
}

void TNFeW::GerarDetProdCombCIDE(std::size_t i) {
    const TCIDE& cide = FNFe.Det[i].Prod.comb.CIDE;
    // Any one positive value opens the group, and then all three fields are passed as required: a
    // vCIDE of 12.50 alone still brings qBCProd and vAliqProd with it.
    if (!(cide.qBCProd > 0 || cide.vAliqProd > 0 || cide.vCIDE > 0)) return;
    Gerador.wGrupo("CIDE", "L105");
    Gerador.wCampo(T::tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
    Gerador.wCampo(T::tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
    Gerador.wCampo(T::tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
    Gerador.wGrupo("/CIDE");
}

// Has no condition of its own and relies on the caller's nBico test. Only nBomba is passed as
// optional; the other four fields are required.
void TNFeW::GerarDetProdCombencerrante(std::size_t i) {
    const Tencerrante& encerrante = FNFe.Det[i].Prod.comb.encerrante;
    Gerador.wGrupo("encerrante", "LA11");
    Gerador.wCampo(T::tcInt, "LA12", "nBico", 1, 3, 1, encerrante.nBico, "Número de identificação do bico");
    Gerador.wCampo(T::tcInt, "LA13", "nBomba", 1, 3, 0, encerrante.nBomba, "Número de identificação da bomba");
    Gerador.wCampo(T::tcInt, "LA14", "nTanque", 1, 3, 1, encerrante.nTanque, "Número de identificação do tanque");
    Gerador.wCampo(T::tcDe3, "LA15", "vEncIni", 1, 15, 1, encerrante.vEncIni,
                   "Valor do Encerrante no início do abastecimento");
    Gerador.wCampo(T::tcDe3, "LA16", "vEncFin", 1, 15, 1, encerrante.vEncFin,
                   "Valor do Encerrante no final do abastecimento");
    Gerador.wGrupo("/encerrante");
}

// Despite the name, the origComb groups are not nested in encerrante: they are written after it,
// directly inside comb, one per origin in list order.
void TNFeW::GerarDetProdCombencerranteorigComb(std::size_t i) {
    const TorigCombCollection& lista = FNFe.Det[i].Prod.comb.origComb;
    for (const TorigCombCollectionItem& origem : lista) {
        Gerador.wGrupo("origComb", "LA18");
        Gerador.wCampo(T::tcStr, "LA19", "indImport", 1, 1, 1, indImportToStr(origem.indImport),
                       "indicador de importação");
        Gerador.wCampo(T::tcInt, "LA20", "cUFOrig", 2, 2, 1, origem.cUFOrig, "Código IBGE da UF");
        Gerador.wCampo(T::tcDe4, "LA21", "pOrig", 1, 7, 1, origem.pOrig, "Percentual originário para a UF");
        Gerador.wGrupo("/origComb");
    }
    // The limit is checked after the loop and cuts nothing: with 31 origins all 31 are written and
    // a single alert is recorded.
    AlertaOcorrencias("LA18", "origComb", "Numero do item", lista.Count(), 30);
}

// Unlike its two sibling groups, this one has no condition. It is written whenever the old branch
// is taken, even if only the destination or consumption amounts are filled: with just vICMSSTDest
// at 5.00, ICMSComb comes first with four zero values, then ICMSInter.
void TNFeW::GerarDetProdCombICMS(std::size_t i) {
    const TICMSComb& icms = FNFe.Det[i].Prod.comb.ICMS;
    Gerador.wGrupo("ICMSComb", "L109");
    Gerador.wCampo(T::tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
    Gerador.wCampo(T::tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
    Gerador.wCampo(T::tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
    Gerador.wCampo(T::tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
    Gerador.wGrupo("/ICMSComb");
}

void TNFeW::GerarDetProdCombICMSInter(std::size_t i) {
    const TICMSInter& inter = FNFe.Det[i].Prod.comb.ICMSInter;
    // Repeats part of the test in TemICMSCombustivelAntigo because that one may have passed on
    // another group's amounts.
    if (!(inter.vBCICMSSTDest > 0 || inter.vICMSSTDest > 0)) return;
    Gerador.wGrupo("ICMSInter", "L114");
    Gerador.wCampo(T::tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
    Gerador.wCampo(T::tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
                   "Valor do ICMS Substituição Tributaria da UF de Destino");
    Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarDetProdCombICMSCons(std::size_t i) {
    const TICMSCons& cons = FNFe.Det[i].Prod.comb.ICMSCons;
    // Here a state alone does open the group, with both amounts at zero, but only after an amount
    // in some group has led the caller into the old branch.
    if (!(cons.vBCICMSSTCons > 0 || cons.vICMSSTCons > 0 || !Trim(cons.UFcons).empty())) return;
    Gerador.wGrupo("ICMSCons", "L117");
    Gerador.wCampo(T::tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
                   "Valor do ICMS ST da UF de consumo");
    Gerador.wCampo(T::tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
                   "Valor do ICMS Substituição Tributaria da UF de Consumo");
    Gerador.wCampo(T::tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, cDescUFCons);
    // Amounts without a state also open the group, so the state needs its check here. In this
    // branch comb has no UFCons of its own and the caller checks none.
    if (!FUtilitarios.ValidarUF(cons.UFcons)) AlertaCampo("L120", "UFcons", cDescUFCons);
    Gerador.wGrupo("/ICMSCons");
}

}  // namespace zori
