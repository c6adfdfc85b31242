#pragma once
// The gap between the authority's clock and this computer's, in the words the log and the
// banner give it. The monitor measures the gap at every answer that gives the authority's own
// instant (a send's, an event's, a consultation's, a voiding's) and dates by the authority's
// clock whatever it sends (IAmbienteDoCupom::AgoraNaAutoridade); the store's own columns, the
// log and the names of files and folders keep this computer's clock.
#include <cstdint>
#include <optional>
#include <string>

namespace quiravel {

// A gap of more than this many seconds is told to the log, once a cycle.
inline constexpr std::int64_t kDiferencaQueSeAvisa = 120;

// The gap (the authority's clock less this computer's, in seconds) with its sign: "10 min 3 s
// adiantado" (this computer's clock ahead), "45 s atrasado", "2 h 5 min adiantado", "3 dias
// atrasado" (from two days on); "em dia" for none.
std::string DiferencaEmPalavras(std::int64_t Segundos);

// "o relógio deste computador está 10 min 3 s adiantado em relação ao da SEFAZ", or, while no
// answer gave the authority's instant, "a diferença entre o relógio deste computador e o da
// SEFAZ ainda não foi medida".
std::string RelogioDoComputador(std::optional<std::int64_t> Segundos);

}  // namespace quiravel
