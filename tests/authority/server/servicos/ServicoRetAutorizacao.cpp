// The receipt query (consReciNFe) of an asynchronous batch: 105 as many times as the
// double was told and until the average time announced has passed on its clock, then 104
// with the protocol of each document; 106 for a receipt it never gave; 656 for the same
// receipt asked again too soon, when the double is told to watch for it.
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

namespace zori::autoridade {
namespace {

class TServicoRetAutorizacao : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        if (TextoDoFilho(m.raiz, "tpAmb") != std::to_string(r_.configuracao.ambiente)) return Recusar(m, 252, {});
        const auto it = r_.estado.lotes.find(TextoDoFilho(m.raiz, "nRec"));
        if (it == r_.estado.lotes.end()) return Recusar(m, 106, {});
        TLoteRecebido& lote = it->second;
        if (r_.estado.ConsultaRepetida("recibo " + it->first, m.agora,
                                       std::chrono::seconds(r_.configuracao.consumoIndevido)))
            return Recusar(m, 656, {});
        if (lote.emProcessamento > 0 || m.agora < lote.pronto) {
            if (lote.emProcessamento > 0) --lote.emProcessamento;
            return Resposta(m, lote.cUF, 105, Motivo(105), {});
        }
        std::string protocolos;
        for (const std::string& protocolo : lote.protocolos) protocolos += protocolo;
        return Resposta(m, lote.cUF, 104, Motivo(104), protocolos);
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, EstadoDoPedido(r_, TextoDoFilho(m.raiz, "nRec").substr(0, 2)), cStat, Motivo(cStat, xMotivo),
                        {});
    }

private:
    std::string Resposta(const TMensagem& m, int cUF, int cStat, const std::string& xMotivo,
                         const std::string& protocolos) {
        std::string recibo = TextoDoFilho(m.raiz, "nRec");
        if (!SoDigitos(recibo, 15)) recibo = std::string(15, '0');
        return "<retConsReciNFe versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("nRec", recibo) + Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("cUF", std::to_string(cUF)) + Elemento("dhRecbto", DataHoraDoEstado(m.agora, cUF)) +
               protocolos + "</retConsReciNFe>";
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoRetAutorizacao(TRecursos& recursos) {
    return std::make_unique<TServicoRetAutorizacao>(recursos);
}

}  // namespace zori::autoridade
