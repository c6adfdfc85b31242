#pragma once
// Which number a processed voiding voided. A number is voided once, and its voiding is known
// by the issuer, the model, the series, the number and the environment, never by the voiding's
// ID: the ID carries the year the request was sent, so a request of 31 December and its
// repetition in January carry two, and the authority answers the second 563 (already voided)
// with the first's acceptance saved under the first's ID.
#include <optional>
#include <string>
#include <string_view>

#include "app/cupom/inutilizacao/NumeroDaSerie.h"
#include "model/ConversaoGeral.h"

namespace quiravel {

// What a processed voiding (ProcInutNFe) holds: the request's ID, issuer (digits), model,
// series, range and environment, and the answer's code and protocol. All empty (cStat 0) for a
// text that is not one.
struct TInutilizacaoProcessada {
    std::string ID;
    int cStat = 0;
    std::string Protocolo;
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    zori::TpcnTipoAmbiente Ambiente = zori::TpcnTipoAmbiente::taHomologacao;

    // The authority accepted the voiding (102) and gave it a protocol.
    bool Homologada() const;
};

// The number an accepted voiding of that number alone voided; nothing for a refusal, a range
// or a voiding that names no number. (The monitor voids one number at a time; a range is the
// till's own, with a record of its own.)
std::optional<TNumeroDaSerie> NumeroInutilizado(const TInutilizacaoProcessada& Inutilizacao);

}  // namespace quiravel
