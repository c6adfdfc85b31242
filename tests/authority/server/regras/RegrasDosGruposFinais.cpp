// The rules of the groups after the payment: the intermediary of a sale on a third party's
// platform (infIntermed) goes with its indicator and names a valid CNPJ; an NFC-e exports
// nothing, buys nothing under a public order and no sugar cane; the technical responsible for
// the till's software (infRespTec), which a state may ask for.
#include "tests/authority/server/regras/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

const xmlNode* Intermediador(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "infIntermed"); }
bool VendaEmPlataforma(const TDocumentoParaRegras& d) { return DoIde(d, "indIntermed") == "1"; }

bool PlataformaSemIntermediador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return VendaEmPlataforma(d) && Intermediador(d) == nullptr;
}
bool IntermediadorSemPlataforma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !VendaEmPlataforma(d) && Intermediador(d) != nullptr;
}
bool CnpjDoIntermediadorInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return CnpjInvalido(Intermediador(d));
}

bool NfceComExportacao(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceCom(d, "exporta"); }
bool NfceComCompraPublica(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceCom(d, "compra"); }
bool NfceComCana(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceCom(d, "cana"); }

const xmlNode* ResponsavelTecnico(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "infRespTec"); }
bool SemResponsavelTecnico(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return ResponsavelTecnico(d) == nullptr;
}
bool CnpjDoResponsavelInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return CnpjInvalido(ResponsavelTecnico(d));
}
bool ResponsavelSemCsrt(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* responsavel = ResponsavelTecnico(d);
    return responsavel != nullptr &&
           (Filho(responsavel, "idCSRT") == nullptr || Filho(responsavel, "hashCSRT") == nullptr);
}

// clang-format off
constexpr TRegra kRegras[] = {
    {"YB01-10", 438, PlataformaSemIntermediador},
    {"YB01-20", 439, IntermediadorSemPlataforma},
    {"YB02-10", 440, CnpjDoIntermediadorInvalido},
    {"ZA01-30", 814, NfceComExportacao},
    {"ZB01-10", 762, NfceComCompraPublica},
    {"ZC01-10", 763, NfceComCana},
    {"ZD01-10", 972, SemResponsavelTecnico, {}, kOpcional},
    {"ZD02-10", 973, CnpjDoResponsavelInvalido, {}, kOpcional},
    // Marked in the manual as to come in every state: off unless switched on.
    {"ZD07-10", 975, ResponsavelSemCsrt, {}, kOpcional},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosGruposFinais() { return kRegras; }

}  // namespace zori::autoridade
