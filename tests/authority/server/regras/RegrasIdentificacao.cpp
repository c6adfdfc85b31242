// The rules of who issues the document and of its identification (ide): the state and the
// emitter the authority serves (held in its registry, under its IE), the key's numeric code,
// the municipality of the taxable event, the contingency, what an NFC-e is (an exit inside
// the state, to the final consumer, present at the store or delivered at home, of its own
// DANFE formats, referring to no other document), the indicator of an intermediary against
// the buyer's presence, and the series and the group (avulsa) of who issues it: the
// taxpayer, or the tax office itself.
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace zori::autoridade {
namespace {

bool DeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return DoIde(d, "cUF") != std::to_string(c.cUF);
}
bool CnpjDoEmitenteInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) { return CnpjInvalido(Emit(d)); }
// ---- The emitter against the state's registry, when the double is given one: its number is
// there, and so is its IE when the registry names the IEs of its number (one IE may be
// several numbers' own, as in the regime of a single IE).
std::string Emitente(const TDocumentoParaRegras& d) {
    const std::string cnpj = TextoDoFilho(Emit(d), "CNPJ");
    return cnpj.empty() ? TextoDoFilho(Emit(d), "CPF") : cnpj;
}
template <typename TTeste>
bool AlgumInscrito(const TConfiguracao& c, TTeste teste) {
    return std::any_of(c.cadastro.begin(), c.cadastro.end(), teste);
}
bool IeConhecida(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return AlgumInscrito(c, [&](const TInscrito& i) { return i.numero == Emitente(d) && !i.ie.empty(); });
}
bool EhDoEmitente(const TDocumentoParaRegras& d, const TInscrito& i) {
    return i.numero == Emitente(d) && i.ie == TextoDoFilho(Emit(d), "IE");
}
bool IeDoEmitenteForaDoCadastro(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const std::string ie = TextoDoFilho(Emit(d), "IE");
    return IeConhecida(d, c) && !AlgumInscrito(c, [&](const TInscrito& i) { return i.ie == ie; });
}
bool IeDeOutroEmitente(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return IeConhecida(d, c) && !AlgumInscrito(c, [&](const TInscrito& i) { return EhDoEmitente(d, i); });
}
bool EmitenteForaDoCadastro(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return !c.NoCadastro(Emitente(d));
}

// The key's numeric code (cNF) is not the document's number nor a trivial run of digits:
// eight alike, or eight rising by one (after 9 comes 0). The number is compared as it is
// written, so a number shorter than the code's eight digits is never the code.
bool CodigoNumericoTrivial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cNF = DoIde(d, "cNF");
    if (cNF.size() != 8) return false;
    if (cNF == DoIde(d, "nNF")) return true;
    bool iguais = true, crescentes = true;
    for (std::size_t i = 1; i < cNF.size(); ++i) {
        iguais = iguais && cNF[i] == cNF[0];
        crescentes = crescentes && (cNF[i] - '0') == (cNF[i - 1] - '0' + 1) % 10;
    }
    return iguais || crescentes;
}

bool MunicipioDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !DoIde(d, "cMunFG").starts_with(DoIde(d, "cUF"));
}
bool MunicipioDoFatoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(DoIde(d, "cMunFG"));
}
// An NFC-e is the sale itself: no moment of the goods' leaving apart from its issue.
bool NfceComSaida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Ide(d), "dhSaiEnt") != nullptr;
}

// ---- Contingency. The state's own authoriser takes no emission of the contingency
// authorisers' types (3, 6, 7); an NFC-e's contingency is the offline one (9), which a state
// may refuse too, as it may refuse the NF-e's other types (2, 4, 5) in an NFC-e. The entry's
// date and reason go with the contingency types only; an NF-e is never issued offline.
bool TipoDeEmissaoEntre(const TDocumentoParaRegras& d, std::initializer_list<std::string_view> tipos) {
    const std::string tpEmis = DoIde(d, "tpEmis");
    return std::find(tipos.begin(), tipos.end(), tpEmis) != tipos.end();
}
bool EmissaoDeOutroAutorizador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TipoDeEmissaoEntre(d, {"3", "6", "7"});
}
bool NfceOffline(const TDocumentoParaRegras& d, const TConfiguracao&) { return EhNfce(d) && DoIde(d, "tpEmis") == "9"; }
bool NfceEmContingenciaDaNfe(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && TipoDeEmissaoEntre(d, {"2", "4", "5"});
}
bool ContingenciaEmEmissaoNormal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !EmContingencia(d) && (!DoIde(d, "dhCont").empty() || !DoIde(d, "xJust").empty());
}
bool ContingenciaSemJustificativa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TipoDeEmissaoEntre(d, {"2", "4", "5", "9"}) && (DoIde(d, "dhCont").empty() || DoIde(d, "xJust").empty());
}
bool NfeOffline(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Modelo(d) == "55" && DoIde(d, "tpEmis") == "9";
}

// ---- What an NFC-e is.
bool NfceDeEntrada(const TDocumentoParaRegras& d, const TConfiguracao&) { return EhNfce(d) && DoIde(d, "tpNF") == "0"; }
bool NfceForaDoEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "idDest") != "1";
}
bool NfceReferenciada(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Ide(d), "NFref") != nullptr;
}
// A state may refuse a reference to a fiscal coupon (refECF).
bool CupomFiscalReferenciado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::vector<xmlNode*> referencias = Filhos(Ide(d), "NFref");
    return std::any_of(referencias.begin(), referencias.end(),
                       [](const xmlNode* ref) { return Filho(ref, "refECF") != nullptr; });
}
bool NfceComOutroDanfe(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "tpImp") != "4" && DoIde(d, "tpImp") != "5";
}
// Normal (1): not a complement (2), an adjustment (3) nor a return (4).
bool NfceDeOutraFinalidade(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "finNFe") != "1";
}
bool NfceSemConsumidorFinal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "indFinal") == "0";
}
// Present at the store (1) or delivered at home (4).
bool NfceNaoPresencial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    return EhNfce(d) && indPres != "1" && indPres != "4";
}
// A state may refuse the delivery at home.
bool NfceEntregueEmCasa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d);
}

// ---- The indicator of an intermediary (indIntermed) goes with a normal sale away from the
// store (2 internet, 3 phone, 4 delivered at home, 9 other), unless it sells energy or
// communication; a sale whose presence is none of those (0 not applicable, 5 presential
// away from the store) has no intermediary.
bool CfopDeEnergiaOuComunicacao(std::string_view cfop) {
    const int n = std::atoi(std::string(cfop).c_str());
    return n == 5205 || n == 5206 || n == 5207 || (n >= 5251 && n <= 5258) || (n >= 5301 && n <= 5307);
}
bool SemIndicadorDeIntermediador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    const bool aDistancia = indPres == "2" || indPres == "3" || indPres == "4" || indPres == "9";
    return aDistancia && DoIde(d, "tpNF") == "1" && DoIde(d, "finNFe") == "1" &&
           Filho(Ide(d), "indIntermed") == nullptr &&
           !AlgumProduto(d, [](const xmlNode* prod) { return CfopDeEnergiaOuComunicacao(TextoDoFilho(prod, "CFOP")); });
}
bool IntermediadorSemVenda(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    return (indPres == "0" || indPres == "5") && DoIde(d, "indIntermed") == "1";
}

// ---- The series and the group of who issues the document: the taxpayer (procEmi 0 or 3)
// in the series 0 to 889 and 920 to 969, the ones over 909 a CPF's; the tax office itself
// (procEmi 1 or 2, a "nota fiscal avulsa") in the series 890 to 919, issued normally or at a
// contingency authoriser, and with its group (avulsa).
int Serie(const TDocumentoParaRegras& d) { return std::atoi(DoIde(d, "serie").c_str()); }
bool EmitidaPeloFisco(const TDocumentoParaRegras& d) {
    const std::string procEmi = DoIde(d, "procEmi");
    return procEmi == "1" || procEmi == "2";
}
bool SerieForaDaDoContribuinte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const int serie = Serie(d);
    return !EmitidaPeloFisco(d) && serie > 889 && (serie < 920 || serie > 969);
}
bool SerieForaDaDoFisco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EmitidaPeloFisco(d) && (Serie(d) < 890 || Serie(d) > 919);
}
bool FiscoEmContingencia(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EmitidaPeloFisco(d) && !TipoDeEmissaoEntre(d, {"1", "6", "7"});
}
bool SerieDeCpfComCnpj(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Emit(d), "CNPJ") != nullptr && Serie(d) > 909;
}
bool AvulsaDoContribuinte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !EmitidaPeloFisco(d) && Filho(d.infNFe, "avulsa") != nullptr;
}
bool FiscoSemAvulsa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EmitidaPeloFisco(d) && Filho(d.infNFe, "avulsa") == nullptr;
}

// The NF-e's own rule (the NFC-e's contingency is the offline one) has no id in the NFC-e's
// table: the double names it by the model and the code.
// clang-format off
constexpr TRegra kRegras[] = {
    {"B02-10", 226, DeOutroEstado},
    {"C02-10", 207, CnpjDoEmitenteInvalido},
    {"1C17-10", 230, IeDoEmitenteForaDoCadastro},
    {"1C17-20", 231, IeDeOutroEmitente},
    {"1C17-60", 245, EmitenteForaDoCadastro},
    {"B03-10", 897, CodigoNumericoTrivial},
    {"B12-20", 271, MunicipioDeOutroEstado},
    {"B12-10", 270, MunicipioDoFatoInvalido},
    {"B10-10", 705, NfceComSaida},
    {"B22-30", 570, EmissaoDeOutroAutorizador},
    {"B22-20", 712, NfceOffline, {}, kOpcional},
    {"B22-34", 714, NfceEmContingenciaDaNfe, {}, kOpcional},
    {"B28-10", 556, ContingenciaEmEmissaoNormal},
    {"B28-20", 557, ContingenciaSemJustificativa},
    {"NFe-711", 711, NfeOffline},
    {"B11-10", 706, NfceDeEntrada},
    {"B11a-10", 707, NfceForaDoEstado},
    {"BA01-10", 708, NfceReferenciada},
    {"BA20-30", 924, CupomFiscalReferenciado, {}, kOpcional},
    {"B21-10", 709, NfceComOutroDanfe},
    {"B25-20", 715, NfceDeOutraFinalidade},
    {"B25a-10", 716, NfceSemConsumidorFinal},
    {"B25b-20", 717, NfceNaoPresencial},
    {"B25b-30", 785, NfceEntregueEmCasa, {}, kOpcional},
    {"B25c-10", 434, SemIndicadorDeIntermediador},
    {"B25c-20", 435, IntermediadorSemVenda},
    {"B26-10", 244, SerieForaDaDoContribuinte},
    {"B26-20", 451, SerieForaDaDoFisco},
    {"B26-30", 370, FiscoEmContingencia},
    {"C02-30", 503, SerieDeCpfComCnpj},
    {"D01-10", 403, AvulsaDoContribuinte},
    {"D01-20", 369, FiscoSemAvulsa},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDaIdentificacao() { return kRegras; }

}  // namespace zori::autoridade
