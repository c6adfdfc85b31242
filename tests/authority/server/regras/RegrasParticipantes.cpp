// The rules of the emitter (emit), the recipient (dest), the places of pick-up (retirada) and
// delivery (entrega) and those authorised to the document's XML (autXML): their
// registrations and check digits, their addresses against their states and the authority's,
// what an NFC-e's emitter and recipient may not be or name, whom and where an NFC-e delivered
// at home goes to, and the recipient's name in homologation.
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <cctype>

namespace zori::autoridade {
namespace {

// ---- The emitter: a state registration of its own (not zeros, not "ISENTO") with a valid
// check digit, none as a tax substitute in an NFC-e, and an address in the authority's
// state whose municipality is of the document's state. An NFC-e's emitter is a company (CNPJ).
const xmlNode* EnderecoDoEmitente(const TDocumentoParaRegras& d) { return Filho(Emit(d), "enderEmit"); }
std::string IeDoEmitente(const TDocumentoParaRegras& d) { return TextoDoFilho(Emit(d), "IE"); }

bool IeDoEmitenteDeZeros(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string ie = IeDoEmitente(d);
    return ie.find_first_not_of('0') == std::string::npos;
}
bool EmitenteIsento(const TDocumentoParaRegras& d, const TConfiguracao&) { return IeDoEmitente(d) == "ISENTO"; }
bool IeDoEmitenteInvalida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<bool> valida = IeValida(IeDoEmitente(d), TextoDoFilho(EnderecoDoEmitente(d), "UF"));
    return IeDoEmitente(d) != "ISENTO" && valida.has_value() && !*valida;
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
bool MunicipioDoEmitenteDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !TextoDoFilho(EnderecoDoEmitente(d), "cMun").starts_with(DoIde(d, "cUF"));
}
bool NfceDePessoaFisica(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Emit(d), "CPF") != nullptr;
}
// A state may refuse the Simples Nacional over its sub-limit (CRT 2).
bool SimplesAcimaDoSublimite(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "2";
}

// ---- The recipient: its CPF or CNPJ (not the emitter's own in an NFC-e), a foreigner's id
// without an IE and of the letters the id may hold, its municipality and country, and in an
// NFC-e no IE, no SUFRAMA registration and no taxpayer of the ICMS. In homologation its name
// is the environment's text.
const xmlNode* EnderecoDoDestinatario(const TDocumentoParaRegras& d) { return Filho(Dest(d), "enderDest"); }

bool CpfDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CpfInvalido(Dest(d)); }
bool CnpjDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CnpjInvalido(Dest(d)); }
bool NfceParaOProprioEmitente(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cnpj = TextoDoFilho(Dest(d), "CNPJ");
    return EhNfce(d) && !cnpj.empty() && cnpj == TextoDoFilho(Emit(d), "CNPJ");
}
bool EstrangeiroComIe(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Dest(d), "idEstrangeiro") != nullptr && Filho(Dest(d), "IE") != nullptr;
}
bool IdDeEstrangeiroComOutrosCaracteres(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string id = TextoDoFilho(Dest(d), "idEstrangeiro");
    return std::any_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) == 0 &&
               std::string_view(":.+-/() ").find(static_cast<char>(c)) == std::string_view::npos;
    });
}
bool DestinatarioSemONomeDeHomologacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "tpAmb") == "2" && Dest(d) != nullptr && TextoDoFilho(Dest(d), "xNome") != kDestinatarioHomologacao;
}
bool NfceComIeDoDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Dest(d), "IE") != nullptr;
}
// A recipient of an NFC-e is a non-taxpayer (9): neither a taxpayer (1) nor one exempt of
// registration (2).
bool NfceParaContribuinte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Dest(d), "indIEDest") != nullptr && TextoDoFilho(Dest(d), "indIEDest") != "9";
}
bool NfceComSuframa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Dest(d), "ISUF") != nullptr;
}
bool MunicipioDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarInvalido(EnderecoDoDestinatario(d));
}
bool MunicipioDoDestinatarioDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarDeOutroEstado(EnderecoDoDestinatario(d));
}
constexpr std::string_view kBrasil = "1058";
// A state may refuse a country other than Brazil in an operation that is not with the
// exterior (idDest 3), unless the recipient is a foreigner.
bool PaisDeForaSemExportacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = EnderecoDoDestinatario(d);
    return DoIde(d, "idDest") != "3" && Filho(endereco, "cPais") != nullptr &&
           TextoDoFilho(endereco, "cPais") != kBrasil && Filho(Dest(d), "idEstrangeiro") == nullptr;
}
bool ExteriorNoBrasil(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = EnderecoDoDestinatario(d);
    return TextoDoFilho(endereco, "UF") == "EX" && TextoDoFilho(endereco, "cPais") == kBrasil;
}

// ---- Delivered at home (indPres 4): to a recipient named with its address.
bool EntregaSemDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && Dest(d) == nullptr;
}
bool EntregaSemEndereco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && EnderecoDoDestinatario(d) == nullptr;
}

// ---- The places of pick-up and delivery: their CNPJ or CPF (which a state may check), and
// their municipality, that of abroad (9999999) for a place abroad.
const xmlNode* Retirada(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "retirada"); }
const xmlNode* Entrega(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "entrega"); }
bool CnpjDaRetiradaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CnpjInvalido(Retirada(d)); }
bool CpfDaRetiradaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CpfInvalido(Retirada(d)); }
bool RetiradaNoExteriorComMunicipio(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return LugarNoExteriorComMunicipio(Retirada(d));
}
bool MunicipioDaRetiradaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarInvalido(Retirada(d));
}
bool MunicipioDaRetiradaDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarDeOutroEstado(Retirada(d));
}
bool CnpjDaEntregaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CnpjInvalido(Entrega(d)); }
bool CpfDaEntregaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CpfInvalido(Entrega(d)); }
bool EntregaNoExteriorComMunicipio(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return LugarNoExteriorComMunicipio(Entrega(d));
}
bool MunicipioDaEntregaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarInvalido(Entrega(d));
}
bool MunicipioDaEntregaDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return MunicipioDoLugarDeOutroEstado(Entrega(d));
}

// ---- Those authorised to the XML: valid numbers, and not the recipient, who has it already.
template <typename TTeste>
bool AlgumAutorizado(const TDocumentoParaRegras& d, TTeste quebra) {
    const std::vector<xmlNode*> autorizados = Filhos(d.infNFe, "autXML");
    return std::any_of(autorizados.begin(), autorizados.end(), quebra);
}
bool CnpjAutorizadoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumAutorizado(d, [](const xmlNode* aut) { return CnpjInvalido(aut); });
}
bool CpfAutorizadoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumAutorizado(d, [](const xmlNode* aut) { return CpfInvalido(aut); });
}
bool DestinatarioAutorizado(const TDocumentoParaRegras& d, std::string_view campo) {
    const std::string numero = TextoDoFilho(Dest(d), campo);
    return !numero.empty() &&
           AlgumAutorizado(d, [&](const xmlNode* aut) { return TextoDoFilho(aut, campo) == numero; });
}
bool CnpjDoDestinatarioAutorizado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DestinatarioAutorizado(d, "CNPJ");
}
bool CpfDoDestinatarioAutorizado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DestinatarioAutorizado(d, "CPF");
}

// clang-format off
constexpr TRegra kRegras[] = {
    {"C17-10", 229, IeDoEmitenteDeZeros},
    {"C17-30", 554, EmitenteIsento},
    {"C17-20", 209, IeDoEmitenteInvalida},
    {"C18-10", 718, NfceComIeDeSubstituto},
    {"C12-10", 247, EmitenteDeOutroEstado},
    {"C10-10", 272, MunicipioDoEmitenteInvalido},
    {"C10-20", 273, MunicipioDoEmitenteDeOutroEstado},
    {"C02a-04", 337, NfceDePessoaFisica},
    {"C21-10", 812, SimplesAcimaDoSublimite, {}, kOpcional},
    {"E03-10", 237, CpfDoDestinatarioInvalido},
    {"E02-10", 208, CnpjDoDestinatarioInvalido},
    {"E02-20", 220, NfceParaOProprioEmitente},
    {"E03a-30", 925, EstrangeiroComIe},
    {"E03a-60", 372, IdDeEstrangeiroComOutrosCaracteres},
    {"E04-20", 598, DestinatarioSemONomeDeHomologacao},
    {"E17-10", 729, NfceComIeDoDestinatario},
    {"E16a-10", 789, NfceParaContribuinte},
    {"E18-10", 730, NfceComSuframa},
    {"E10-10", 274, MunicipioDoDestinatarioInvalido},
    {"E10-20", 275, MunicipioDoDestinatarioDeOutroEstado},
    {"E14-20", 511, PaisDeForaSemExportacao, {}, kOpcional},
    {"E14-30", 926, ExteriorNoBrasil},
    {"E01-20", 787, EntregaSemDestinatario},
    {"E05-20", 788, EntregaSemEndereco},
    {"F02-10", 512, CnpjDaRetiradaInvalido, {}, kOpcional},
    {"F02a-10", 540, CpfDaRetiradaInvalido, {}, kOpcional},
    {"F07-10", 513, RetiradaNoExteriorComMunicipio},
    {"F07-20", 276, MunicipioDaRetiradaInvalido},
    {"F07-30", 277, MunicipioDaRetiradaDeOutroEstado},
    {"G02-10", 514, CnpjDaEntregaInvalido, {}, kOpcional},
    {"G02a-10", 541, CpfDaEntregaInvalido, {}, kOpcional},
    {"G07-10", 515, EntregaNoExteriorComMunicipio},
    {"G07-20", 278, MunicipioDaEntregaInvalido},
    {"G07-30", 279, MunicipioDaEntregaDeOutroEstado},
    {"GA02-10", 323, CnpjAutorizadoInvalido},
    {"GA02-20", 324, CnpjDoDestinatarioAutorizado},
    {"GA03-10", 325, CpfAutorizadoInvalido},
    {"GA03-20", 326, CpfDoDestinatarioAutorizado},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosParticipantes() { return kRegras; }

}  // namespace zori::autoridade
