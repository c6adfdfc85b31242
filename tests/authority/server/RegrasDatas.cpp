// The rules of the document's dates against its reception, which the authority checks once
// the document is known to be no duplicate: the emission and the entry into contingency may
// lie ahead of the reception by the clock's margin at most; the emission behind it by 30
// days at most, a normal NFC-e's by 5 minutes, and no NFC-e before the first the country
// authorised; the entry into contingency no more than 30 days before the emission.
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
// 2013-03-01, the first NFC-e authorised in the country: no state took one before (each state's
// own start, later, is not held).
bool NfceAntesDaPrimeira(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "dhEmi") < "2013-03-01";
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
    return entrada && *entrada < *Emissao(d) - kAtrasoMaximo;
}

// clang-format off
// The NF-e's rule of a late emission, which the double applies to the NFC-e too, has no id in
// the NFC-e's table: the double names it by the model and the code.
constexpr TRegra kRegras[] = {
    {"B09-10", 703, EmissaoFutura},
    {"B09-40", 704, NfceNormalAtrasada},
    {"B09-50", 315, NfceAntesDaPrimeira},
    {"NFe-228", 228, EmissaoAntiga},
    {"B28-30", 558, ContingenciaFutura},
    {"B28-40", 569, ContingenciaAntiga},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDasDatas() { return kRegras; }

}  // namespace zori::autoridade
