#pragma once
// The banner's rule as the data module's header states it, written apart from the code so that
// the tests hold the code to it: the list of causes, the first of which is shown, and the rule
// across cycles, by which only the authority's verdict of the last send stands through a cycle
// that sent nothing. The precedence table's test and the store's two-cycle table read it alike.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "app/FaixaDoCiclo.h"

namespace quiravel::test {

// The header's list, in its order.
inline constexpr TCausaDaFaixa kListaDaFaixa[] = {
    TCausaDaFaixa::Impedimento,     TCausaDaFaixa::SemBanco,
    TCausaDaFaixa::SemConfCaixa,    TCausaDaFaixa::Certificado,
    TCausaDaFaixa::Falha,           TCausaDaFaixa::SemCsc,
    TCausaDaFaixa::EnviosRecusados, TCausaDaFaixa::RelogioDoComputador,
    TCausaDaFaixa::ArquivoRecusado, TCausaDaFaixa::SefazNaoVerificada,
    TCausaDaFaixa::SemSefaz,        TCausaDaFaixa::OutroAmbiente,
    TCausaDaFaixa::EmHomologacao,
};

inline std::size_t PosicaoNaLista(TCausaDaFaixa causa) {
    return static_cast<std::size_t>(std::find(std::begin(kListaDaFaixa), std::end(kListaDaFaixa), causa) -
                                    std::begin(kListaDaFaixa));
}

// The authority's two kinds: the verdict of a send.
inline bool EhVereditoDaSefaz(TCausaDaFaixa causa) {
    return causa == TCausaDaFaixa::SefazNaoVerificada || causa == TCausaDaFaixa::SemSefaz;
}

// What one cycle met, in the order it met them: the causes of its own and, when it sent
// anything, the authority's verdict among them (one of the authority's kinds; none when the
// send reached it).
struct TCicloDaFaixa {
    std::vector<TCausaDaFaixa> causas;
    bool enviou = false;
};

// A cause by the cycle that met it (its place in the cycles given) and its place among that
// cycle's causes.
struct TCausaNoCiclo {
    std::size_t ciclo;
    std::size_t posicao;
    bool operator==(const TCausaNoCiclo&) const = default;
};

// The cause the banner names after the last of `ciclos` (run in that order), or none when it
// is hidden: of the last cycle's own causes and the verdict of the last send, the first of the
// list; of two of one kind, the first met.
inline std::optional<TCausaNoCiclo> CausaMostrada(const std::vector<TCicloDaFaixa>& ciclos) {
    std::optional<TCausaNoCiclo> veredito;
    for (std::size_t i = 0; i < ciclos.size(); ++i) {
        if (!ciclos[i].enviou) continue;
        veredito.reset();
        for (std::size_t p = 0; p < ciclos[i].causas.size(); ++p)
            if (EhVereditoDaSefaz(ciclos[i].causas[p])) veredito = TCausaNoCiclo{i, p};
    }
    const auto causa = [&ciclos](const TCausaNoCiclo& c) { return ciclos[c.ciclo].causas[c.posicao]; };
    std::vector<TCausaNoCiclo> candidatas;
    const std::size_t ultimo = ciclos.size() - 1;
    for (std::size_t p = 0; p < ciclos[ultimo].causas.size(); ++p)
        if (!EhVereditoDaSefaz(ciclos[ultimo].causas[p])) candidatas.push_back({ultimo, p});
    if (veredito) candidatas.push_back(*veredito);
    std::optional<TCausaNoCiclo> mostrada;
    for (const TCausaNoCiclo& candidata : candidatas)
        if (!mostrada || PosicaoNaLista(causa(candidata)) < PosicaoNaLista(causa(*mostrada))) mostrada = candidata;
    return mostrada;
}

}  // namespace quiravel::test
