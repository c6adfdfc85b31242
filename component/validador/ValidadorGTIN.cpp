// GTIN kinds of the validator: the GTIN-8/12/13/14 check digit, and the GS1 prefix, which
// must lie in a range that GS1 has allotted.
#include <array>

#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

struct TFaixaPrefixo {
    int inicio;
    int fim;
};

// The GS1 prefix ranges merged into the spans a GTIN may start with (member
// organisations, restricted-circulation numbers, Bookland and coupons alike): only the
// bounds take part in the check, so the merged spans accept exactly what the allotment
// table accepts.
constexpr std::array<TFaixaPrefixo, 52> kPrefixosGTIN = {{
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471}, {474, 509},
    {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590}, {594, 594}, {599, 601},
    {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629}, {640, 649}, {690, 709}, {729, 746},
    {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775}, {777, 780}, {784, 784}, {786, 786}, {789, 790},
    {800, 850}, {858, 860}, {865, 865}, {867, 880}, {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896},
    {899, 919}, {930, 951}, {955, 955}, {958, 958}, {960, 969}, {977, 984}, {990, 999},
}};

bool PrefixoAlocado(int prefixo) {
    for (const TFaixaPrefixo& faixa : kPrefixosGTIN)
        if (prefixo >= faixa.inicio && prefixo <= faixa.fim) return true;
    return false;
}

}  // namespace

namespace validador {

std::string CalcularDV(std::string_view gtinSemDigito) {
    const std::string codigo = PadLeft(gtinSemDigito, 13, '0');
    int soma = 0;
    for (std::size_t posicao = 13; posicao >= 1; --posicao) {
        const int digito = codigo[posicao - 1] - '0';
        soma += posicao % 2 == 1 ? digito * 3 : digito;
    }
    const int dezenaSuperior = (soma + 9) / 10 * 10;
    return std::to_string(dezenaSuperior - soma);
}

}  // namespace validador

void TZORiValidador::ValidarGTIN() {
    if (!IsAllDigits(fsDocto)) {
        fsMsgErro = "Código GTIN inválido, o código GTIN deve conter somente números.";
        return;
    }
    const std::size_t tamanho = fsDocto.size();
    if (tamanho != 8 && tamanho != 12 && tamanho != 13 && tamanho != 14) {
        fsMsgErro = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
        return;
    }
    fsDigitoCalculado = validador::CalcularDV(std::string_view(fsDocto).substr(0, tamanho - 1));
    if (fsDigitoCalculado.back() != fsDocto.back()) FalhaDigito("Código GTIN inválido.", " Dígito calculado: ");
}

void TZORiValidador::ValidarPrefixoGTIN() {
    ValidarGTIN();
    if (!fsMsgErro.empty()) return;

    const std::string codigo = PadLeft(Trim(fsDocto), 14, '0');
    // An 8-digit GTIN sits at the end of the filled text: its prefix starts at character 7.
    const bool gtin8 = StrToInt64Def(codigo.substr(0, 6), 0) == 0;
    const int prefixo = StrToIntDef(codigo.substr(gtin8 ? 6 : 1, 3), 0);
    if (PrefixoAlocado(prefixo)) return;

    fsMsgErro = "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + fsDocumento + "\" informado inválido";
}

}  // namespace zori
