// The closing groups: additional information with its observations and processes, export,
// purchase, sugar-cane supply and the technical-responsible party with its CSRT hash.
#include "model/ConversaoReferencia.h"
#include "model/EscaparXML.h"
#include "model/NFeW.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// Text made up of blanks counts as empty, so a field holding just spaces doesn't open a group.
bool Vazio(std::string_view texto) { return Trim(texto).empty(); }

constexpr std::string_view cDescUFEmbarque = "Sigla da UF onde ocorrerá o embarque dos produtos";
constexpr std::string_view cDescLocalEmbarque = "Local onde ocorrerá o embarque dos produtos";

}  // namespace

// Writes one observation for both the item groups and the additional information: the field name
// becomes an attribute and the text a child field. The ids come from the caller, so alerts point
// at the right group.
void TNFeW::GerarObservacao(const nfew::TIdsObservacao& ids, std::string_view atributo, std::string_view xCampo,
                            std::string_view xTexto) {
    constexpr std::string_view descricao = "Identificação do Campo";
    const std::string tag(ids.tag);
    // The name is placed between the quotes of the opening tag as part of the group name, so it
    // has to be escaped here first. The closing call uses the bare tag, without the attribute.
    Gerador.wGrupo(tag + " xCampo=\"" + auxiliar::EscaparTextoXML(atributo) + "\"", ids.idGrupo);
    const std::string campo = Trim(xCampo);
    // An attribute doesn't go through wCampo, so its length is checked by hand. Code points are
    // counted, not bytes: "Observação" counts as 10 although it takes 12 bytes in UTF-8. Exactly
    // 20 passes.
    if (CodePointCount(campo) > 20) AlertaCampo(ids.idAlerta, "xCampo", descricao, ERR_MSG_MAIOR);
    // A blank name raises an alert, but the tag has already been opened and the observation is
    // still written.
    if (campo.empty()) AlertaCampo(ids.idAlerta, "xCampo", descricao, ERR_MSG_VAZIO);
    Gerador.wCampo(T::tcStr, ids.idTexto, "xTexto", 1, 60, 1, xTexto, "Conteúdo do Campo");
    Gerador.wGrupo("/" + tag);
}

void TNFeW::GerarInfAdic() {
    const TInfAdic& info = FNFe.InfAdic;
    // A single entry in one of the three lists is enough to write the group, even with both texts
    // blank.
    if (Vazio(info.infAdFisco) && Vazio(info.infCpl) && info.obsCont.Count() == 0 && info.obsFisco.Count() == 0 &&
        info.procRef.Count() == 0)
        return;
    Gerador.wGrupo("infAdic", "Z01");
    Gerador.wCampo(T::tcStr, "Z02", "infAdFisco", 1, 2000, 0, info.infAdFisco,
                   "Informações adicionais de interesse do Fisco");
    Gerador.wCampo(T::tcStr, "Z03", "infCpl", 1, 5000, 0, info.infCpl,
                   "Informações complementares de interesse do Contribuinte");
    // The order of these calls is the order of the elements in the XML. Each method walks its own
    // list and adds no element when that list is empty.
    GerarInfAdicObsCont();
    GerarInfAdicObsFisco();
    GerarInfAdicProcRef();
    Gerador.wGrupo("/infAdic");
}

void TNFeW::GerarInfAdicObsCont() {
    const TobsContCollection& lista = FNFe.InfAdic.obsCont;
    // The limit raises an alert but doesn't cut the list: with 12 observations the loop below
    // still writes 12.
    AlertaOcorrencias("Z04", "obsCont", "Observações de interesse do Contribuite", lista.Count(), 10);
    for (const TobsContCollectionItem& obs : lista)
        GerarObservacao({"obsCont", "Z04", "ZO5", "Z06"}, obs.xCampo, obs.xCampo, obs.xTexto);
}

void TNFeW::GerarInfAdicObsFisco() {
    const TobsFiscoCollection& lista = FNFe.InfAdic.obsFisco;
    AlertaOcorrencias("Z07", "obsFisco", "Observações de interesse do Fisco", lista.Count(), 10);
    // Just the attribute value is trimmed here. The raw name can be passed for the checks because
    // GerarObservacao trims it itself.
    for (const TobsFiscoCollectionItem& obs : lista)
        GerarObservacao({"obsFisco", "Z07", "ZO8", "Z09"}, Trim(obs.xCampo), obs.xCampo, obs.xTexto);
}

void TNFeW::GerarInfAdicProcRef() {
    const TprocRefCollection& lista = FNFe.InfAdic.procRef;
    for (const TprocRefCollectionItem& processo : lista) {
        Gerador.wGrupo("procRef", "Z10");
        Gerador.wCampo(T::tcStr, "Z11", "nProc", 1, 60, 1, processo.nProc,
                       "Identificador do processo ou ato concessório");
        Gerador.wCampo(T::tcStr, "Z12", "indProc", 1, 1, 1, indProcToStr(processo.indProc),
                       "Indicador da origem do processo");
        // The type of act is written for processes of origin ipSEFAZ. For another origin a filled
        // tpAto is ignored.
        if (processo.indProc == TpcnIndicadorProcesso::ipSEFAZ)
            Gerador.wCampo(T::tcStr, "Z13", "tpAto", 2, 2, 0, tpAtoToStr(processo.tpAto), "Tipo do Ato Concessório");
        Gerador.wGrupo("/procRef");
    }
    // The count is checked after the loop, so this alert follows those raised while the processes
    // were written.
    AlertaOcorrencias("Z10", "procRef", "", lista.Count(), 100);
}

// The version chooses both the field pair that is read and the tags that are written. Data stored
// in the pair of the other version is ignored, so the model must be filled for the version being
// generated.
void TNFeW::GerarExporta() {
    const TExporta& exporta = FNFe.exporta;
    if (Desde(3.1)) {
        // The joined text is empty just when both parts are blank. A dispatch place alone
        // therefore doesn't open the group.
        if ((Trim(exporta.UFSaidaPais) + Trim(exporta.xLocExporta)).empty()) return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(T::tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, exporta.UFSaidaPais, cDescUFEmbarque);
        // With a place but no state the group is open, and the empty state still goes through this
        // check.
        if (!FUtilitarios.ValidarUF(exporta.UFSaidaPais)) AlertaCampo("ZA02", "UFSaidaPais", cDescUFEmbarque);
        Gerador.wCampo(T::tcStr, "ZA03", "xLocExporta", 1, 60, 1, exporta.xLocExporta, cDescLocalEmbarque);
        Gerador.wCampo(T::tcStr, "ZA04", "xLocDespacho", 1, 60, 0, exporta.xLocDespacho, "Local de Despacho");
    } else {
        if ((Trim(exporta.UFembarq) + Trim(exporta.xLocEmbarq)).empty()) return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(T::tcStr, "ZA02", "UFEmbarq", 2, 2, 1, exporta.UFembarq, cDescUFEmbarque);
        if (!FUtilitarios.ValidarUF(exporta.UFembarq)) AlertaCampo("ZA02", "UFEmbarq", cDescUFEmbarque);
        Gerador.wCampo(T::tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, exporta.xLocEmbarq, cDescLocalEmbarque);
    }
    // Both branches either return before opening the group or open it once, so one closing call
    // serves both.
    Gerador.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
    const TCompra& compra = FNFe.compra;
    // One of the three references is enough. They are joined after trimming, so blanks in them
    // don't count.
    if ((Trim(compra.xNEmp) + Trim(compra.xPed) + Trim(compra.xCont)).empty()) return;
    Gerador.wGrupo("compra", "ZB01");
    Gerador.wCampo(T::tcStr, "ZB02", "xNEmp", 1, 22, 0, compra.xNEmp, "Nota de Empenho");
    Gerador.wCampo(T::tcStr, "ZB03", "xPed", 1, 60, 0, compra.xPed, "Pedido");
    Gerador.wCampo(T::tcStr, "ZB04", "xCont", 1, 60, 0, compra.xCont, "Contrato");
    Gerador.wGrupo("/compra");
}

// Writes the sugar-cane group in the order of its elements: the daily supplies stand before the
// quantity totals and the deductions before the value totals, which is why the two list methods
// are called in between.
void TNFeW::GerarCana() {
    const TCana& cana = FNFe.cana;
    // The totals don't take part in this test: a filled qTotMes or vFor without season, reference
    // or list entries writes nothing.
    if (Vazio(cana.safra) && Vazio(cana.ref) && cana.fordia.Count() == 0 && cana.deduc.Count() == 0) return;
    Gerador.wGrupo("cana", "ZC01");
    Gerador.wCampo(T::tcStr, "ZC02", "safra", 4, 9, 0, cana.safra, "Identificação da safra");
    Gerador.wCampo(T::tcStr, "ZC03", "ref", 4, 9, 0, cana.ref, "Mês e ano de referência");
    GerarforDia();
    // The totals are written as stored in the model. They are not added up from the daily entries
    // here, so whoever changes the list must update them too.
    Gerador.wCampo(T::tcDe10, "ZC07", "qTotMes", 1, 21, 1, cana.qTotMes, "Quantidade Total do Mês");
    Gerador.wCampo(T::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, cana.qTotAnt, "Quantidade Total Anterior");
    Gerador.wCampo(T::tcDe10, "ZC09", "qTotGer", 1, 21, 1, cana.qTotGer, "Quantidade Total Geral");
    GerarDeduc();
    Gerador.wCampo(T::tcDe2, "ZC13", "vFor", 1, 15, 1, cana.vFor, "Valor dos Fornecimentos");
    Gerador.wCampo(T::tcDe2, "ZC14", "vTotDed", 1, 15, 1, cana.vTotDed, "Valor Total da Dedução");
    Gerador.wCampo(T::tcDe2, "ZC15", "vLiqFor", 1, 15, 1, cana.vLiqFor, "Valor Líquido dos Fornecimentos");
    Gerador.wGrupo("/cana");
}

void TNFeW::GerarforDia() {
    const TForDiaCollection& lista = FNFe.cana.fordia;
    // The limit of 31 allows one entry for each day of the longest month. More entries raise an
    // alert and are still written.
    AlertaOcorrencias("ZC04", "forDia", "Grupo de Fornecimento diário de cana", lista.Count(), 31);
    for (const TForDiaCollectionItem& dia : lista) {
        // The day goes into the opening tag as an attribute. Being a number turned into text, it
        // needs no escaping, unlike the name in GerarObservacao.
        Gerador.wGrupo("forDia dia=\"" + std::to_string(dia.dia) + "\"", "ZC04");
        Gerador.wCampo(T::tcDe10, "ZC06", "qtde", 11, 21, 1, dia.qtde, "Quantidade");
        Gerador.wGrupo("/forDia");
    }
}

void TNFeW::GerarDeduc() {
    const TDeducCollection& lista = FNFe.cana.deduc;
    // As with the daily supplies, an excess over 10 is reported before the loop, and the loop
    // writes the full list.
    AlertaOcorrencias("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", lista.Count(), 10);
    for (const TDeducCollectionItem& deducao : lista) {
        Gerador.wGrupo("deduc", "ZC10");
        Gerador.wCampo(T::tcStr, "ZC11", "xDed", 1, 60, 1, deducao.xDed, "Descrição da Dedução");
        Gerador.wCampo(T::tcDe2, "ZC12", "vDed", 1, 15, 1, deducao.vDed, "Valor da Dedução");
        Gerador.wGrupo("/deduc");
    }
}

void TNFeW::GerarinfRespTec() {
    const TinfRespTec& resp = FNFe.infRespTec;
    // The CNPJ alone decides whether the group exists. Contact, e-mail and telephone without it
    // are not written.
    if (resp.CNPJ.empty()) return;
    Gerador.wGrupo("infRespTec", "#081");
    Gerador.wCampoCNPJ("#82", resp.CNPJ, 1058, true);
    Gerador.wCampo(T::tcStr, "#083", "xContato", 2, 60, 1, resp.xContato, "Nome da pessoa a ser contatada");
    Gerador.wCampo(T::tcStr, "#084", "email", 6, 60, 1, resp.email, "Endereço de E-mail");
    Gerador.wCampo(T::tcStr, "#085", "fone", 7, 12, 1, resp.fone, "Telefone");
    // The id and the hash go out as a pair, so both a non-zero id and a token are needed. With one
    // of them missing the group is written without either field.
    if (IdCSRT != 0 && !CSRT.empty()) {
        Gerador.wCampo(T::tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
                       "Identificador do código de segurança do responsável técnico");
        // The hash is computed from the token and the document's access key, so FChaveNFe must
        // hold its final value before this method runs. The token itself is not written, just its
        // hash.
        Gerador.wCampo(T::tcStr, "#087", "hashCSRT", 28, 28, 1, FUtilitarios.CalcularHashCSRT(CSRT, FChaveNFe),
                       "Hash do token do código de segurança do responsável técnico");
    }
    Gerador.wGrupo("/infRespTec");
}

}  // namespace zori
