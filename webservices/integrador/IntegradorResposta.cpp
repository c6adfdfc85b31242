/*
 * Reads the session number and the status block with a local reader, narrowing from Integrador to
 * each child group in turn.
 */
#include "webservices/integrador/IntegradorResposta.h"

#include "collection/Leitor.h"

namespace zori {

void TIntegradorResposta::Clear() {
    Identificador = 0;
    Codigo.clear();
    Valor.clear();
}

void TIntegradorResposta::LerResposta(std::string_view XML) {
    TLeitor leitor;
    leitor.Arquivo = XML;
    if (leitor.rExtrai(1, "Integrador").empty()) return;
    // Both child groups hold a Valor tag, so each field must be read right after its own group is
    // extracted.
    if (!leitor.rExtrai(2, "Identificador").empty())
        Identificador = leitor.rCampo(TpcnTipoCampo::tcInt, "valor").Inteiro();
    if (!leitor.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = leitor.rCampo(TpcnTipoCampo::tcStr, "Codigo").Texto();
        Valor = leitor.rCampo(TpcnTipoCampo::tcStr, "Valor").Texto();
    }
}

}  // namespace zori
