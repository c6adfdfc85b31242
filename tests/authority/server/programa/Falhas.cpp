/*
 * Reads fault lines into TFalha records and decides which armed faults apply to each request. A
 * line gives the service or "*", the kind of fault, then name=value fields; LerFalha throws
 * std::invalid_argument for anything it cannot read. TFalhas keeps the armed faults in the order
 * they came, and Proximas uses up their counters request by request. One mutex guards the list in
 * every method.
 */
#include "tests/authority/server/programa/Falhas.h"

#include <charconv>
#include <stdexcept>

namespace zori::autoridade {
namespace {

// Takes the next word off the front of resto. From " vezes=2 ms=5" it returns "vezes=2" and leaves
// " ms=5"; an empty result means the line has ended.
std::string_view ProximaPalavra(std::string_view& resto) {
    const std::size_t inicio = resto.find_first_not_of(" \t\r");
    if (inicio == std::string_view::npos) {
        resto = {};
        return {};
    }
    resto.remove_prefix(inicio);
    const std::size_t fim = resto.find_first_of(" \t\r");
    const std::string_view palavra = resto.substr(0, fim);
    resto.remove_prefix(fim == std::string_view::npos ? resto.size() : fim);
    return palavra;
}

int Numero(std::string_view texto, std::string_view campo) {
    int valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // The whole text must be the number: "12x" stops early and is refused, as are an empty value,
    // a negative one and one too large for int.
    if (erro != std::errc() || fim != texto.data() + texto.size() || valor < 0)
        throw std::invalid_argument("valor inválido em " + std::string(campo) + ": " + std::string(texto));
    return valor;
}

}  // namespace

TFalha LerFalha(std::string_view linha) {
    std::string_view resto = linha;
    TFalha falha;
    const std::string_view servico = ProximaPalavra(resto);
    if (servico.empty()) throw std::invalid_argument("linha vazia");
    // "*" leaves servico empty, which Proximas takes as a match for every service.
    if (servico != "*") {
        falha.servico = ServicoDoNome(servico);
        if (!falha.servico) throw std::invalid_argument("serviço desconhecido: " + std::string(servico));
    }
    const std::string_view tipo = ProximaPalavra(resto);
    bool conhecido = false;
    for (const auto& n : kNomesFalhas)
        if (n.nome == tipo) {
            falha.tipo = n.tipo;
            conhecido = true;
        }
    if (!conhecido) throw std::invalid_argument("falha desconhecida: " + std::string(tipo));

    for (std::string_view palavra = ProximaPalavra(resto); !palavra.empty(); palavra = ProximaPalavra(resto)) {
        const std::size_t igual = palavra.find('=');
        const std::string_view campo = palavra.substr(0, igual);
        const std::string_view valor = igual == std::string_view::npos ? std::string_view() : palavra.substr(igual + 1);
        if (campo == "xmotivo") {
            // The reason runs to the end of the line, spaces and all.
            const std::size_t fim = resto.find_last_not_of(" \t\r");
            // resto still starts with the blank that ended the first word, so "xmotivo=Lote em
            // teste" joins "Lote" and " em teste" unchanged. Any field written after xmotivo
            // becomes part of the reason.
            falha.xMotivo =
                std::string(valor) + std::string(resto.substr(0, fim == std::string_view::npos ? 0 : fim + 1));
            break;
        }
        if (campo == "vezes")
            falha.vezes = Numero(valor, campo);
        else if (campo == "apos")
            falha.apos = Numero(valor, campo);
        else if (campo == "cstat")
            falha.cStat = Numero(valor, campo);
        else if (campo == "ms")
            falha.ms = Numero(valor, campo);
        else
            throw std::invalid_argument("campo desconhecido: " + std::string(palavra));
    }
    const bool pedeCStat = falha.tipo == TTipoFalha::CStat || falha.tipo == TTipoFalha::CStatItem;
    if (pedeCStat && (falha.cStat < 100 || falha.cStat > 999))
        throw std::invalid_argument("a falha " + std::string(tipo) + " pede cstat=NNN");
    // Proximas decrements vezes before comparing it with zero, so a fault armed with 0 would go to
    // -1 and stay in the list.
    if (falha.vezes < 1) throw std::invalid_argument("vezes deve ser ao menos 1");
    return falha;
}

void TFalhas::Armar(const TFalha& falha) {
    // A refusal with nothing to wait for is carried out by the control endpoint at once. Here its
    // countdown would start at -1 and never reach zero.
    if (falha.tipo == TTipoFalha::Recusar && falha.apos == 0) return;
    std::lock_guard guarda(lock_);
    falhas_.push_back(falha);
}

void TFalhas::Limpar() {
    std::lock_guard guarda(lock_);
    falhas_.clear();
}

TFalhasDoPedido TFalhas::Proximas(TServico servico) {
    std::lock_guard guarda(lock_);
    TFalhasDoPedido resultado;
    for (auto it = falhas_.begin(); it != falhas_.end();) {
        if (it->servico && *it->servico != servico) {
            ++it;
            continue;
        }
        if (it->tipo == TTipoFalha::Recusar) {
            // Counts the requests to be answered before the socket closes.
            if (--it->apos == 0) {
                resultado.recusarDepois = *it;
                it = falhas_.erase(it);
            } else {
                ++it;
            }
            continue;
        }
        // Waiting faults count down on each matching request, even one that gets another fault.
        // With apos=1 the first request is skipped and the second is the earliest to be hit.
        if (it->apos > 0) {
            --it->apos;
            ++it;
            continue;
        }
        // A request gets at most one fault besides a refusal: the first ready in arming order.
        // Later ones keep their vezes, but the loop goes on so that their apos still counts.
        if (resultado.falha) {
            ++it;
            continue;
        }
        resultado.falha = *it;
        if (--it->vezes == 0)
            it = falhas_.erase(it);
        else
            ++it;
    }
    return resultado;
}

std::vector<TFalha> TFalhas::Armadas() const {
    std::lock_guard guarda(lock_);
    return falhas_;
}

}  // namespace zori::autoridade
