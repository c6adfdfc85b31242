// The frame of an item's tax group (imposto), the IPI and the import tax (II).
#include "model/ConversaoImpostos.h"
#include "model/NFeW.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

constexpr std::string_view cDescCST = "Código da situação tributária ";
constexpr std::string_view cDescVIPI = "Valor do Imposto sobre Produtos Industrializados";

// A service item: its municipal tax decides, and from above 3.00 a service-list item alone
// makes it one.
bool ItemDeServico(const TISSQN& issqn, double versao) {
    return issqn.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio || (versao > 3.0 && !issqn.cListServ.empty());
}

// These four codes take the IPITrib group with its amounts. Any other code takes IPINT, which
// holds the CST alone.
bool IPITributado(TpcnCstIpi CST) {
    return CST == TpcnCstIpi::ipi00 || CST == TpcnCstIpi::ipi49 || CST == TpcnCstIpi::ipi50 || CST == TpcnCstIpi::ipi99;
}

}  // namespace

// The call order is the element order inside imposto. A service item gets ISSQN in place of ICMS
// and II, while the PIS and COFINS groups are tried for both kinds of item.
void TNFeW::GerarDetImposto(std::size_t i) {
    const TImposto& imposto = FNFe.Det[i].Imposto;
    Gerador.wGrupo("imposto", "M01");
    Gerador.wCampo(T::tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib, "Valor Aproximado Total de Tributos");
    if (ItemDeServico(imposto.ISSQN, FNFe.infNFe.Versao)) {
        // Below 3.0 a service item carries no IPI, even when its IPI values are filled.
        if (Desde(3.0)) GerarDetImpostoIPI(i);
        GerarDetImpostoISSQN(i);
    } else {
        GerarDetImpostoICMS(i);
        GerarDetImpostoIPI(i);
        GerarDetImpostoII(i);
    }
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    // The sharing percentage alone decides here: with pICMSInterPart at zero, the other values of
    // ICMSUFDest are not looked at.
    if (imposto.ICMSUFDest.pICMSInterPart > 0) GerarDetImpostoICMSUFDest(i);
    Gerador.wGrupo("/imposto");
}

void TNFeW::GerarDetImpostoIPI(std::size_t i) {
    if (FNFe.Ide.modelo != 55) return;
    // The reference is not const because the default for cEnq is stored in the document itself,
    // where it remains after generation.
    TIPI& ipi = FNFe.Det[i].Imposto.IPI;
    const bool tributado = IPITributado(ipi.CST);
    if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado) return;
    // An IPI with ipi00, no cEnq and zero amounts counts as not informed. This test must come
    // before the default below, because once cEnq is "999" it could no longer hold. With cEnq
    // "301" and zero amounts the group is written.
    if (ipi.cEnq.empty() && ipi.CST == TpcnCstIpi::ipi00 && ipi.vBC == 0 && ipi.qUnid == 0 && ipi.vUnid == 0 &&
        ipi.pIPI == 0 && ipi.vIPI == 0)
        return;

    if (ipi.cEnq.empty()) ipi.cEnq = "999";
    Gerador.wGrupo("IPI", "O01");
    if (Abaixo(4.0))
        Gerador.wCampo(T::tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                       "Classe de enquadramento do IPI para Cigarros e Bebidas");
    Gerador.wCampo(T::tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                   "CNPJ do produtor da mercadoria, quando diferente do emitente");
    Gerador.wCampo(T::tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    Gerador.wCampo(T::tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    Gerador.wCampo(T::tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

    if (tributado) {
        // A filled unit value or quantity selects the unit form. With vBC 100, pIPI 5, qUnid 2 and
        // vUnid 1.50, both sums are positive: an alert is raised, qUnid and vUnid are written, and
        // vBC and pIPI are left out. With all four at zero the rate form is written.
        const bool porUnidade = ipi.vUnid + ipi.qUnid > 0;
        if (ipi.pIPI + ipi.vBC > 0 && porUnidade)
            AlertaCampo("O07", "IPITrib", "IPI Tributável",
                        "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        Gerador.wGrupo("IPITrib", "O07");
        Gerador.wCampo(T::tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), cDescCST);
        if (porUnidade) {
            Gerador.wCampo(T::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                           "Quantidade total na unidade padrão para tributação (somente para os produtos "
                           "tributados por unidade)");
            Gerador.wCampo(T::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        } else {
            Gerador.wCampo(T::tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
            Gerador.wCampo(FormatoValor4ou2, "O13", "pIPI", 1, MaxTaxa(), 1, ipi.pIPI, "Alíquota do IPI");
        }
        Gerador.wCampo(T::tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, cDescVIPI);
        Gerador.wGrupo("/IPITrib");
    } else {
        Gerador.wGrupo("IPINT", "O08");
        Gerador.wCampo(T::tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), cDescCST);
        Gerador.wGrupo("/IPINT");
    }
    Gerador.wGrupo("/IPI");
}

void TNFeW::GerarDetImpostoII(std::size_t i) {
    const TDetCollectionItem& item = FNFe.Det[i];
    const TII& ii = item.Imposto.II;
    // A CFOP starting with 3 forces the group, so an item with CFOP 3102 gets II with four zero
    // values. For another CFOP, one positive value is enough. The empty test comes first because
    // front() needs at least one character.
    const bool importacao = !item.Prod.CFOP.empty() && item.Prod.CFOP.front() == '3';
    if (ii.vBc <= 0 && ii.vDespAdu <= 0 && ii.vII <= 0 && ii.vIOF <= 0 && !importacao) return;
    Gerador.wGrupo("II", "P01");
    Gerador.wCampo(T::tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
    Gerador.wCampo(T::tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    Gerador.wCampo(T::tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    Gerador.wCampo(T::tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    Gerador.wGrupo("/II");
}

}  // namespace zori
