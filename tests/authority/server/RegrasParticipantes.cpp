// The rules of the emitter (emit) and the recipient (dest): their registrations' check
// digits, their municipalities against their states, and what an NFC-e's recipient may not
// name.
#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Estados.h"
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

// ---- The emitter.
bool IeDoEmitenteInvalida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string ie = TextoDoFilho(Emit(d), "IE");
    if (ie == "ISENTO") return false;
    const std::optional<bool> valida = IeValida(ie, TextoDoFilho(Filho(Emit(d), "enderEmit"), "UF"));
    return valida.has_value() && !*valida;
}
bool MunicipioDoEmitenteInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(TextoDoFilho(Filho(Emit(d), "enderEmit"), "cMun"));
}
bool MunicipioDoEmitenteDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = Filho(Emit(d), "enderEmit");
    const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(endereco, "UF"));
    return estado != nullptr && !TextoDoFilho(endereco, "cMun").starts_with(std::to_string(estado->codigo));
}

// ---- The recipient.
bool CpfDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cpf = TextoDoFilho(Dest(d), "CPF");
    return !cpf.empty() && !CpfValido(cpf);
}
bool CnpjDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cnpj = TextoDoFilho(Dest(d), "CNPJ");
    return !cnpj.empty() && !CnpjValido(cnpj);
}
bool NfceComIeDoDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !TextoDoFilho(Dest(d), "IE").empty();
}

// clang-format off
constexpr TRegra kRegras[] = {
    {209, IeDoEmitenteInvalida},
    {272, MunicipioDoEmitenteInvalido},
    {273, MunicipioDoEmitenteDeOutroEstado},
    {237, CpfDoDestinatarioInvalido},
    {208, CnpjDoDestinatarioInvalido},
    {729, NfceComIeDoDestinatario},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosParticipantes() { return kRegras; }

}  // namespace zori::autoridade
