/*
 * Writes the command envelope as a run of group and field calls on the caller's generator, keeping
 * no text of its own. A group is closed by passing its name with a leading slash, so the nesting
 * holds only if calls come in order: GerarMetodo, an optional constructor, the parameters, then
 * FinalizarMetodo.
 */
#include "webservices/integrador/IntegradorEnvelope.h"

#include <string>

#include "model/EscaparXML.h"

namespace zori {
namespace {

constexpr int kMinimo = 1;
constexpr int kMaximo = 99;
constexpr int kObrigatorio = 1;

// A group opened with its Nome attribute; the name is escaped so that no name can break
// the envelope.
std::string ComNome(std::string_view Grupo, std::string_view Nome) {
    // The attribute travels inside the group name: Componente with VFP-e gives Componente
    // Nome="VFP-e", while the closing call passes only /Componente.
    return std::string(Grupo) + " Nome=\"" + auxiliar::EscaparTextoXML(Nome) + "\"";
}

}  // namespace

void TMetodo::GerarMetodo(int Valor, std::string_view Componente, std::string_view Metodo) {
    FGerador.wGrupo("Integrador");
    FGerador.wGrupo("Identificador");
    FGerador.wCampo(TpcnTipoCampo::tcStr, "", "Valor", kMinimo, kMaximo, kObrigatorio, std::to_string(Valor),
                    "Valor do Identificador");
    FGerador.wGrupo("/Identificador");
    FGerador.wGrupo(ComNome("Componente", Componente));
    FGerador.wGrupo(ComNome("Metodo", Metodo));
    // FinalizarMetodo reads this flag again, so whoever opens Parametros by hand must set it back
    // to true before closing.
    if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

void TMetodo::FinalizarMetodo() {
    if (AdicionarParametros) FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Metodo");
    FGerador.wGrupo("/Componente");
    FGerador.wGrupo("/Integrador");
}

void TParametro::GerarParametro(std::string_view Nome, const TValorCampo& Valor, TpcnTipoCampo Tipo,
                                bool ParseTextoXML) {
    FGerador.wGrupo("Parametro");
    FGerador.wCampo(TpcnTipoCampo::tcStr, "", "Nome", kMinimo, kMaximo, kObrigatorio, Nome, "Nome do Parâmetro");
    // ParseTextoXML reaches only the value; the name above is written without it.
    FGerador.wCampo(Tipo, "", "Valor", kMinimo, kMaximo, kObrigatorio, Valor, "Valor do Parâmetro", ParseTextoXML);
    FGerador.wGrupo("/Parametro");
}

// Opens and closes a Parametros group of its own, so it belongs after GerarMetodo and before the
// method's Parametros group opens.
void TConstrutor::GerarConstructor(std::string_view Nome, std::string_view Valor) {
    FGerador.wGrupo("Construtor");
    FGerador.wGrupo("Parametros");
    FGerador.wGrupo("Parametro");
    FGerador.wCampo(TpcnTipoCampo::tcStr, "", "Nome", kMinimo, kMaximo, kObrigatorio, Nome, "Nome do Construtor");
    FGerador.wCampo(TpcnTipoCampo::tcStr, "", "Valor", kMinimo, kMaximo, kObrigatorio, Valor, "Valor do Construtor");
    FGerador.wGrupo("/Parametro");
    FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Construtor");
}

}  // namespace zori
