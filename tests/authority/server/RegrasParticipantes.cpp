// The rules of the emitter (emit) and the recipient (dest): their registrations and check
// digits, their addresses against their states and the authority's, what an NFC-e's recipient
// may not name, and whom and where an NFC-e delivered at home goes to.
#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Estados.h"
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

// ---- The emitter: a state registration of its own (not zeros, not "ISENTO") with a valid
// check digit, none as a tax substitute in an NFC-e, and an address in the authority's
// state whose municipality is of that state.
const xmlNode* EnderecoDoEmitente(const TDocumentoParaRegras& d) { return Filho(Emit(d), "enderEmit"); }
std::string IeDoEmitente(const TDocumentoParaRegras& d) { return TextoDoFilho(Emit(d), "IE"); }

bool IeDoEmitenteDeZeros(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string ie = IeDoEmitente(d);
    return !ie.empty() && ie.find_first_not_of('0') == std::string::npos;
}
bool EmitenteIsento(const TDocumentoParaRegras& d, const TConfiguracao&) { return IeDoEmitente(d) == "ISENTO"; }
bool IeDoEmitenteInvalida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<bool> valida = IeValida(IeDoEmitente(d), TextoDoFilho(EnderecoDoEmitente(d), "UF"));
    return valida.has_value() && !*valida;
}
bool NfceComIeDeSubstituto(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Emit(d), "IEST") != nullptr;
}
bool EmitenteDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(EnderecoDoEmitente(d), "UF"));
    return estado != nullptr && estado->codigo != c.cUF;
}
bool MunicipioDoEmitenteInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(TextoDoFilho(EnderecoDoEmitente(d), "cMun"));
}
// The municipality's first two digits are its state's code.
bool MunicipioForaDoEstado(const xmlNode* endereco) {
    const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(endereco, "UF"));
    return estado != nullptr && !TextoDoFilho(endereco, "cMun").starts_with(std::to_string(estado->codigo));
}
bool MunicipioDoEmitenteDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioForaDoEstado(EnderecoDoEmitente(d));
}

// ---- The recipient: its CPF or CNPJ, its municipality, and in an NFC-e no IE, no SUFRAMA
// registration and no taxpayer of the ICMS.
const xmlNode* EnderecoDoDestinatario(const TDocumentoParaRegras& d) { return Filho(Dest(d), "enderDest"); }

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
bool NfceParaContribuinte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && TextoDoFilho(Dest(d), "indIEDest") == "1";
}
bool NfceComSuframa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Dest(d), "ISUF") != nullptr;
}
bool MunicipioDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = EnderecoDoDestinatario(d);
    return endereco != nullptr && !MunicipioValido(TextoDoFilho(endereco, "cMun"));
}
bool MunicipioDoDestinatarioDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = EnderecoDoDestinatario(d);
    return endereco != nullptr && MunicipioForaDoEstado(endereco);
}

// ---- Delivered at home (indPres 4): to a recipient named with its address, or with the
// place of delivery (entrega).
bool EntregaSemDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && Dest(d) == nullptr;
}
bool EntregaSemEndereco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && EnderecoDoDestinatario(d) == nullptr &&
           Filho(d.infNFe, "entrega") == nullptr;
}

// clang-format off
constexpr TRegra kRegras[] = {
    {229, IeDoEmitenteDeZeros},
    {554, EmitenteIsento},
    {209, IeDoEmitenteInvalida},
    {718, NfceComIeDeSubstituto},
    {247, EmitenteDeOutroEstado},
    {272, MunicipioDoEmitenteInvalido},
    {273, MunicipioDoEmitenteDeOutroEstado},
    {237, CpfDoDestinatarioInvalido},
    {208, CnpjDoDestinatarioInvalido},
    {729, NfceComIeDoDestinatario},
    {789, NfceParaContribuinte},
    {730, NfceComSuframa},
    {274, MunicipioDoDestinatarioInvalido},
    {275, MunicipioDoDestinatarioDeOutroEstado},
    {787, EntregaSemDestinatario},
    {788, EntregaSemEndereco},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosParticipantes() { return kRegras; }

}  // namespace zori::autoridade
