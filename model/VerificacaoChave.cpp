#include "model/VerificacaoChave.h"

#include "model/ConferenciaCampos.h"
#include "model/Modulo11.h"
#include "platform/StrUtils.h"

namespace zori::auxiliar {
namespace {

// Digits of the key before its check digit.
constexpr std::size_t kDigitosAntesDoDV = 43;

// A stretch of the text by 1-based position; shorter or empty past the end.
std::string_view Trecho(std::string_view texto, std::size_t posicao, std::size_t tamanho) {
    if (posicao - 1 >= texto.size()) return {};
    return texto.substr(posicao - 1, tamanho);
}

int Inteiro(std::string_view texto) { return StrToIntDef(texto, 0); }

}  // namespace

bool GerarDigito(int& digito, std::string_view chave) {
    const std::string digitos = OnlyNumber(chave);
    digito = 0;
    if (digitos.size() < kDigitosAntesDoDV) return false;
    // Weights 2 to 9 from the right.
    const int resto = RestoModulo11(std::string_view(digitos).substr(0, kDigitosAntesDoDV));
    digito = resto < 2 ? 0 : 11 - resto;
    return digitos.size() == kDigitosAntesDoDV;
}

bool ValidarChave(std::string_view chave) {
    const std::string digitos = OnlyNumber(chave);
    if (digitos.size() != 44) return false;

    int digito = 0;
    if (!GerarDigito(digito, std::string_view(digitos).substr(0, 43)) || digito != digitos[43] - '0') return false;
    if (!ValidarCodigoUF(Inteiro(Trecho(digitos, 1, 2)))) return false;
    if (!ValidarAAMM(Trecho(digitos, 3, 4))) return false;

    const std::string emitente = ExtrairCNPJCPFChaveAcesso(digitos);
    return emitente.size() == 11 ? ValidarCPF(emitente) : ValidarCNPJ(emitente);
}

std::string ExtrairModeloChaveAcesso(std::string_view chave) { return std::string(Trecho(chave, 21, 2)); }

int ExtrairSerieChaveAcesso(std::string_view chave) {
    const std::string digitos = OnlyNumber(chave);
    const bool sat = Trecho(digitos, 21, 2) == "59";
    return Inteiro(Trecho(digitos, 23, sat ? 9 : 3));
}

int ExtrairTipoEmissaoChaveAcesso(std::string_view chave) {
    const std::string digitos = OnlyNumber(chave);
    if (Trecho(digitos, 21, 2) == "59") return 0;
    return Inteiro(Trecho(digitos, 35, 1));
}

std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave) {
    const int modelo = Inteiro(Trecho(chave, 21, 2));
    const int serie = ExtrairSerieChaveAcesso(chave);
    const int tipoEmissao = ExtrairTipoEmissaoChaveAcesso(chave);
    const int indicadorNFF = Inteiro(Trecho(chave, 30, 1));
    const std::string cpf(Trecho(chave, 10, 11));
    const std::string cnpj(Trecho(chave, 7, 14));

    switch (modelo) {
        case 55:
        case 65:
            // Emission type 3 is the tax office's own issue (NFF); otherwise the series
            // 910-969 are reserved for issuers that are persons.
            if (tipoEmissao == 3) return indicadorNFF == 2 ? cpf : cnpj;
            return serie >= 910 && serie <= 969 ? cpf : cnpj;
        case 57: return tipoEmissao == 3 ? cpf : cnpj;
        case 58: return serie >= 920 && serie <= 969 ? cpf : cnpj;
        default: return std::string(Trecho(OnlyNumber(chave), 7, 14));
    }
}

}  // namespace zori::auxiliar
