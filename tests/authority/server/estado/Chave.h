#pragma once
// Access keys and taxpayer numbers as the authority checks them.
#include <string>
#include <string_view>

namespace zori::autoridade {

// The modulo-11 check digit of the first 43 digits of a key.
int DigitoDaChave(std::string_view digitos43);
// 44 digits whose last one is their check digit.
bool ChaveValida(std::string_view chave);

// The fields an access key is made of.
struct TPartesChave {
    std::string cUF, anoMes, cnpj, modelo, serie, numero, tipoEmissao, codigo;
};
TPartesChave PartesDaChave(std::string_view chave);

// The series 900 to 999, which are not the normal emission's.
bool SerieReservada(int serie);

// 14 digits with both check digits right, not all the same digit.
bool CnpjValido(std::string_view cnpj);
bool SoDigitos(std::string_view texto, std::size_t tamanho);

}  // namespace zori::autoridade
