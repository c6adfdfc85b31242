// The event service (envEvento): each event of the batch is checked on its own (environment,
// its detail's schema and version, signature, Id, key, author, dates) and registered once
// with a protocol; a cancellation (110111) or a cancellation by substitution (110112) of a
// document the double authorised cancels it: in time 135, late 155, too late 501 (a
// cancellation by substitution has a week); once cancelled, another cancellation answers 580.
// The recipient's events go to the national environment (575 at a state's address) with its
// code as cOrgao, every other event with the key's state (657; 250 for a cancellation). An
// event may not be dated more than 5 minutes before the authorisation of a document issued
// normally (579). A cancellation's key and a cancellation by substitution's substitute have
// rules of their own (RegrasDoCancelamento.h); when asked, a cancellation by substitution is
// the NFC-e's alone (491).
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoCancelamento.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

constexpr auto kToleranciaFutura = 5min;
// How long before the document's authorisation an event may be dated (the clocks' margin).
constexpr auto kToleranciaAntesDaAutorizacao = 5min;

constexpr int kCancelamento = 110111;
constexpr int kSubstituicao = 110112;

// How long after its authorisation a document may be cancelled: in time (135), then late
// (155) while the late window lasts, then refused with the code given. The first row of the
// event and the model (empty: any model) that names the document's state (0: any state)
// holds.
struct TPrazoCancelamento {
    int tpEvento;
    std::string_view modelo;
    int cUF;
    std::chrono::seconds noPrazo, foraDePrazo;
    int tarde;
};

constexpr TPrazoCancelamento kPrazos[] = {
    // São Paulo takes no late cancellation of an NFC-e.
    {kCancelamento, "65", 35, 30min, 30min, 501},
    {kCancelamento, "65", 0, 30min, 24h, 501},
    {kCancelamento, "55", 0, 24h, 168h, 501},
    {kSubstituicao, {}, 0, 168h, 168h, 501},
};

constexpr int kCartaCorrecao = 110110;
// The national environment's code, where the recipient's events are registered.
constexpr int kOrgaoNacional = 91;

bool EhCancelamento(int tpEvento) { return tpEvento == kCancelamento || tpEvento == kSubstituicao; }
// The recipient's acknowledgements of an NF-e (confirmation, awareness, unknown, not done).
bool EhDoDestinatario(int tpEvento) {
    return tpEvento == 210200 || tpEvento == 210210 || tpEvento == 210220 || tpEvento == 210240;
}

struct TDadosEvento {
    std::string id, chave, autor, dhEvento, verEvento, descricao, chNFeRef, cOrgaoAutor;
    int tpEvento = 0, nSeqEvento = 0, cOrgao = 0, tpAmb = 0;
    // The author is named by a CPF rather than a CNPJ.
    bool autorPessoaFisica = false;
    std::string nProt;
};

TDadosEvento LerEvento(const xmlNode* evento) {
    const xmlNode* inf = Filho(evento, "infEvento");
    const xmlNode* detalhe = Filho(inf, "detEvento");
    TDadosEvento e;
    e.id = Atributo(inf, "Id");
    e.chave = TextoDoFilho(inf, "chNFe");
    e.autor = TextoDoFilho(inf, "CNPJ");
    e.autorPessoaFisica = Filho(inf, "CPF") != nullptr;
    if (e.autorPessoaFisica) e.autor = TextoDoFilho(inf, "CPF");
    e.verEvento = TextoDoFilho(inf, "verEvento");
    e.dhEvento = TextoDoFilho(inf, "dhEvento");
    e.tpEvento = std::stoi(TextoDoFilho(inf, "tpEvento"));
    e.nSeqEvento = std::stoi(TextoDoFilho(inf, "nSeqEvento"));
    e.cOrgao = std::stoi(TextoDoFilho(inf, "cOrgao"));
    e.tpAmb = std::stoi(TextoDoFilho(inf, "tpAmb"));
    e.descricao = TextoDoFilho(detalhe, "descEvento");
    e.nProt = TextoDoFilho(detalhe, "nProt");
    e.chNFeRef = TextoDoFilho(detalhe, "chNFeRef");
    e.cOrgaoAutor = TextoDoFilho(detalhe, "cOrgaoAutor");
    return e;
}

// What an event is answered with: the code, and the text when it is not the code's own.
struct TDecisao {
    int cStat = 0;
    std::string xMotivo;
    TDecisao(int codigo) : cStat(codigo) {}  // NOLINT: a code alone is a decision
    TDecisao(const TRegraQuebrada& regra) : cStat(regra.cStat), xMotivo(regra.xMotivo) {}  // NOLINT
};

// The issuer the key names: its CNPJ (series up to 909) or, above, its CPF.
std::string EmissorDaChave(const std::string& chave) {
    const TPartesChave partes = PartesDaChave(chave);
    return std::stoi(partes.serie) <= 909 ? partes.cnpj : partes.cnpj.substr(3);
}

class TServicoEvento : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        std::string respostas;
        for (xmlNode* evento : Filhos(m.raiz, "evento", kNamespaceNFe)) respostas += Decidir(m, evento);
        return Resposta(m, 128, Motivo(128), respostas);
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, Motivo(cStat, xMotivo), {});
    }

private:
    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& respostas) {
        std::string lote = TextoDoFilho(m.raiz, "idLote");
        if (lote.empty() || lote.size() > 15 || !SoDigitos(lote, lote.size())) lote = "0";
        const xmlNode* primeiro = Filho(Filho(m.raiz, "evento"), "infEvento");
        return "<retEnvEvento versao=\"1.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("idLote", lote) + Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) +
               Elemento("verAplic", kVerAplic) +
               Elemento("cOrgao", std::to_string(EstadoDoPedido(r_, TextoDoFilho(primeiro, "cOrgao")))) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) + respostas + "</retEnvEvento>";
    }

    // The answer to one event; registered ones carry their protocol and an Id made of it.
    std::string RetEvento(const TMensagem& m, const TDadosEvento& e, int cStat, const std::string& xMotivo,
                          const std::string& nProt) {
        const int cUF = EstadoDoPedido(r_, e.chave.substr(0, 2));
        return "<retEvento versao=\"1.00\"><infEvento" + (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") +
               ">" + Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cOrgao", std::to_string(EstadoDoPedido(r_, std::to_string(e.cOrgao)))) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) + Elemento("chNFe", e.chave) +
               Elemento("tpEvento", std::to_string(e.tpEvento)) +
               (e.descricao.empty() ? std::string() : Elemento("xEvento", e.descricao)) +
               Elemento("nSeqEvento", std::to_string(e.nSeqEvento)) +
               Elemento("dhRegEvento", DataHoraDoEstado(m.agora, cUF)) +
               (nProt.empty() ? std::string() : Elemento("nProt", nProt)) + "</infEvento></retEvento>";
    }

    // The code the event is answered with: 135 or 155 registers it, any other refuses it.
    TDecisao Regra(const TMensagem& m, xmlNode* evento, const TDadosEvento& e) {
        const bool cancelamento = EhCancelamento(e.tpEvento);
        if (e.tpAmb != r_.configuracao.ambiente) return 252;  // P09-10
        const std::filesystem::path schema = "e" + std::to_string(e.tpEvento) + "_v1.00.xsd";
        if (!std::filesystem::exists(r_.configuracao.pastaSchemas / schema)) return 491;  // MSG-491
        if (e.verEvento != "1.00") return 492;                                            // MSG-492
        const TDocumento detalhe = CopiarParaDocumento(Filho(Filho(evento, "infEvento"), "detEvento"));
        if (!r_.schemas.Validar(detalhe.get(), schema.string()).empty()) return 493;  // MSG-493
        const TResultadoAssinatura assinatura =
            r_.assinaturas.Verificar(m.documento.get(), evento, "infEvento", m.agora);
        if (assinatura.cStat != 0) return assinatura.cStat;
        char id[64];
        std::snprintf(id, sizeof id, "ID%06d%s%02d", e.tpEvento, e.chave.c_str(), e.nSeqEvento);
        if (e.id != id) return 572;             // P07-10
        if (!ChaveValida(e.chave)) return 236;  // P12-10
        TCancelamentoParaRegras paraRegras{
            e.chave,    e.chNFeRef, e.cOrgaoAutor, std::stoi(DataDoEstado(m.agora, r_.configuracao.cUF).substr(2, 2)),
            &r_.estado, nullptr};
        if (cancelamento)
            if (const TRegraQuebrada regra = RegraDaChaveCancelada(paraRegras); regra.cStat != 0) return regra;
        if (cancelamento && !m.nacional && std::stoi(e.chave.substr(0, 2)) != r_.configuracao.cUF)
            return 249;  // P12-40
        if (EhDoDestinatario(e.tpEvento) && !m.nacional) return 575;
        if (e.cOrgao != (EhDoDestinatario(e.tpEvento) ? kOrgaoNacional : std::stoi(e.chave.substr(0, 2))))
            return cancelamento ? 250 : 657;                                                           // P08-10
        if (!e.autorPessoaFisica && !CnpjValido(e.autor)) return 489;                                  // P10-10
        if (e.autorPessoaFisica && !CpfValido(e.autor)) return 490;                                    // P11-10
        if (cancelamento && e.autorPessoaFisica && PartesDaChave(e.chave).modelo == "65") return 408;  // P11-20
        if (assinatura.cnpjCertificado.substr(0, 8) != e.autor.substr(0, 8)) return 213;
        if (cancelamento && e.autor != EmissorDaChave(e.chave)) return 574;  // P12-44
        if (e.tpEvento == kSubstituicao)
            if (const TRegraQuebrada regra = RegraDoPedidoDeSubstituicao(paraRegras); regra.cStat != 0) return regra;
        // 1P10-10: an author the state's registry does not hold issues nothing to cancel.
        if (cancelamento && !r_.configuracao.NoCadastro(e.autor)) return 203;
        if (e.tpEvento == kCartaCorrecao && PartesDaChave(e.chave).modelo == "65") return 784;
        const auto nota = r_.estado.notas.find(e.chave);
        if (nota == r_.estado.notas.end()) return 494;  // 2P12-10
        paraRegras.cancelada = &nota->second;
        const bool semUso = nota->second.SemUso();
        if (e.tpEvento == kCartaCorrecao && semUso) return 580;
        // When asked, a cancellation by substitution is the NFC-e's: both documents are NFC-e.
        if (e.tpEvento == kSubstituicao && r_.configuracao.Ligada("substituicao") &&
            (nota->second.modelo != "65" || PartesDaChave(e.chNFeRef).modelo != "65"))
            return 491;
        const std::optional<TInstante> quando = LerDataHora(e.dhEvento);
        if (!quando || *quando > m.agora + kToleranciaFutura) return 578;  // P13-10
        const std::optional<TInstante> emissao = LerDataHora(nota->second.dhEmi);
        if (emissao && *quando < *emissao) return 577;  // 2P13-10
        if (PartesDaChave(e.chave).tipoEmissao == "1" &&
            *quando <
                std::chrono::floor<std::chrono::seconds>(nota->second.recebimento) - kToleranciaAntesDaAutorizacao)
            return 579;  // 2P13-14
        for (const TEventoRegistrado& registrado : r_.estado.eventos)
            if (registrado.chave == e.chave && registrado.tpEvento == e.tpEvento &&
                registrado.nSeqEvento == e.nSeqEvento)
                return 573;  // 3P15-10
        if (!cancelamento) return 135;
        // A document is cancelled once: a cancellation is the first event of its type.
        if (e.nSeqEvento != 1) return 594;                    // P15-10
        if (semUso) return 580;                               // 2P12-22
        if (e.nProt != nota->second.nProt) return 222;        // 2P23-10
        const int noPrazo = Prazo(e, nota->second, m.agora);  // 2P12-14, 2P12-18
        if (noPrazo != 135 && noPrazo != 155) return noPrazo;
        if (e.tpEvento == kSubstituicao)
            if (const TRegraQuebrada regra = RegraDaSubstituta(paraRegras); regra.cStat != 0) return regra;
        return noPrazo;
    }

    // In time (135), late (155), or too late: the table of deadlines.
    static int Prazo(const TDadosEvento& e, const TNotaAutorizada& nota, TInstante agora) {
        for (const TPrazoCancelamento& prazo : kPrazos) {
            if (prazo.tpEvento != e.tpEvento || (!prazo.modelo.empty() && prazo.modelo != nota.modelo) ||
                (prazo.cUF != 0 && prazo.cUF != nota.cUF))
                continue;
            const auto decorrido = agora - nota.recebimento;
            if (decorrido <= prazo.noPrazo) return 135;
            return decorrido <= prazo.foraDePrazo ? 155 : prazo.tarde;
        }
        return 135;
    }

    std::string Decidir(const TMensagem& m, xmlNode* evento) {
        const TDadosEvento e = LerEvento(evento);
        const TDecisao decisao = Regra(m, evento, e);
        int cStat = decisao.cStat;
        std::string xMotivo = Motivo(cStat, decisao.xMotivo);
        if (m.falha && m.falha->tipo == TTipoFalha::CStatItem) {
            cStat = m.falha->cStat;
            xMotivo = Motivo(cStat, m.falha->xMotivo);
        }
        if (cStat != 135 && cStat != 136 && cStat != 155) return RetEvento(m, e, cStat, xMotivo, {});
        return Registrar(m, evento, e, cStat, xMotivo);
    }

    std::string Registrar(const TMensagem& m, const xmlNode* evento, const TDadosEvento& e, int cStat,
                          const std::string& xMotivo) {
        TEventoRegistrado registro;
        registro.chave = e.chave;
        registro.tpEvento = e.tpEvento;
        registro.nSeqEvento = e.nSeqEvento;
        registro.nProt = r_.estado.NovoProtocolo(EstadoDoPedido(r_, e.chave.substr(0, 2)), m.agora);
        registro.cStat = cStat;
        registro.registro = m.agora;
        registro.autor = e.autor;
        registro.xEvento = e.descricao;
        registro.dhEvento = e.dhEvento;
        registro.cOrgao = e.cOrgao;
        const std::string resposta = RetEvento(m, e, cStat, xMotivo, registro.nProt);
        registro.procEventoNFe = "<procEventoNFe versao=\"1.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
                                 XmlExterno(evento) + resposta + "</procEventoNFe>";
        r_.estado.eventos.push_back(registro);
        const auto nota = r_.estado.notas.find(e.chave);
        if (EhCancelamento(e.tpEvento) && nota != r_.estado.notas.end()) {
            nota->second.cancelada = true;
            nota->second.canceladaForaDePrazo = cStat == 155;
        }
        r_.estado.Distribuir(e.autor, TTipoDistribuido::ResumoEvento, e.chave, r_.estado.eventos.size() - 1);
        r_.estado.Distribuir(e.autor, TTipoDistribuido::Evento, e.chave, r_.estado.eventos.size() - 1);
        return resposta;
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoEvento(TRecursos& recursos) {
    return std::make_unique<TServicoEvento>(recursos);
}

}  // namespace zori::autoridade
