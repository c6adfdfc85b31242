// State registration (inscrição estadual) kind of the validator, and its display masks.
// Each state is one row: the required length, what may stand at each position, and one or
// two check-digit passes over a shared weight table; one engine runs every row.
#include <array>
#include <vector>

#include "component/validador/FormatacaoDocumento.h"
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// The longest rows have 14 characters. Shorter numbers are filled on the left to this width, so
// one weight table indexed from the right serves every length.
constexpr std::size_t kLargura = 14;

// Weights by row (1-based, as the passes name them) and by position counted from the
// right of the 14-wide number (column 1 is its last character). 0 leaves a position out.
constexpr int kPesos[14][kLargura] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},   {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},   {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},   {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0}, {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},  {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},
};

// One check-digit pass: rule letters (A: add the tens of each product; B: times 10;
// C: add 5 + 4 x FatorF; D: nothing; E: the digit is the modulus minus the remainder),
// the modulus and the weight row (0: no pass).
struct TPassagem {
    // These defaults make an empty {} in the table a pass that is skipped.
    std::string_view regras = "E";
    int modulo = 11;
    // DigitoDaPassagem subtracts 1 from this to index kPesos, so a pass with 0 must be stopped
    // before the call, as ValidarIE does.
    int linha = 0;
};

// Tells apart the rows of a state that has more than one format. The length tests see the number
// before the optional zero fill of ValidarIE, so an 8-digit AC number takes the 13-character row,
// not the 9-character one.
enum class TCondicao { Sempre, Tamanho9, Tamanho11, Tamanho14, ComecaComP };

struct TRegraIE {
    std::string_view uf;
    TCondicao condicao;
    // Must equal the number of tokens in padrao: EntradasDoPadrao puts 14 - tamanho blanks before
    // them, and ValidarIE reads exactly 14 entries.
    std::size_t tamanho;
    // Left to right, one token per character: d any digit, X first check digit, Y second,
    // otherwise the character itself, a list ("7,8") or a range ("1-9").
    std::string_view padrao;
    // Checked before y, whatever the order of the two digits in the number. In BA the X digit
    // stands last and is calculated without Y; then weight row 3 leaves out Y and gives X the
    // weight 2.
    TPassagem x;
    TPassagem y;
    // The digit written when the calculation gives 11; rule C also uses it to choose between
    // adding 5 and adding 9.
    int fatorF = 0;
    // The digit written when the calculation gives 10.
    int fatorG = 0;
};

// First matching row of the state wins.
const std::array<TRegraIE, 33>& Regras() {
    using C = TCondicao;
    // A row tied to a length or to a leading P must stand before the Sempre row of its state,
    // which accepts whatever is left. With the two SP rows swapped, the P format would never be
    // reached.
    static const std::array<TRegraIE, 33> kRegras = {{
        {"AC", C::Tamanho9, 9, "0 1 d d d d d d X", {"E", 11, 1}, {}},
        {"AC", C::Sempre, 13, "0 1 d d d d d d d d d X Y", {"E", 11, 2}, {"E", 11, 1}},
        {"AL", C::Sempre, 9, "2 4 d d d d d d X", {"BD", 11, 1}, {}},
        {"AP", C::Sempre, 9, "0 3 d d d d d d X", {"CE", 11, 1}, {}},
        {"AM", C::Sempre, 9, "d d d d d d d d X", {"E", 11, 1}, {}},
        {"BA", C::Sempre, 9, "d d d d d d d Y X", {"E", 11, 2}, {"E", 11, 3}},
        {"CE", C::Sempre, 9, "0 d d d d d d d X", {"E", 11, 1}, {}},
        {"DF", C::Sempre, 13, "0 7,8 d d d d d d d d d X Y", {"E", 11, 2}, {"E", 11, 1}},
        {"ES", C::Sempre, 9, "d d d d d d d d X", {"E", 11, 1}, {}},
        {"GO", C::Sempre, 9, "1,2 d d d d d d d X", {"E", 11, 1}, {}},
        {"MA", C::Sempre, 9, "1 2 d d d d d d X", {"E", 11, 1}, {}},
        {"MT", C::Sempre, 11, "d d d d d d d d d d X", {"E", 11, 1}, {}},
        {"MS", C::Sempre, 9, "2 8 d d d d d d X", {"E", 11, 1}, {}},
        {"MG", C::Sempre, 13, "d d d d d d d d d d d X Y", {"AE", 10, 10}, {"E", 11, 11}},
        {"PA", C::Sempre, 9, "1 5 d d d d d d X", {"E", 11, 1}, {}},
        {"PB", C::Sempre, 9, "1 6 d d d d d d X", {"E", 11, 1}, {}},
        {"PR", C::Sempre, 10, "d d d d d d d d X Y", {"E", 11, 9}, {"E", 11, 8}},
        {"PE", C::Tamanho14, 14, "1 8 1-9 d d d d d d d d d d X", {"E", 11, 7}, {}, 1, 0},
        {"PE", C::Sempre, 9, "d d d d d d d X Y", {"E", 11, 14}, {"E", 11, 7}},
        {"PI", C::Sempre, 9, "1 9 d d d d d d X", {"E", 11, 1}, {}},
        {"RJ", C::Sempre, 8, "1,7,8,9 d d d d d d X", {"E", 11, 8}, {}},
        {"RN", C::Tamanho9, 9, "2 0 d d d d d d X", {"BD", 11, 1}, {}},
        {"RN", C::Sempre, 10, "2 0 d d d d d d d X", {"BD", 11, 11}, {}},
        {"RS", C::Sempre, 10, "d d d d d d d d d X", {"E", 11, 1}, {}},
        {"RO", C::Tamanho9, 9, "1-9 d d d d d d d X", {"E", 11, 4}, {}, 1, 0},
        {"RO", C::Sempre, 14, "d d d d d d d d d d d d d X", {"E", 11, 1}, {}, 1, 0},
        {"RR", C::Sempre, 9, "2 4 d d d d d d X", {"D", 9, 5}, {}},
        {"SC", C::Sempre, 9, "d d d d d d d d X", {"E", 11, 1}, {}},
        {"SE", C::Sempre, 9, "d d d d d d d d X", {"E", 11, 1}, {}},
        {"SP", C::ComecaComP, 13, "P d d d d d d d d X d d d", {"D", 11, 12}, {}},
        {"SP", C::Sempre, 12, "d d d d d d d d X d d Y", {"D", 11, 12}, {"D", 11, 13}},
        {"TO", C::Tamanho11, 11, "2 9 0,9 1,2,3,9 d d d d d d X", {"E", 11, 6}, {}},
        {"TO", C::Sempre, 9, "d d d d d d d d X", {"E", 11, 1}, {}},
    }};
    return kRegras;
}

bool CondicaoAtende(TCondicao condicao, std::string_view numero) {
    switch (condicao) {
        case TCondicao::Sempre: return true;
        case TCondicao::Tamanho9: return numero.size() == 9;
        case TCondicao::Tamanho11: return numero.size() == 11;
        case TCondicao::Tamanho14: return numero.size() == 14;
        case TCondicao::ComecaComP: return !numero.empty() && numero.front() == 'P';
    }
    return false;
}

// The row for a state, with the per-number adjustments of AP, GO and BA. A state without
// a row (EX) gets length 0, which no number has.
TRegraIE RegraDoEstado(std::string_view uf, std::string_view numero) {
    TRegraIE regra{uf, TCondicao::Sempre, 0, "", {}, {}};
    for (const TRegraIE& candidata : Regras()) {
        if (candidata.uf == uf && CondicaoAtende(candidata.condicao, numero)) {
            // This is a copy, so the adjustments below change the rule for this number and leave
            // the shared table as it is.
            regra = candidata;
            break;
        }
    }

    if (uf == "AP") {
        // Amapá adds a constant to the sum that depends on the number's range.
        if (numero >= "030170010" && numero <= "030190229") regra.fatorF = 1;
        // Below 030170010 rule C adds 5, up to 030190229 it adds 9, and from here on nothing is
        // added. Text comparison follows numeric order as long as the number has the same nine
        // digits as the bounds.
        if (numero >= "030190230") regra.x.regras = "E";
    } else if (uf == "GO") {
        // In this range a remainder of 1 (11 - 1 = 10) is written as digit 1 instead of 0.
        if (numero >= "101031050" && numero <= "101199979") regra.fatorG = 1;
    } else if (uf == "BA") {
        // Bahia's modulus follows the second character of the nine-digit number.
        const std::string nove = PadLeft(numero, 9, '0');
        // For example, 61234557 is filled to 061234557, whose second character 6 selects modulus
        // 11, while 012345663 has a 1 there and selects 10. Both passes must use the same modulus.
        const int modulo = std::string_view("0123458").find(nove[1]) != std::string_view::npos ? 10 : 11;
        regra.x.modulo = modulo;
        regra.y.modulo = modulo;
    }
    return regra;
}

// Expands a row into one expected entry per column of the 14-wide number, so that entry i
// describes character i. The length must not exceed 14, or the unsigned subtraction would wrap to
// a huge count.
std::vector<std::string> EntradasDoPadrao(const TRegraIE& regra) {
    std::vector<std::string> entradas(kLargura - regra.tamanho);  // blanks before the number
    // clang-format off
    for (const std::string& token : Split(regra.padrao, ' ')) {
        if (token.empty()) continue;
        // Written as a range so that CaractereAtende needs no case of its own for it, and so that
        // the error message shows the user "0-9".
        if (token == "d") entradas.push_back("0-9");
        else if (token == "X") entradas.push_back("DVX");
        else if (token == "Y") entradas.push_back("DVY");
        else entradas.push_back(token);
    }
    // clang-format on
    return entradas;
}

// The order of the tests matters: the check-digit marks are recognised before they could be taken
// for text. A three-character entry is a range just when its middle is a hyphen, so "1-9" is a
// range and "7,8" goes on to the list test.
bool CaractereAtende(char c, const std::string& entrada) {
    if (entrada.empty()) return c == ' ';
    if (entrada == "DVX" || entrada == "DVY") return c >= '0' && c <= '9';
    if (entrada.size() == 3 && entrada[1] == '-') return c >= entrada[0] && c <= entrada[2];
    if (entrada.find(',') != std::string::npos) {
        for (const std::string& opcao : Split(entrada, ','))
            if (opcao.size() == 1 && opcao[0] == c) return true;
        return false;
    }
    return entrada.size() == 1 && entrada[0] == c;
}

// Calculates the digit a pass expects. For RR, 24006628 with weights 1 to 8 sums to 154, and 154 %
// 9 = 1 is the digit, since rule D takes the remainder as it is. The typed check digit has weight
// 0 there and does not affect its own result.
int DigitoDaPassagem(const TPassagem& passagem, const std::string& largo, int fatorF, int fatorG) {
    int soma = 0;
    int somaDezenas = 0;
    for (std::size_t i = 0; i < kLargura; ++i) {
        const char c = largo[i];
        // The filling blanks and the leading P of SP add nothing to the sum.
        if (c < '0' || c > '9') continue;
        // The last character (i = 13) uses column 1 of the weight row, and the first (i = 0) uses
        // column 14.
        const int produto = (c - '0') * kPesos[passagem.linha - 1][kLargura - 1 - i];
        soma += produto;
        somaDezenas += produto / 10;
    }
    const auto tem = [&](char regra) { return passagem.regras.find(regra) != std::string_view::npos; };
    // At most one of A, B and C applies. Under A, a product of 14 counts as 14 + 1 = 15, which
    // modulo 10 is the same as adding its digits 1 + 4.
    if (tem('A'))
        soma += somaDezenas;
    else if (tem('B'))
        soma *= 10;
    else if (tem('C'))
        soma += 5 + 4 * fatorF;

    int dv = soma % passagem.modulo;
    // A remainder of 0 gives 11 and 1 gives 10 when the modulus is 11, neither of which fits one
    // digit; the factors below replace them. With modulus 10, a remainder of 0 gives 10 and takes
    // fatorG.
    if (tem('E')) dv = passagem.modulo - dv;
    if (dv == 10) dv = fatorG;
    if (dv == 11) dv = fatorF;
    return dv;
}

}  // namespace

// Checks run from state to characters, length, pattern and check digits, and fsMsgErro carries the
// outcome. It has to be empty on entry, because text left in it would read as a failure. An exempt
// holder passes before the state is even looked at.
void TZORiValidador::ValidarIE() {
    if (fsDocto == "ISENTO") return;
    if (fsComplemento.empty()) {
        fsMsgErro = "Informe a UF no campo Complemento";
        return;
    }
    ValidarUF(fsComplemento);
    if (!fsMsgErro.empty()) return;

    // P is let through for every state here; the pattern later refuses it outside the SP format.
    // At least one digit must follow the first character.
    const bool caracteresValidos = fsDocto.size() >= 2 && IsAllDigits(std::string_view(fsDocto).substr(1)) &&
                                   ((fsDocto[0] >= '0' && fsDocto[0] <= '9') || fsDocto[0] == 'P');
    if (!caracteresValidos) {
        fsMsgErro = "Caracteres inválidos na Inscrição Estadual";
        return;
    }

    const std::string& uf = fsComplemento;
    std::string numero = fsDocto;
    // These two fills do not depend on fsAjustarTamanho and come before the rule is chosen. BA
    // fills any shorter number to 9, MT just those of 9 digits to 11.
    if (uf == "BA" && numero.size() < 9) numero = PadLeft(numero, 9, '0');
    if (uf == "MT" && numero.size() == 9) numero = PadLeft(numero, 11, '0');
    const TRegraIE regra = RegraDoEstado(uf, numero);

    if (uf == "GO") {
        const int prefixo = StrToIntDef(numero.substr(0, 2), 0);
        // The GO pattern alone would accept 12 to 19. Checking goes on after this message: a wrong
        // length or character replaces it, but a correct check digit does not clear it.
        if (prefixo != 10 && prefixo != 11 && (prefixo < 20 || prefixo > 29))
            fsMsgErro = "Prefixo IE Inválido 10 ou 11 / 20 a 29";
    }

    // The fill needs the row's length, so it comes after the choice of row. The filled number is
    // then stored in fsDocto even if a later check fails.
    if (fsAjustarTamanho) numero = PadLeft(numero, regra.tamanho, '0');
    fsDocto = numero;

    bool ok = regra.tamanho > 0 && numero.size() == regra.tamanho;
    if (!ok)
        fsMsgErro = "Tamanho inválido: Esperado " + std::to_string(regra.tamanho) +
                    " caracteres, mas foram digitados somente " + std::to_string(numero.size()) + " caracteres.";

    // Filled with blanks, not zeros, because the entries before the number accept nothing but a
    // blank.
    const std::string largo = PadLeft(numero, kLargura, ' ');
    int dvx = 0;
    int dvy = 0;
    if (ok) {
        const std::vector<std::string> entradas = EntradasDoPadrao(regra);
        for (std::size_t i = 0; i < kLargura && ok; ++i) {
            ok = CaractereAtende(largo[i], entradas[i]);
            if (!ok) {
                // Turns the column into a position within the number as typed or filled: with 9
                // characters there are 5 blanks, so i = 5 is reported as 1.
                fsMsgErro = "Dígito " + std::to_string(i - (kLargura - numero.size()) + 1) + " deveria ser " +
                            entradas[i] + " ";
            } else if (entradas[i] == "DVX") {
                dvx = largo[i] - '0';
            } else if (entradas[i] == "DVY") {
                dvy = largo[i] - '0';
            }
        }
    }

    // Stops at the first failure or missing pass. After two passes fsDigitoCalculado holds the
    // second digit alone.
    for (const auto& [passagem, esperado] : {std::pair{regra.x, dvx}, std::pair{regra.y, dvy}}) {
        if (!ok || passagem.linha <= 0) break;
        const int dv = DigitoDaPassagem(passagem, largo, regra.fatorF, regra.fatorG);
        fsDigitoCalculado = std::to_string(dv);
        ok = dv == esperado;
        if (!ok) FalhaDigito("Dígito verificador inválido.", ".. Calculado: ");
    }

    if (!fsMsgErro.empty()) fsMsgErro = "Insc.Estadual inválida para " + uf + " " + fsMsgErro;
}

}  // namespace zori

namespace zori::validador {
namespace {

struct TMascaraIE {
    std::string_view uf;
    std::string_view mascara;
};

// States whose mask does not depend on the number.
constexpr std::array<TMascaraIE, 20> kMascarasIE = {{
    {"AC", "**.***.***/***-**"}, {"AL", "*********"},    {"AP", "*********"},      {"ES", "*********"},
    {"MA", "*********"},         {"PI", "*********"},    {"AM", "**.***.***-*"},   {"GO", "**.***.***-*"},
    {"MS", "**.***.***-*"},      {"SE", "**.***.***-*"}, {"BA", "*******-**"},     {"CE", "********-*"},
    {"PB", "********-*"},        {"RR", "********-*"},   {"DF", "***********-**"}, {"MT", "**********-*"},
    {"MG", "***.***.***/****"},  {"PA", "**-******-*"},  {"PR", "***.*****-**"},   {"RJ", "**.***.**-*"},
}};

}  // namespace

// Fixed masks are tried first, then the states whose mask depends on length or a leading P. An
// unknown state gets one asterisk per character, which leaves the number without separators.
std::string MascaraIE(std::string_view aValue, std::string_view uf) {
    const std::string estado = UpperCase(uf);
    const std::size_t tamanho = aValue.size();
    for (const TMascaraIE& item : kMascarasIE)
        if (item.uf == estado) return std::string(item.mascara);
    if (estado == "PE") return tamanho > 9 ? "**.*.***.*******-*" : "*******-**";
    if (estado == "RN") return tamanho > 9 ? "**.*.***.***-*" : "**.***.***-*";
    if (estado == "RS") return "***/*******";
    if (estado == "RO") return tamanho > 13 ? "*************-*" : "***.*****-*";
    if (estado == "SC") return "***.***.***";
    if (estado == "SP") return tamanho >= 2 && aValue.front() == 'P' ? "*-********.*/***" : "***.***.***.***";
    if (estado == "TO") return tamanho == 11 ? "**.**.******-*" : "**.***.***-*";
    return std::string(tamanho, '*');
}

std::string FormatarIE(std::string_view aValue, std::string_view uf) {
    // Blanks and letter case are ignored for this test, but the text is returned exactly as given.
    if (UpperCase(Trim(aValue)) == "ISENTO") return std::string(aValue);
    // Existing punctuation is dropped first, so the signs of the mask are not added to signs
    // already there.
    std::string letrasEDigitos;
    for (char c : aValue)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letrasEDigitos += c;
    return FormatarMascaraNumerica(letrasEDigitos, MascaraIE(aValue, uf));
}

}  // namespace zori::validador
