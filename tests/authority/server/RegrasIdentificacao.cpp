// The rules of who issues the document and of its identification (ide): the state and the
// emitter the authority serves, the municipality of the taxable event, the contingency, the
// series, and what an NFC-e is: an exit inside the state, to the final consumer, present at
// the store or delivered at home, of its own DANFE formats, referring to no other document.
#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/RegrasDoDocumento.h"

#include <cstdlib>

namespace zori::autoridade {
namespace {

bool DeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return DoIde(d, "cUF") != std::to_string(c.cUF);
}
bool CnpjInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cnpj = TextoDoFilho(Emit(d), "CNPJ");
    return !cnpj.empty() && !CnpjValido(cnpj);
}
bool EmitenteForaDoCadastro(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (c.cadastro.empty()) return false;
    std::string emitente = TextoDoFilho(Emit(d), "CNPJ");
    if (emitente.empty()) emitente = TextoDoFilho(Emit(d), "CPF");
    return std::find(c.cadastro.begin(), c.cadastro.end(), emitente) == c.cadastro.end();
}
bool MunicipioDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !DoIde(d, "cMunFG").starts_with(DoIde(d, "cUF"));
}
bool MunicipioDoFatoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(DoIde(d, "cMunFG"));
}

// ---- Contingency: the entry's date and reason go with the contingency types only; an NF-e
// is never issued offline (that type is the NFC-e's).
bool ContingenciaEmEmissaoNormal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !EmContingencia(d) && (!DoIde(d, "dhCont").empty() || !DoIde(d, "xJust").empty());
}
bool ContingenciaSemJustificativa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EmContingencia(d) && (DoIde(d, "dhCont").empty() || DoIde(d, "xJust").empty());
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
bool NfceComOutroDanfe(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "tpImp") != "4" && DoIde(d, "tpImp") != "5";
}
bool NfceDeDevolucao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "finNFe") == "4";
}
bool NfceSemConsumidorFinal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "indFinal") == "0";
}
// Present at the store (1), delivered at home (4), or present outside the store (5).
bool NfceNaoPresencial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    return EhNfce(d) && indPres != "1" && indPres != "4" && indPres != "5";
}
bool SerieForaDaFaixa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "tpEmis") == "1" && SerieReservada(std::atoi(DoIde(d, "serie").c_str()));
}

// clang-format off
constexpr TRegra kRegras[] = {
    {226, DeOutroEstado},
    {207, CnpjInvalido},
    {245, EmitenteForaDoCadastro},
    {271, MunicipioDeOutroEstado},
    {270, MunicipioDoFatoInvalido},
    {556, ContingenciaEmEmissaoNormal},
    {557, ContingenciaSemJustificativa},
    {711, NfeOffline},
    {706, NfceDeEntrada},
    {707, NfceForaDoEstado},
    {708, NfceReferenciada},
    {709, NfceComOutroDanfe},
    {715, NfceDeDevolucao},
    {716, NfceSemConsumidorFinal},
    {717, NfceNaoPresencial},
    {266, SerieForaDaFaixa},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDaIdentificacao() { return kRegras; }

}  // namespace zori::autoridade
