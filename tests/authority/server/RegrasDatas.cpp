// The rules of the document's dates against its reception, which the authority checks once
// the document is known to be no duplicate: the emission and the entry into contingency may
// lie ahead of the reception by the clock's margin at most, and behind it by 30 days at most;
// a normal NFC-e by 5 minutes.
#include "tests/authority/server/RegrasDoDocumento.h"

#include <chrono>
#include <optional>

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

constexpr auto kMargemDoRelogio = 5min;
constexpr auto kAtrasoNfceNormal = 5min;
constexpr auto kAtrasoMaximo = std::chrono::hours(24 * 30);

std::optional<TInstante> Emissao(const TDocumentoParaRegras& d) { return LerDataHora(DoIde(d, "dhEmi")); }
std::optional<TInstante> EntradaEmContingencia(const TDocumentoParaRegras& d) {
    const std::string dhCont = DoIde(d, "dhCont");
    return dhCont.empty() ? std::nullopt : LerDataHora(dhCont);
}

bool EmissaoFutura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> emissao = Emissao(d);
    return !emissao || *emissao > d.recebimento + kMargemDoRelogio;
}
bool NfceNormalAtrasada(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EmContingencia(d) && *Emissao(d) < d.recebimento - kAtrasoNfceNormal;
}
bool EmissaoAntiga(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return *Emissao(d) < d.recebimento - kAtrasoMaximo;
}
bool ContingenciaFutura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> entrada = EntradaEmContingencia(d);
    return entrada && *entrada > d.recebimento + kMargemDoRelogio;
}
bool ContingenciaAntiga(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> entrada = EntradaEmContingencia(d);
    return entrada && *entrada < d.recebimento - kAtrasoMaximo;
}

// clang-format off
constexpr TRegra kRegras[] = {
    {703, EmissaoFutura},
    {704, NfceNormalAtrasada},
    {228, EmissaoAntiga},
    {558, ContingenciaFutura},
    {569, ContingenciaAntiga},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDasDatas() { return kRegras; }

}  // namespace zori::autoridade
