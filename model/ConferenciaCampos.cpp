/*
 * Checks coded fields by their digits or against a table, and hands CPF and CNPJ numbers, cleaned
 * first, to the shared document validator.
 */
#include "model/ConferenciaCampos.h"

#include <string>

#include "model/DocumentoCPFCNPJ.h"
#include "platform/StrUtils.h"

namespace zori::auxiliar {
namespace {

constexpr std::string_view kCodigosUF =
    ".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.90.91.";

}  // namespace

bool ValidarAAMM(std::string_view aamm) {
    if (aamm.size() != 4 || !IsAllDigits(aamm)) return false;
    const int mes = (aamm[2] - '0') * 10 + (aamm[3] - '0');
    return mes >= 1 && mes <= 12;
}

bool ValidarCodigoUF(int codigo) {
    // The dots on both sides force a whole-code match: 2 is sought as ".2.", which the table lacks
    // although 12 and 27 contain that digit.
    return kCodigosUF.find("." + std::to_string(codigo) + ".") != std::string_view::npos;
}

bool ValidarNumeros(std::string_view s) { return IsAllDigits(s); }

bool ValidarCPF(std::string_view numero) {
    return ConferirCPF(LimparDocumento(numero)).situacao == TSituacaoCPFCNPJ::Valido;
}

bool ValidarCNPJ(std::string_view numero) {
    return ConferirCNPJ(LimparDocumento(numero)).situacao == TSituacaoCPFCNPJ::Valido;
}

}  // namespace zori::auxiliar
