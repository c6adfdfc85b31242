// The protocol query (consSitNFe) by access key: the document's protocol while it stands
// authorised; 101 (151 when the cancellation was late, or 155 with the optional
// "situacao155") with every event registered for it once cancelled; 217 for a key the double
// never authorised (562 or 561 naming the key of the document it differs from only in its code
// or its month), 226 for a key of another state. The "cstat-item" fault changes the code the
// protocol carries in this reply only.
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/servicos/Protocolos.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

namespace zori::autoridade {
namespace {

class TServicoConsulta : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        if (TextoDoFilho(m.raiz, "tpAmb") != std::to_string(r_.configuracao.ambiente)) return Recusar(m, 252, {});
        const std::string chave = TextoDoFilho(m.raiz, "chNFe");
        if (!ChaveValida(chave)) return Recusar(m, 236, {});
        if (r_.estado.ConsultaRepetida("chave " + chave, m.agora,
                                       std::chrono::seconds(r_.configuracao.consumoIndevido)))
            return Recusar(m, 656, {});
        if (std::stoi(chave.substr(0, 2)) != r_.configuracao.cUF) return Recusar(m, 226, {});
        const auto it = r_.estado.notas.find(chave);
        if (it == r_.estado.notas.end()) return ChaveNaoAutorizada(m, chave);
        const TNotaAutorizada& nota = it->second;

        const bool mudaProtocolo = m.falha && m.falha->tipo == TTipoFalha::CStatItem;
        std::string conteudo = mudaProtocolo ? ProtNFe(nota, m.falha->cStat, m.falha->xMotivo) : ProtNFe(nota);
        for (const TEventoRegistrado& evento : r_.estado.eventos)
            if (evento.chave == chave) conteudo += evento.procEventoNFe;
        int cStat = nota.cStat;
        std::string xMotivo = nota.xMotivo;
        if (nota.cancelada) {
            cStat = !nota.canceladaForaDePrazo ? 101 : r_.configuracao.Ligada("situacao155") ? 155 : 151;
            xMotivo = Motivo(cStat);
        }
        return Resposta(m, cStat, xMotivo, conteudo);
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, Motivo(cStat, xMotivo), {});
    }

private:
    // 217, unless an authorised document differs from the key only in its code (562) or only
    // in its month (561): the answer names the document's key.
    std::string ChaveNaoAutorizada(const TMensagem& m, const std::string& chave) {
        const TPartesChave pedida = PartesDaChave(chave);
        for (const auto& [outra, nota] : r_.estado.notas) {
            TPartesChave autorizada = PartesDaChave(outra);
            const bool outroCodigo = autorizada.codigo != pedida.codigo;
            const bool outroMes = autorizada.anoMes != pedida.anoMes;
            autorizada.codigo = pedida.codigo;
            autorizada.anoMes = pedida.anoMes;
            if (outroCodigo == outroMes || !Iguais(autorizada, pedida)) continue;
            const int cStat = outroCodigo ? 562 : 561;
            return Recusar(m, cStat, Motivo(cStat) + " [chNFe:" + outra + "]");
        }
        return Recusar(m, 217, {});
    }

    static bool Iguais(const TPartesChave& a, const TPartesChave& b) {
        return a.cUF == b.cUF && a.anoMes == b.anoMes && a.cnpj == b.cnpj && a.modelo == b.modelo &&
               a.serie == b.serie && a.numero == b.numero && a.tipoEmissao == b.tipoEmissao && a.codigo == b.codigo;
    }

    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& conteudo) {
        std::string chave = TextoDoFilho(m.raiz, "chNFe");
        if (!SoDigitos(chave, 44)) chave = std::string(44, '0');
        const int cUF = EstadoDoPedido(r_, chave.substr(0, 2));
        return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("cUF", std::to_string(cUF)) + Elemento("dhRecbto", DataHoraDoEstado(m.agora, cUF)) +
               Elemento("chNFe", chave) + conteudo + "</retConsSitNFe>";
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoConsulta(TRecursos& recursos) {
    return std::make_unique<TServicoConsulta>(recursos);
}

}  // namespace zori::autoridade
