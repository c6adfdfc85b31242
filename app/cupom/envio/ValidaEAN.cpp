/*
 * Checks a barcode by bringing the 8 and 12 digit forms to 13 with zeros in front, computing the
 * check digit of all but the last digit, and comparing it with that last digit.
 */
#include "app/cupom/envio/ValidaEAN.h"

#include <string>

#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace quiravel {

bool ValidaEAN(std::string_view Numero) {
    for (char c : Numero)
        if (c < '0' || c > '9') return false;
    const std::size_t tamanho = Numero.size();
    if (tamanho != 8 && tamanho != 12 && tamanho != 13 && tamanho != 14) return false;
    // 8 and 12 digits are read as 13; 14 stays 14.
    const std::string codigo = tamanho < 13 ? zori::PadLeft(Numero, 13, '0') : std::string(Numero);
    const std::string semDigito = codigo.substr(0, codigo.size() - 1);
    // Twelve zeros can only be the body of the 13-digit form; a 14-digit code leaves thirteen
    // digits here and does not match.
    if (semDigito == std::string(12, '0')) return false;
    return zori::validador::CalcularDV(semDigito) == codigo.substr(codigo.size() - 1);
}

}  // namespace quiravel
