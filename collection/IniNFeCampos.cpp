/*
 * Finds values under their alias names and converts their text for the rows that LerCampos walks.
 * The lenient conversions fall back to the row's default and then to zero, while the strict ones
 * raise EConversaoLeitor, which LerCampos catches and hands to ConversaoFalhou.
 */
#include "collection/IniNFeCampos.h"

#include <cstdint>
#include <limits>

#include "platform/StrUtils.h"

namespace zori::ini {

std::string TFormaIni::Secao(std::string_view nome, std::string_view alternativa) const {
    return std::string(ini_.SectionExists(nome) ? nome : alternativa);
}

std::optional<std::string> TFormaIni::Valor(std::string_view secao, std::string_view nomes) const {
    for (const std::string& nome : Split(nomes, '|'))
        if (ini_.ValueExists(secao, nome)) return LerTexto(ini_.ReadString(secao, nome, ""));
    return std::nullopt;
}

std::string TFormaIni::Ler(std::string_view secao, std::string_view nomes, std::string_view padrao) const {
    return Valor(secao, nomes).value_or(std::string(padrao));
}

bool TFormaIni::Preenchido(std::string_view secao, std::string_view nomes) const {
    // An empty "mod" hides a filled "Modelo" in "mod|Modelo", because Valor stops at the first
    // name present; the answer is then false.
    const std::optional<std::string> valor = Valor(secao, nomes);
    return valor && !valor->empty();
}

std::string NomeNumerado(std::string_view prefixo, std::initializer_list<TContador> contadores) {
    std::string nome(prefixo);
    for (const TContador& contador : contadores) nome += IntToStrZero(contador.numero, contador.largura);
    return nome;
}

int MaximoDoContador(int largura) {
    int maximo = 1;
    // Width 3 gives 10, 100, 1000, hence 999. The width must not exceed 9, since 10^10 does not
    // fit a 32-bit int.
    for (int i = 0; i < largura; ++i) maximo *= 10;
    return maximo - 1;
}

// The default also replaces a value that is present but not a number: "abc" with default "5" gives
// 5.
int LerInteiro(std::string_view valor, std::string_view padrao) { return StrToIntDef(valor, StrToIntDef(padrao, 0)); }

int LerInteiroEstrito(std::string_view valor) {
    // This marker lies below the int range, so text that is not a number fails the same check as
    // one too large, such as 3000000000.
    constexpr std::int64_t cNaoNumero = std::numeric_limits<std::int64_t>::min();
    const std::int64_t numero = StrToInt64Def(valor, cNaoNumero);
    if (numero < std::numeric_limits<int>::min() || numero > std::numeric_limits<int>::max())
        throw EConversaoLeitor("'" + std::string(valor) + "' não é um número inteiro válido");
    return static_cast<int>(numero);
}

Currency LerDecimalOuPadrao(std::string_view valor, std::string_view padrao) {
    return LerDecimal(valor).value_or(LerDecimal(padrao).value_or(Currency()));
}

double LerFlutuanteOuPadrao(std::string_view valor, std::string_view padrao) {
    return LerFlutuante(valor).value_or(LerFlutuante(padrao).value_or(0.0));
}

TDateTime LerDataHoraValida(std::string_view valor) {
    const std::optional<TDateTime> data = LerDataHora(valor);
    if (!data) throw EConversaoLeitor("'" + std::string(valor) + "' não é uma data e hora válida");
    return *data;
}

EConversaoLeitor CodigoDesconhecido(std::string_view valor) {
    return EConversaoLeitor("'" + std::string(valor) + "' não é um código válido");
}

void ConversaoFalhou(std::string_view secao, std::string_view nomes, const EConversaoLeitor& erro) {
    // The type stays EConversaoLeitor, so callers catch one exception; the message gains a suffix
    // such as " [secao] mod|Modelo".
    throw EConversaoLeitor(std::string(erro.what()) + " [" + std::string(secao) + "] " + std::string(nomes));
}

}  // namespace zori::ini
