// The document totals (total): ICMS and goods, services, withheld taxes. The totals are
// written as the model holds them; nothing is recomputed.
#include "model/ConversaoImpostos.h"
#include "model/NFeW.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// Shared by vICMS and the three interstate totals W04c, W04e and W04g, so a change of wording here
// reaches all four fields.
constexpr std::string_view cDescValorICMS = "Valor do ICMS";
// Used for both vFCPST (W06a) and vFCPSTRet (W06b); only the ID and the tag tell the two apart.
constexpr std::string_view cDescFCPST = "Valor do FCP retido por Substituição Tributária";

}  // namespace

// ICMSTot is written for every document, while the other two groups return before opening anything
// when their amounts are not positive. The call order is the element order in the XML, which the
// NF-e schema fixes, so it must not be rearranged.
void TNFeW::GerarTotal() {
    Gerador.wGrupo("total", "W01");
    GerarTotalICMSTotal();
    GerarTotalISSQNtot();
    GerarTotalretTrib();
    Gerador.wGrupo("/total");
}

// Writes the fields strictly in layout order, with the version blocks in the places where their
// fields belong. With Desde(3.1) true and Desde(4.0) false, W03 to W04g are written, then W05 and
// W06, then W07 onwards without W12a.
void TNFeW::GerarTotalICMSTotal() {
    const TICMSTot& t = FNFe.Total.ICMSTot;
    const bool desde310 = Desde(3.1);
    const bool desde400 = Desde(4.0);
    Gerador.wGrupo("ICMSTot", "W02");
    // The sixth argument is the occurrence, 1 for a required field and 0 for an optional one; the
    // two numbers before it are the minimum and maximum length.
    Gerador.wCampo(T::tcDe2, "W03", "vBC", 1, 15, 1, t.vBC, "Valor da BC do ICMS");
    Gerador.wCampo(T::tcDe2, "W04", "vICMS", 1, 15, 1, t.vICMS, cDescValorICMS);
    if (desde310) {
        Gerador.wCampo(T::tcDe2, "W04a", "vICMSDeson", 1, 15, 1, t.vICMSDeson, "Valor do ICMS Desoneração");
        // These three are optional, unlike vICMSDeson just above, which is required as soon as the
        // 3.1 block applies.
        Gerador.wCampo(T::tcDe2, "W04c", "vFCPUFDest", 1, 15, 0, t.vFCPUFDest, cDescValorICMS);
        Gerador.wCampo(T::tcDe2, "W04e", "vICMSUFDest", 1, 15, 0, t.vICMSUFDest, cDescValorICMS);
        Gerador.wCampo(T::tcDe2, "W04g", "vICMSUFRemet", 1, 15, 0, t.vICMSUFRemet, cDescValorICMS);
    }
    // Kept apart from the larger 4.0 block below because vBCST and vST, which are written for
    // every version, have to come between them.
    if (desde400)
        Gerador.wCampo(T::tcDe2, "W04h", "vFCP", 1, 15, 1, t.vFCP,
                       "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    Gerador.wCampo(T::tcDe2, "W05", "vBCST", 1, 15, 1, t.vBCST, "Valor da BC do ICMS ST");
    Gerador.wCampo(T::tcDe2, "W06", "vST", 1, 15, 1, t.vST, "Valor TOTAL Icms substituição Tributária");
    if (desde400) {
        Gerador.wCampo(T::tcDe2, "W06a", "vFCPST", 1, 15, 1, t.vFCPST, cDescFCPST);
        Gerador.wCampo(T::tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, t.vFCPSTRet, cDescFCPST);
        // From here to W06e the fields are optional, while the two FCP totals above are required.
        // The quantities use the same two-decimal type as the money values.
        Gerador.wCampo(T::tcDe2, "W06b1", "qBCMono", 1, 15, 0, t.qBCMono, "Quantidade tributada");
        Gerador.wCampo(T::tcDe2, "W06c", "vICMSMono", 1, 15, 0, t.vICMSMono, "Valor do ICMS próprio");
        Gerador.wCampo(T::tcDe2, "W06c1", "qBCMonoReten", 1, 15, 0, t.qBCMonoReten,
                       "Quantidade tributada sujeita a retenção");
        Gerador.wCampo(T::tcDe2, "W06d", "vICMSMonoReten", 1, 15, 0, t.vICMSMonoReten, "Valor do ICMS com retenção");
        Gerador.wCampo(T::tcDe2, "W06d1", "qBCMonoRet", 1, 15, 0, t.qBCMonoRet,
                       "Quantidade tributada retida anteriormente");
        Gerador.wCampo(T::tcDe2, "W06e", "vICMSMonoRet", 1, 15, 0, t.vICMSMonoRet,
                       "Valor do ICMS retido anteriormente");
    }
    Gerador.wCampo(T::tcDe2, "W07", "vProd", 1, 15, 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    Gerador.wCampo(T::tcDe2, "W08", "vFrete", 1, 15, 1, t.vFrete, "Valor Total do Frete");
    Gerador.wCampo(T::tcDe2, "W09", "vSeg", 1, 15, 1, t.vSeg, "Valor Total do Seguro");
    Gerador.wCampo(T::tcDe2, "W10", "vDesc", 1, 15, 1, t.vDesc, "Valor do desconto");
    Gerador.wCampo(T::tcDe2, "W11", "vII", 1, 15, 1, t.vII, "Valor do Imposto de Importação");
    Gerador.wCampo(T::tcDe2, "W12", "vIPI", 1, 15, 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    // Has its own version test because its place is between vIPI and vPIS, both of which are
    // written for every version.
    if (desde400) Gerador.wCampo(T::tcDe2, "W12a", "vIPIDevol", 1, 15, 1, t.vIPIDevol, "Valor do IPI Devolvido");
    Gerador.wCampo(T::tcDe2, "W13", "vPIS", 1, 15, 1, t.vPIS, "Valor do PIS");
    Gerador.wCampo(T::tcDe2, "W14", "vCOFINS", 1, 15, 1, t.vCOFINS, "Valor do COFINS");
    Gerador.wCampo(T::tcDe2, "W15", "vOutro", 1, 15, 1, t.vOutro, "Outras Despesas Acessórias");
    Gerador.wCampo(T::tcDe2, "W16", "vNF", 1, 15, 1, t.vNF, "Valor Total do DF-e");
    // The only optional field from W07 to the end of the group.
    Gerador.wCampo(T::tcDe2, "W16a", "vTotTrib", 1, 15, 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
    Gerador.wGrupo("/ICMSTot");
}

void TNFeW::GerarTotalISSQNtot() {
    const TISSQNtot& t = FNFe.Total.ISSQNtot;
    // Only these five amounts decide whether the group exists. A vISSRet of 50.00 with all five at
    // zero writes nothing, and negative amounts do not count either. Returning before wGrupo keeps
    // opening and closing tags paired.
    if (!(t.vServ > 0 || t.vBC > 0 || t.vISS > 0 || t.vPIS > 0 || t.vCOFINS > 0)) return;
    Gerador.wGrupo("ISSQNtot", "W17");
    Gerador.wCampo(T::tcDe2, "W18", "vServ", 1, 15, 0, t.vServ,
                   "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    Gerador.wCampo(T::tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
    Gerador.wCampo(T::tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
    Gerador.wCampo(T::tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
    Gerador.wCampo(T::tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
    if (Desde(3.1)) {
        // The one required field in this group: whenever the group is written with Desde(3.1)
        // true, the date is passed as mandatory, with minimum and maximum length both 10.
        Gerador.wCampo(T::tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
        Gerador.wCampo(T::tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
        Gerador.wCampo(T::tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
        Gerador.wCampo(T::tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond, "Valor Desconto Incondicionado");
        Gerador.wCampo(T::tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
        Gerador.wCampo(T::tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
        // The value for no special regime has no place in the XML, so the field is skipped instead
        // of being converted to a code.
        if (t.cRegTrib != TpcnRegTribISSQN::RTISSNenhum)
            Gerador.wCampo(T::tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib),
                           "Código do Regime Especial de Tributação");
    }
    Gerador.wGrupo("/ISSQNtot");
}

void TNFeW::GerarTotalretTrib() {
    const TretTrib& t = FNFe.Total.retTrib;
    // Tests each of the seven fields the group can hold, so one positive amount is enough to open
    // it. A field added to the group below needs a term here too, or a document holding only that
    // field would lose the group.
    if (!(t.vRetPIS > 0 || t.vRetCOFINS > 0 || t.vRetCSLL > 0 || t.vBCIRRF > 0 || t.vIRRF > 0 || t.vBCRetPrev > 0 ||
          t.vRetPrev > 0))
        return;
    Gerador.wGrupo("retTrib", "W23");
    // All seven fields are optional. With only vRetPIS at 12.50, the group opens and the other six
    // are passed as zero with occurrence 0.
    Gerador.wCampo(T::tcDe2, "W24", "vRetPIS", 1, 15, 0, t.vRetPIS, "Valor Retido do PIS");
    Gerador.wCampo(T::tcDe2, "W25", "vRetCOFINS", 1, 15, 0, t.vRetCOFINS, "Valor Retido do COFINS");
    Gerador.wCampo(T::tcDe2, "W26", "vRetCSLL", 1, 15, 0, t.vRetCSLL,
                   "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    Gerador.wCampo(T::tcDe2, "W27", "vBCIRRF", 1, 15, 0, t.vBCIRRF, "Base de Cálculo do IRRF");
    Gerador.wCampo(T::tcDe2, "W28", "vIRRF", 1, 15, 0, t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    Gerador.wCampo(T::tcDe2, "W29", "vBCRetPrev", 1, 15, 0, t.vBCRetPrev,
                   "Base de Cálculo da Retenção da Previdência Social");
    Gerador.wCampo(T::tcDe2, "W30", "vRetPrev", 1, 15, 0, t.vRetPrev, "Valor da Retenção da Previdência Social");
    Gerador.wGrupo("/retTrib");
}

}  // namespace zori
