// State abbreviation and postal code (CEP) kinds of the validator. A CEP is valid when it
// falls in a range of the national postal ranges, and, when a state is given, in a range
// of that state.
#include <array>

#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

constexpr std::string_view kListaUF =
    ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

struct TFaixaCEP {
    std::string_view inicio;
    std::string_view fim;
    std::string_view uf;
};

// Tested in this order; both ends belong to the range.
constexpr std::array<TFaixaCEP, 30> kFaixasCEP = {{
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
}};

}  // namespace

void TZORiValidador::ValidarUF(const std::string& uf) {
    if (kListaUF.find("," + uf + ",") == std::string_view::npos) fsMsgErro = "UF inválido: " + uf;
}

void TZORiValidador::ValidarUFDocumento() { ValidarUF(fsDocto); }

void TZORiValidador::ValidarCEP() {
    if (fsAjustarTamanho) fsDocto = PadLeft(Trim(fsDocto), 8, '0');
    if (fsDocto.size() != 8 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
        return;
    }

    fsComplemento = Trim(fsComplemento);
    if (!fsComplemento.empty()) {
        ValidarUF(fsComplemento);
        if (!fsMsgErro.empty()) return;
    }

    for (const TFaixaCEP& faixa : kFaixasCEP) {
        const bool naFaixa = fsDocto >= faixa.inicio && fsDocto <= faixa.fim;
        if (naFaixa && (fsComplemento.empty() || fsComplemento == faixa.uf)) return;
    }
    fsMsgErro = fsComplemento.empty() ? "CEP inválido !" : "CEP inválido para " + fsComplemento + " !";
}

}  // namespace zori
