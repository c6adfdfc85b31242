#pragma once
// The 44-digit access key of an electronic fiscal document: drawing its numeric code,
// building it, and taking a text apart as a key (the key as a value, and where each part
// lies, is TChaveAcesso of model/ChaveAcesso.h).
#include <string>
#include <string_view>

#include "model/VerificacaoChave.h"
#include "platform/DateTime.h"

namespace zori::dfeutil {

// The check digit, the full key check and the extractors shared with the XML helpers.
using auxiliar::ExtrairCNPJCPFChaveAcesso;
using auxiliar::ExtrairModeloChaveAcesso;
using auxiliar::ExtrairSerieChaveAcesso;
using auxiliar::ExtrairTipoEmissaoChaveAcesso;
using auxiliar::GerarDigito;
using auxiliar::ValidarChave;

// True when `acDF` may be the numeric code of document number `anDF`: it differs from the
// number and from the excluded codes of its width (0, repeated digits, ascending runs).
// `aDigitos` is 7 or 8; a smaller width is checked against the 7-digit codes, a larger
// one against the 8-digit codes.
bool ValidarCodigoDFe(int acDF, int anDF, int aDigitos = 8);
// A random numeric code of at most `aDigitos` digits that passes ValidarCodigoDFe.
int GerarCodigoDFe(int anDF, int aDigitos = 8);

// The key of a document. `aCodigo` 0 or -1 draws the numeric code (below -1 writes zeros);
// `aSiteAutorizador` -1 means no site digit, otherwise that digit precedes a 7-digit code
// (drawn with 7 digits when asked to draw). Each field is zero-filled to its width, and a
// value too long for its field keeps its first digits.
std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie, int aNumero,
                             int atpEmi, int aCodigo, int aModelo, int aSiteAutorizador = -1);

// Fields read from the digits of a key; 0 when the field is missing or not numeric.
int ExtrairUFChaveAcesso(std::string_view aChave);
// The numeric code: 6 digits for model 59, 7 for models 62, 66 and 99, 8 otherwise.
int ExtrairCodigoChaveAcesso(std::string_view aChave);
int ExtrairDigitoChaveAcesso(std::string_view aChave);

}  // namespace zori::dfeutil
