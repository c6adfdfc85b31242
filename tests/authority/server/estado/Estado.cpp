/*
 * Numbers, records and searches what is kept between requests. Protocols and receipts draw on one
 * counter, so no two share a sequence number until the state is reset. Nothing here takes a lock,
 * so calls must come one at a time.
 */
#include "tests/authority/server/estado/Estado.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zori::autoridade {

std::string TEstado::NovoProtocolo(int cUF, TInstante agora) {
    char texto[32];
    // The year is that of the state's local date. State 35 in 2024 with sequence 7 gives
    // 135240000000007.
    std::snprintf(texto, sizeof texto, "1%02d%s%010llu", cUF, DataDoEstado(agora, cUF).substr(2, 2).c_str(),
                  static_cast<unsigned long long>(++sequencial));
    return texto;
}

std::string TEstado::NovoRecibo(int cUF) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%02d1%012llu", cUF, static_cast<unsigned long long>(++sequencial));
    return texto;
}

void TEstado::Distribuir(const std::string& cnpj, TTipoDistribuido tipo, const std::string& chave, std::size_t evento) {
    // Each interested party has a sequence of its own.
    TDistribuido d;
    // The next number is one more than the party's entries so far, so removing single entries
    // would make numbers repeat.
    d.nsu = 1 + static_cast<std::uint64_t>(std::count_if(distribuidos.begin(), distribuidos.end(),
                                                         [&](const TDistribuido& x) { return x.cnpj == cnpj; }));
    d.cnpj = cnpj;
    d.tipo = tipo;
    d.chave = chave;
    d.evento = evento;
    distribuidos.push_back(d);
}

const TNotaAutorizada* TEstado::NotaDoNumero(const std::string& cnpj, const std::string& modelo, int serie,
                                             int numero) const {
    // Series and number are compared as integers, so "001" matches 1; the stored texts must
    // therefore be numeric.
    for (const auto& [chave, nota] : notas)
        if (nota.cnpj == cnpj && nota.modelo == modelo && std::stoi(nota.serie) == serie &&
            std::stoi(nota.numero) == numero)
            return &nota;
    return nullptr;
}

bool TEstado::ConsultaRepetida(const std::string& consulta, TInstante agora, std::chrono::seconds intervalo) {
    // Queries made while the rule is off are not counted.
    if (intervalo.count() <= 0) return false;
    const auto anterior = consultas.find(consulta);
    // A query made exactly intervalo after the last one is not repeated.
    const bool repetida = anterior != consultas.end() && agora - anterior->second < intervalo;
    // Written after the comparison, since the iterator refers to this same entry. Repeated queries
    // are noted too and restart the wait: with 60 seconds, queries at 0, 50 and 100 make the last
    // two repeated.
    consultas[consulta] = agora;
    return repetida;
}

const TInutilizacao* TEstado::InutilizacaoDoNumero(const std::string& cnpj, int modelo, int serie, int numero) const {
    // Both ends of a range count as voided, and the first matching range is returned.
    for (const auto& i : inutilizacoes)
        if (i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && i.inicio <= numero && numero <= i.fim)
            return &i;
    return nullptr;
}

}  // namespace zori::autoridade
