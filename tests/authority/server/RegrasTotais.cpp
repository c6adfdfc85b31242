// The rules of the totals (total/ICMSTot): each total against the sum of the items' values,
// and the document's total against what makes it up.
#include "tests/authority/server/RegrasDoDocumento.h"

#include <cstdlib>

namespace zori::autoridade {
namespace {

// A total against the sum over the items of a field of their groups (see SomaDosItens).
template <const char* kTotal, const char* kGrupo, const char* kCampo, bool kSoNoTotal = false>
bool NaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, kTotal) != SomaDosItens(d, kGrupo, kCampo, kSoNoTotal);
}

constexpr char kProd[] = "prod", kIcms[] = "ICMS", kPis[] = "PIS", kCofins[] = "COFINS";
constexpr char kVProd[] = "vProd", kVBC[] = "vBC", kVICMS[] = "vICMS", kVBCST[] = "vBCST", kVST[] = "vST",
               kVICMSST[] = "vICMSST", kVFrete[] = "vFrete", kVSeg[] = "vSeg", kVDesc[] = "vDesc", kVPIS[] = "vPIS",
               kVCOFINS[] = "vCOFINS", kVOutro[] = "vOutro", kVICMSDeson[] = "vICMSDeson", kVFCP[] = "vFCP";

// Only when the total names the taxes' approximate value.
bool TributosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Total(d), "vTotTrib") != nullptr && TotalDe(d, "vTotTrib") != SomaDosItens(d, "imposto", "vTotTrib");
}

// The document's total: the products less the discount, plus what the layout adds to them,
// within half a real either way. The relieved ICMS is taken off or not, as the items say;
// either reading is accepted.
constexpr TCentavos kToleranciaDoTotal = 50;

bool TotalNaoFecha(const TDocumentoParaRegras& d, const TConfiguracao&) {
    TCentavos esperado = TotalDe(d, "vProd") - TotalDe(d, "vDesc");
    for (const char* soma : {"vST", "vFCPST", "vFrete", "vSeg", "vOutro", "vII", "vIPI", "vIPIDevol"})
        esperado += TotalDe(d, soma);
    esperado += Centavos(TextoDoFilho(Filho(Filho(d.infNFe, "total"), "ISSQNtot"), "vServ"));
    const TCentavos vNF = TotalDe(d, "vNF");
    const auto fecha = [&](TCentavos total) { return std::llabs(vNF - total) <= kToleranciaDoTotal; };
    return !fecha(esperado) && !fecha(esperado - TotalDe(d, "vICMSDeson"));
}

// clang-format off
constexpr TRegra kRegras[] = {
    {564, NaoSoma<kVProd, kProd, kVProd, true>},
    {531, NaoSoma<kVBC, kIcms, kVBC>},
    {532, NaoSoma<kVICMS, kIcms, kVICMS>},
    {533, NaoSoma<kVBCST, kIcms, kVBCST>},
    // The items' ICMS groups carry their ICMS-ST as vICMSST.
    {534, NaoSoma<kVST, kIcms, kVICMSST>},
    {535, NaoSoma<kVFrete, kProd, kVFrete>},
    {536, NaoSoma<kVSeg, kProd, kVSeg>},
    {537, NaoSoma<kVDesc, kProd, kVDesc>},
    {602, NaoSoma<kVPIS, kPis, kVPIS>},
    {603, NaoSoma<kVCOFINS, kCofins, kVCOFINS>},
    {604, NaoSoma<kVOutro, kProd, kVOutro>},
    {861, NaoSoma<kVFCP, kIcms, kVFCP>},
    {685, TributosNaoSomam},
    {795, NaoSoma<kVICMSDeson, kIcms, kVICMSDeson>},
    {610, TotalNaoFecha},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosTotais() { return kRegras; }

}  // namespace zori::autoridade
