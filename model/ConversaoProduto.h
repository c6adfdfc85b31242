#pragma once
// Codes of the product group and its subgroups: totals indicator, scale, import declaration,
// vehicle, weapon and fuel origin. Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// indTot: member 0 (the value of a new item) writes "1"; the first row, and so the reading
// fallback, is "0" itNaoSomaTotalNFe.
enum class TpcnIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
// indEscala: "S", "N", and the empty code for ieNenhum.
enum class TpcnIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
// tpViaTransp: "1" to "13" in member order.
// clang-format off
enum class TpcnTipoViaTransp : std::uint8_t {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
// clang-format on
// tpIntermedio: "1" to "3".
enum class TpcnTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
// tpOp of a vehicle: "1" to "3", and "0" for toOutros, the last member.
enum class TpcnTipoOperacao : std::uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
// condVeic: "1" to "3".
enum class TpcnCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
// tpArma: "0", "1".
enum class TpcnTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };
// indImport of a fuel origin: "0", "1".
enum class TindImport : std::uint8_t { iiNacional, iiImportado };

std::string indTotToStr(TpcnIndicadorTotal t);
TpcnIndicadorTotal StrToindTot(bool& ok, std::string_view s);
std::string IndEscalaToStr(TpcnIndEscala t);
TpcnIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string TipoViaTranspToStr(TpcnTipoViaTransp t);
TpcnTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioToStr(TpcnTipoIntermedio t);
TpcnTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);
std::string tpOPToStr(TpcnTipoOperacao t);
TpcnTipoOperacao StrTotpOP(bool& ok, std::string_view s);
std::string condVeicToStr(TpcnCondicaoVeiculo t);
TpcnCondicaoVeiculo StrTocondVeic(bool& ok, std::string_view s);
std::string tpArmaToStr(TpcnTipoArma t);
TpcnTipoArma StrTotpArma(bool& ok, std::string_view s);
std::string indImportToStr(TindImport t);
TindImport StrToindImport(bool& ok, std::string_view s);

}  // namespace zori
