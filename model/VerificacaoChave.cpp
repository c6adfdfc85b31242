#include "model/VerificacaoChave.h"

#include "model/ChaveAcesso.h"
#include "platform/StrUtils.h"

namespace zori::auxiliar {

bool GerarDigito(int& digito, std::string_view chave) {
    constexpr std::size_t antesDoDigito = TChaveAcesso::kDigitos - 1;
    const std::string digitos = OnlyNumber(chave);
    digito = 0;
    if (digitos.size() < antesDoDigito) return false;
    digito = TChaveAcesso::DigitoVerificador(std::string_view(digitos).substr(0, antesDoDigito));
    return digitos.size() == antesDoDigito;
}

bool ValidarChave(std::string_view chave) {
    const std::optional<TChaveAcesso> lida = TChaveAcesso::Ler(OnlyNumber(chave));
    return lida && lida->Valida();
}

std::string ExtrairModeloChaveAcesso(std::string_view chave) {
    return std::string(TChaveAcesso::Trecho(chave, TChaveAcesso::kModelo));
}

int ExtrairSerieChaveAcesso(std::string_view chave) { return TChaveAcesso::PartesDe(OnlyNumber(chave)).Serie; }

int ExtrairTipoEmissaoChaveAcesso(std::string_view chave) {
    return TChaveAcesso::PartesDe(OnlyNumber(chave)).TipoEmissao;
}

std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave) { return TChaveAcesso::Emitente(chave); }

}  // namespace zori::auxiliar
