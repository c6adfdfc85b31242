// The rules of the totals (total/ICMSTot and the services' ISSQNtot): each total against the
// sum of the items' values, the document's total against what makes it up and against the
// state's limits, and the recipient an NFC-e of a high total names.
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <cstdlib>
#include <initializer_list>

namespace zori::autoridade {
namespace {

// A total against the sum over the items of a field of their groups (see SomaDosItens).
template <const char* kTotal, const char* kGrupo, const char* kCampo>
bool NaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, kTotal) != SomaDosItens(d, kGrupo, kCampo);
}

constexpr char kProd[] = "prod", kIcms[] = "ICMS", kPis[] = "PIS", kCofins[] = "COFINS";
constexpr char kVProd[] = "vProd", kVBC[] = "vBC", kVICMS[] = "vICMS", kVBCST[] = "vBCST", kVST[] = "vST",
               kVICMSST[] = "vICMSST", kVFrete[] = "vFrete", kVSeg[] = "vSeg", kVDesc[] = "vDesc", kVPIS[] = "vPIS",
               kVCOFINS[] = "vCOFINS", kVOutro[] = "vOutro", kVICMSDeson[] = "vICMSDeson", kVFCP[] = "vFCP";

// The products' total sums the goods (the items subject to ICMS) that make up the total: a
// service's value is the ISSQN's (vServ).
bool ProdutosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    TCentavos soma = 0;
    for (const xmlNode* det : Itens(d))
        if (GrupoIcms(det) != nullptr && TextoDoFilho(Produto(det), "indTot") != "0")
            soma += Centavos(TextoDoFilho(Produto(det), "vProd"));
    return TotalDe(d, "vProd") != soma;
}

// A missing approximate value of the taxes, of an item or of the total, counts as zero.
bool TributosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vTotTrib") != SomaDosItens(d, "imposto", "vTotTrib");
}

// The document's total: the products less the discount, plus what the layout adds to them,
// within half a real either way. The relieved ICMS is taken off or not, as the items say;
// either reading is accepted.
constexpr TCentavos kToleranciaDoTotal = 50;

const xmlNode* TotalDosServicos(const TDocumentoParaRegras& d) { return Filho(Filho(d.infNFe, "total"), "ISSQNtot"); }

bool TotalNaoFecha(const TDocumentoParaRegras& d, const TConfiguracao&) {
    TCentavos esperado = TotalDe(d, "vProd") - TotalDe(d, "vDesc");
    for (const char* soma : {"vST", "vFCPST", "vFrete", "vSeg", "vOutro", "vII", "vIPI", "vIPIDevol"})
        esperado += TotalDe(d, soma);
    esperado += Centavos(TextoDoFilho(TotalDosServicos(d), "vServ"));
    const TCentavos vNF = TotalDe(d, "vNF");
    const auto fecha = [&](TCentavos total) { return std::llabs(vNF - total) <= kToleranciaDoTotal; };
    return !fecha(esperado) && !fecha(esperado - TotalDe(d, "vICMSDeson"));
}

// ---- The state's limits: a document's ICMS base and an NFC-e's total of R$ 200,000.00 at
// most; above R$ 10,000.00 an NFC-e names its recipient (a state may ask for the name and
// the address too).
constexpr TCentavos kLimiteDoTotal = 200'000'00;
constexpr TCentavos kTotalQueIdentifica = 10'000'00;
bool BaseAcimaDoLimite(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vBC") > kLimiteDoTotal;
}
bool NfceAcimaDoLimite(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && TotalDe(d, "vNF") > kLimiteDoTotal;
}
bool NfceAltaSem(const TDocumentoParaRegras& d, std::initializer_list<std::string_view> campos) {
    if (!EhNfce(d) || TotalDe(d, "vNF") <= kTotalQueIdentifica) return false;
    return std::none_of(campos.begin(), campos.end(),
                        [&](std::string_view campo) { return Filho(Dest(d), campo) != nullptr; });
}
bool NfceAltaSemDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return NfceAltaSem(d, {"CNPJ", "CPF", "idEstrangeiro"});
}
bool NfceAltaSemNome(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceAltaSem(d, {"xNome"}); }
bool NfceAltaSemEndereco(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceAltaSem(d, {"enderDest"}); }

// ---- The services' totals against the items' ISSQN (and the PIS and COFINS of the items
// subject to it).
TCentavos SomaDosServicos(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo) {
    TCentavos soma = 0;
    for (const xmlNode* det : Itens(d)) {
        const xmlNode* imposto = Impostos(det);
        if (Filho(imposto, "ISSQN") == nullptr) continue;
        if (grupo == "prod")
            soma += Centavos(TextoDoFilho(Produto(det), campo));
        else if (grupo == "ISSQN")
            soma += Centavos(TextoDoFilho(Filho(imposto, "ISSQN"), campo));
        else
            for (const xmlNode* tributo : Filhos(Filho(imposto, grupo))) soma += Centavos(TextoDoFilho(tributo, campo));
    }
    return soma;
}
template <const char* kTotal, const char* kGrupo, const char* kCampo>
bool ServicosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Centavos(TextoDoFilho(TotalDosServicos(d), kTotal)) != SomaDosServicos(d, kGrupo, kCampo);
}
constexpr char kIssqn[] = "ISSQN";
constexpr char kVServ[] = "vServ", kVISS[] = "vISS", kVISSQN[] = "vISSQN", kVDeducao[] = "vDeducao",
               kVDescIncond[] = "vDescIncond", kVDescCond[] = "vDescCond", kVISSRet[] = "vISSRet";

// clang-format off
constexpr TRegra kRegras[] = {
    {"W07-10", 564, ProdutosNaoSomam},
    {"W03-10", 531, NaoSoma<kVBC, kIcms, kVBC>},
    {"W04-10", 532, NaoSoma<kVICMS, kIcms, kVICMS>},
    {"W05-10", 533, NaoSoma<kVBCST, kIcms, kVBCST>},
    // The items' ICMS groups carry their ICMS-ST as vICMSST.
    {"W06-10", 534, NaoSoma<kVST, kIcms, kVICMSST>},
    {"W08-10", 535, NaoSoma<kVFrete, kProd, kVFrete>},
    {"W09-10", 536, NaoSoma<kVSeg, kProd, kVSeg>},
    {"W10-10", 537, NaoSoma<kVDesc, kProd, kVDesc>},
    {"W13-10", 602, NaoSoma<kVPIS, kPis, kVPIS>},
    {"W14-10", 603, NaoSoma<kVCOFINS, kCofins, kVCOFINS>},
    {"W15-10", 604, NaoSoma<kVOutro, kProd, kVOutro>},
    {"W04b-10", 861, NaoSoma<kVFCP, kIcms, kVFCP>},
    {"W16a-10", 685, TributosNaoSomam},
    {"W04a-10", 795, NaoSoma<kVICMSDeson, kIcms, kVICMSDeson>},
    {"W18-10", 605, ServicosNaoSomam<kVServ, kProd, kVProd>, {}, kOpcional},
    {"W19-10", 606, ServicosNaoSomam<kVBC, kIssqn, kVBC>, {}, kOpcional},
    {"W20-10", 607, ServicosNaoSomam<kVISS, kIssqn, kVISSQN>, {}, kOpcional},
    {"W21-10", 608, ServicosNaoSomam<kVPIS, kPis, kVPIS>, {}, kOpcional},
    {"W22-10", 609, ServicosNaoSomam<kVCOFINS, kCofins, kVCOFINS>, {}, kOpcional},
    {"W22b-10", 364, ServicosNaoSomam<kVDeducao, kIssqn, kVDeducao>},
    {"W22c-10", 365, ServicosNaoSomam<kVOutro, kIssqn, kVOutro>},
    {"W22d-10", 366, ServicosNaoSomam<kVDescIncond, kIssqn, kVDescIncond>},
    {"W22e-10", 367, ServicosNaoSomam<kVDescCond, kIssqn, kVDescCond>},
    {"W22f-10", 368, ServicosNaoSomam<kVISSRet, kIssqn, kVISSRet>},
    {"W16-10", 610, TotalNaoFecha},
    {"W03-20", 935, BaseAcimaDoLimite, {}, kOpcional},
    {"W16-30", 780, NfceAcimaDoLimite},
    {"W16-40", 750, NfceAltaSemDestinatario},
    {"W16-50", 751, NfceAltaSemNome, {}, kOpcional},
    {"W16-60", 752, NfceAltaSemEndereco, {}, kOpcional},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosTotais() { return kRegras; }

}  // namespace zori::autoridade
