// The small item groups: municipal service tax (ISSQN), ICMS shared with the destination
// state (ICMSUFDest), returned goods (impostoDevol) and the item observations (obsItem).
#include "model/ConversaoImpostos.h"
#include "model/NFeW.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

constexpr std::string_view cDescMunicipioFG = "Código do Município FG";
constexpr std::string_view cDescListServ = "Lista Prestação de Serviços";

// The service-list item as a number: from 3.10 the code is written "14.01", so its first two
// characters and its fourth and fifth make the number (1401).
int NumeroListaServico(std::string_view cListServ, bool desde310) {
    // Before 3.10 the code has no point, so the whole text is converted. Text that isn't a number
    // gives 0.
    if (!desde310) return StrToIntDef(cListServ, 0);
    // Taking the first two characters is valid even for an empty or one-character code, because
    // the start position 0 is never past the end.
    std::string numero(cListServ.substr(0, 2));
    // Position 3 skips the point: "14.01" gives "14" + "01" = 1401 and "07.02" gives 702. The size
    // test matters because substr throws when its start lies beyond the end of the text, as it
    // would for "14".
    if (cListServ.size() > 3) numero += cListServ.substr(3, 2);
    return StrToIntDef(numero, 0);
}

}  // namespace

// Writes the ISSQN group of item i, with a field set that depends on the layout version. The
// municipality and service-list checks raise alerts beside the written fields and don't stop the
// group.
void TNFeW::GerarDetImpostoISSQN(std::size_t i) {
    const TISSQN& issqn = FNFe.Det[i].Imposto.ISSQN;
    // One filled field of these five is enough to write the group. Deductions, discounts or a
    // withheld amount on their own don't open it.
    if (issqn.vBC <= 0 && issqn.vAliq <= 0 && issqn.vISSQN <= 0 && issqn.cMunFG <= 0 && issqn.cListServ.empty()) return;
    const bool desde310 = Desde(3.1);
    Gerador.wGrupo("ISSQN", "U01");
    Gerador.wCampo(T::tcDe2, "U02", "vBC", 1, 15, 1, issqn.vBC, "Valor da Base de Cálculo do ISSQN");
    Gerador.wCampo(FormatoValor4ou2, "U03", "vAliq", 1, MaxTaxa(), 1, issqn.vAliq, "Alíquota");
    Gerador.wCampo(T::tcDe2, "U04", "vISSQN", 1, 15, 1, issqn.vISSQN,
                   "Valor do Imposto sobre Serviço de Qualquer Natureza");
    Gerador.wCampo(T::tcInt, "U05", "cMunFG", 7, 7, 1, issqn.cMunFG, cDescMunicipioFG);
    // The field has already been written by this point, so an unknown municipality code appears in
    // the output together with the alert.
    if (!FUtilitarios.ValidarMunicipio(issqn.cMunFG)) AlertaCampo("U05", "cMunFG", cDescMunicipioFG);
    // The width follows the two ways of writing the code: exactly 5 characters with the point
    // ("14.01") from 3.10, and 3 or 4 digits ("702", "1401") before that.
    Gerador.wCampo(T::tcStr, "U06", "cListServ", desde310 ? 5 : 3, desde310 ? 5 : 4, 1, issqn.cListServ, cDescListServ);
    // This check runs just when the option is on and a code is present. The same desde310 flag
    // must drive both the width above and the conversion here, or "14.01" would be read as a plain
    // number.
    if (Opcoes.ValidarListaServicos && !issqn.cListServ.empty() &&
        !FUtilitarios.ValidarCListServ(NumeroListaServico(issqn.cListServ, desde310)))
        AlertaCampo("U06", "cListServ", cDescListServ);
    // Id U07 serves two fields: cSitTrib from 2.0 up to but not including 3.0, and vDeducao from
    // 3.10. The version ranges don't overlap, so one document can't carry both.
    if (Desde(2.0) && Abaixo(3.0))
        Gerador.wCampo(T::tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(issqn.cSitTrib),
                       "Código de Tributação do ISSQN");
    // The amounts and codes added in 3.10 are passed with 0 before the value, while indISS and
    // indIncentivo are passed with 1 because those two indicators must be present.
    if (desde310) {
        Gerador.wCampo(T::tcDe2, "U07", "vDeducao", 1, 15, 0, issqn.vDeducao, "Valor da Dedução");
        Gerador.wCampo(T::tcDe2, "U08", "vOutro", 1, 15, 0, issqn.vOutro, "Valor Outras Deduções");
        Gerador.wCampo(T::tcDe2, "U09", "vDescIncond", 1, 15, 0, issqn.vDescIncond, "Valor Desconto Incondicionado");
        Gerador.wCampo(T::tcDe2, "U10", "vDescCond", 1, 15, 0, issqn.vDescCond, "Valor Desconto Condicionado");
        Gerador.wCampo(T::tcDe2, "U12", "vISSRet", 1, 15, 0, issqn.vISSRet, "Valor Retenção ISS");
        Gerador.wCampo(T::tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(issqn.indISS),
                       "Indicador da Exigibilidade do ISS");
        Gerador.wCampo(T::tcStr, "U14", "cServico", 1, 20, 0, issqn.cServico, "Código do Serviço");
        Gerador.wCampo(T::tcInt, "U15", "cMun", 1, 7, 0, issqn.cMun, "Código IBGE do município");
        Gerador.wCampo(T::tcInt, "U16", "cPais", 1, 4, 0, issqn.cPais, "Código do País");
        Gerador.wCampo(T::tcStr, "U17", "nProcesso", 1, 30, 0, issqn.nProcesso, "Número do Processo");
        Gerador.wCampo(T::tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(issqn.indIncentivo),
                       "Indicador de Incentivo Fiscal");
    }
    Gerador.wGrupo("/ISSQN");
}

// There is no emptiness test here, so a call writes the group even when the values are zero. The
// caller has to decide whether the item needs it.
void TNFeW::GerarDetImpostoICMSUFDest(std::size_t i) {
    const TICMSUFDest& dest = FNFe.Det[i].Imposto.ICMSUFDest;
    constexpr std::string_view descBC = "Valor da BC do ICMS na UF do destinatário";
    Gerador.wGrupo("ICMSUFDest", "NA01");
    Gerador.wCampo(T::tcDe2, "NA03", "vBCUFDest", 1, 15, 1, dest.vBCUFDest, descBC);
    // The poverty-fund base exists from 4.0 and shares its description with vBCUFDest, so in
    // messages the two differ by id and tag, not by text.
    if (Desde(4.0)) Gerador.wCampo(T::tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, dest.vBCFCPUFDest, descBC);
    Gerador.wCampo(FormatoValor4ou2, "NA05", "pFCPUFDest", 1, MaxTaxa(), 1, dest.pFCPUFDest,
                   "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    Gerador.wCampo(FormatoValor4ou2, "NA07", "pICMSUFDest", 1, MaxTaxa(), 1, dest.pICMSUFDest,
                   "Alíquota interna da UF do destinatário");
    // Unlike the other three rates of this group, this one has a fixed two-decimal format and
    // width and does not follow FormatoValor4ou2 and MaxTaxa().
    Gerador.wCampo(T::tcDe2, "NA09", "pICMSInter", 1, 5, 1, dest.pICMSInter,
                   "Alíquota interestadual das UF envolvidas");
    Gerador.wCampo(FormatoValor4ou2, "NA11", "pICMSInterPart", 1, MaxTaxa(), 1, dest.pICMSInterPart,
                   "Percentual provisório de partilha entre os Estados");
    Gerador.wCampo(T::tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, dest.vFCPUFDest,
                   "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    Gerador.wCampo(T::tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, dest.vICMSUFDest,
                   "Valor do ICMS de partilha para a UF do destinatário");
    Gerador.wCampo(T::tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, dest.vICMSUFRemet,
                   "Valor do ICMS de partilha para a UF do remetente");
    Gerador.wGrupo("/ICMSUFDest");
}

// Writes the returned percentage and, in a nested IPI group, the returned tax. Like ICMSUFDest it
// has no test of its own, so the caller chooses the items. The inner group must be closed before
// the outer one.
void TNFeW::GerarDetDevol(std::size_t i) {
    const TDetCollectionItem& item = FNFe.Det[i];
    Gerador.wGrupo("impostoDevol", "U50");
    Gerador.wCampo(T::tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida");
    Gerador.wGrupo("IPI", "U60");
    Gerador.wCampo(T::tcDe2, "U61", "vIPIDevol", 1, 15, 1, item.vIPIDevol, "Valor do IPI Devolvido");
    Gerador.wGrupo("/IPI");
    Gerador.wGrupo("/impostoDevol");
}

void TNFeW::GerarDetObsItem(std::size_t i) {
    const TDetCollectionItem& item = FNFe.Det[i];
    // The texts decide: an observation with a field name but no text is left out, and this test
    // keeps an empty obsItem from being written when both texts are missing.
    if (item.obsCont.xTexto.empty() && item.obsFisco.xTexto.empty()) return;
    Gerador.wGrupo("obsItem", "VA01");
    // The field name is passed twice because GerarObservacao takes the value for the attribute and
    // the value to be checked separately. Here they are the same.
    if (!item.obsCont.xTexto.empty())
        GerarObservacao({"obsCont", "VA02", "VA03", "VA04"}, item.obsCont.xCampo, item.obsCont.xCampo,
                        item.obsCont.xTexto);
    if (!item.obsFisco.xTexto.empty())
        GerarObservacao({"obsFisco", "VA05", "VA06", "VA07"}, item.obsFisco.xCampo, item.obsFisco.xCampo,
                        item.obsFisco.xTexto);
    Gerador.wGrupo("/obsItem");
}

}  // namespace zori
