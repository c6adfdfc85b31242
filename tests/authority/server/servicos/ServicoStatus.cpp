// The status service (consStatServ): 107 while the double runs; 410 for another state (MSG-410); a
// test makes it answer 108 or 109 with the "cstat" fault.
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

class TServicoStatus : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    // The checks run in a fixed order and the first mismatch answers: environment (252), state
    // (410), then repetition (656). The repetition check comes last, so a request refused by the
    // first two never reaches ConsultaRepetida. Values are compared as text, so a missing tpAmb or
    // cUF reads as empty and is refused.
    std::string Processar(TMensagem& m) override {
        if (TextoDoFilho(m.raiz, "tpAmb") != std::to_string(r_.configuracao.ambiente)) return Recusar(m, 252, {});
        const std::string cUF = TextoDoFilho(m.raiz, "cUF");
        if (cUF != std::to_string(r_.configuracao.cUF)) return Recusar(m, 410, {});
        if (r_.estado.ConsultaRepetida("status " + cUF, m.agora, std::chrono::seconds(r_.configuracao.consumoIndevido)))
            return Recusar(m, 656, {});
        return Resposta(m, 107, Motivo(107), Elemento("tMed", std::to_string(r_.configuracao.tMed)));
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        // A short stop announces when the service is expected back.
        const int cUF = EstadoDoPedido(r_, TextoDoFilho(m.raiz, "cUF"));
        // Only 108 carries dhRetorno, fifteen minutes after m.agora; for other codes the string is
        // empty and adds nothing to the reply.
        const std::string retorno = cStat == 108 ? Elemento("dhRetorno", DataHoraDoEstado(m.agora + 15min, cUF)) : "";
        return Resposta(m, cStat, Motivo(cStat, xMotivo), retorno);
    }

private:
    // Builds the reply for both Processar and Recusar. resto goes in as it is, without escaping,
    // so a caller must pass finished elements or an empty string. The state from EstadoDoPedido
    // fills cUF and also sets the local time of dhRecbto.
    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& resto) {
        const int cUF = EstadoDoPedido(r_, TextoDoFilho(m.raiz, "cUF"));
        return "<retConsStatServ versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("cUF", std::to_string(cUF)) + Elemento("dhRecbto", DataHoraDoEstado(m.agora, cUF)) + resto +
               "</retConsStatServ>";
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoStatus(TRecursos& recursos) {
    return std::make_unique<TServicoStatus>(recursos);
}

}  // namespace zori::autoridade
