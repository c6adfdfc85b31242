// The rules of the document's dates against its reception, the table's group B, which the
// authority checks before the content of the document: the emission and the entry into
// contingency may lie ahead of the reception by the clock's margin at most; a normal NFC-e's
// emission behind it by 5 minutes at most, one issued in contingency by 24 hours where the
// state refuses it late; an NF-e's emission by 30 days at most; no NFC-e before the first the
// country authorised; the entry into contingency no more than 30 days before the emission.
// Where the state takes a late contingency (the table's reading, the double's default), an
// NFC-e issued in contingency that comes more than 24 hours after its issue is authorised
// out of time (150).
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <chrono>
#include <optional>

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

constexpr auto kMargemDoRelogio = 5min;
constexpr auto kAtrasoNfceNormal = 5min;
constexpr auto kAtrasoDaContingencia = 24h;
constexpr auto kAtrasoMaximo = std::chrono::hours(24 * 30);

std::optional<TInstante> Emissao(const TDocumentoParaRegras& d) { return LerDataHora(DoIde(d, "dhEmi")); }
std::optional<TInstante> EntradaEmContingencia(const TDocumentoParaRegras& d) {
    const std::string dhCont = DoIde(d, "dhCont");
    return dhCont.empty() ? std::nullopt : LerDataHora(dhCont);
}
bool EmitidaAntesDe(const TDocumentoParaRegras& d, std::chrono::system_clock::duration atraso) {
    return *Emissao(d) < d.recebimento - atraso;
}
bool ContingenciaAtrasada(const TDocumentoParaRegras& d) {
    return EhNfce(d) && EmContingencia(d) && EmitidaAntesDe(d, kAtrasoDaContingencia);
}

bool EmissaoFutura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> emissao = Emissao(d);
    return !emissao || *emissao > d.recebimento + kMargemDoRelogio;
}
bool NfceAtrasada(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const bool normalAtrasada = EhNfce(d) && !EmContingencia(d) && EmitidaAntesDe(d, kAtrasoNfceNormal);
    return normalAtrasada || (!c.aceitaContingenciaAtrasada && ContingenciaAtrasada(d));
}
// 2013-03-01, the first NFC-e authorised in the country: no state took one before (each state's
// own start, later, is not held).
bool NfceAntesDaPrimeira(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "dhEmi") < "2013-03-01";
}
bool NfeAntiga(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !EhNfce(d) && EmitidaAntesDe(d, kAtrasoMaximo);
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
// The NF-e's rule of a late emission has no id in the NFC-e's table: the double names it by
// the model and the code.
constexpr TRegra kRegras[] = {
    {"B09-10", 703, EmissaoFutura},
    {"B09-40", 704, NfceAtrasada},
    {"B09-50", 315, NfceAntesDaPrimeira},
    {"NFe-228", 228, NfeAntiga},
    {"B28-30", 558, ContingenciaFutura},
    {"B28-40", 569, ContingenciaAntiga},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDasDatas() { return kRegras; }

bool AutorizadaForaDePrazo(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return configuracao.aceitaContingenciaAtrasada && ContingenciaAtrasada(documento);
}

}  // namespace zori::autoridade
