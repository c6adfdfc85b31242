// The rules of who issues the document and of its identification (ide): the state and the
// emitter the authority serves, the key's numeric code, the municipality of the taxable
// event, the contingency, the series, what an NFC-e is (an exit inside the state, to the final
// consumer, present at the store or delivered at home, of its own DANFE formats, referring to
// no other document) and the indicator of an intermediary against the buyer's presence.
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
// The key's numeric code (cNF) is not the document's number nor a trivial run of digits:
// eight alike, or eight rising by one (after 9 comes 0).
bool CodigoNumericoTrivial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cNF = DoIde(d, "cNF");
    if (cNF.size() != 8) return false;
    if (std::atol(cNF.c_str()) == std::atol(DoIde(d, "nNF").c_str())) return true;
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
// Present at the store (1) or delivered at home (4).
bool NfceNaoPresencial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    return EhNfce(d) && indPres != "1" && indPres != "4";
}

// ---- The indicator of an intermediary (indIntermed) goes with a sale away from the store
// (2 internet, 3 phone, 4 delivered at home, 9 other), not with one at the store (1).
bool SemIndicadorDeIntermediador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    const bool aDistancia = indPres == "2" || indPres == "3" || indPres == "4" || indPres == "9";
    return aDistancia && Filho(Ide(d), "indIntermed") == nullptr;
}
bool IntermediadorNaLoja(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "indPres") == "1" && Filho(Ide(d), "indIntermed") != nullptr;
}
bool SerieForaDaFaixa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "tpEmis") == "1" && SerieReservada(std::atoi(DoIde(d, "serie").c_str()));
}

// clang-format off
constexpr TRegra kRegras[] = {
    {226, DeOutroEstado},
    {207, CnpjInvalido},
    {245, EmitenteForaDoCadastro},
    {897, CodigoNumericoTrivial},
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
    {434, SemIndicadorDeIntermediador},
    {435, IntermediadorNaLoja},
    {266, SerieForaDaFaixa},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDaIdentificacao() { return kRegras; }

}  // namespace zori::autoridade
