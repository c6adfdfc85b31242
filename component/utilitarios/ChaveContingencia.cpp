/*
 * Builds the contingency key: the document's data become digit fields, the joined body is checked,
 * and its check digit is appended. Oversized recipient numbers and totals are kept whole on
 * purpose, so that the check on the body raises an exception instead of yielding a plausible wrong
 * key.
 */
#include "component/utilitarios/ChaveContingencia.h"

#include "model/Modulo11.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

namespace zori::dfeutil {
namespace {

// Digits of the contingency key before its check digit.
constexpr std::size_t kDigitosAntesDoDV = 35;

std::string CodigoTipoEmissao(TpcnTipoEmissao tipo) {
    switch (tipo) {
        case TpcnTipoEmissao::teContingencia:
        case TpcnTipoEmissao::teFSDA:
        case TpcnTipoEmissao::teSVCAN:
        case TpcnTipoEmissao::teSVCRS: return TpEmisToStr(tipo);
        default: return "0";
    }
}

// Zero-filled to `largura`; a longer text is kept whole so that the body's length
// check refuses it instead of a silent cut.
std::string Preenchido(const std::string& texto, std::size_t largura) {
    return texto.size() < largura ? PadLeft(texto, largura, '0') : texto;
}

// 3550308 gives "35". An unset code of 0 gives the single character "0", which leaves the body
// short and gets it refused.
std::string CampoEstado(const TDadosChaveContingencia& dados) {
    if (dados.ufDestinatario == "EX") return "99";
    const int municipio = dados.tpNF == TpcnTipoNFe::tnSaida ? dados.cMunDestinatario : dados.cMunEmitente;
    return std::to_string(municipio).substr(0, 2);
}

std::string CampoDestinatario(const TDadosChaveContingencia& dados) {
    if (dados.ufDestinatario == "EX") return std::string(14, '0');
    // Only outer blanks are removed. A CPF with its punctuation is 14 characters long and fits the
    // field, so it is the digit test on the body that refuses it.
    const std::string numero = Trim(dados.cnpjCpfDestinatario);
    return Preenchido(numero, 14);
}

}  // namespace

bool GerarDigito_Contigencia(int& digito, std::string_view chave) {
    const std::string digitos = OnlyNumber(chave);
    digito = 0;
    if (digitos.size() < kDigitosAntesDoDV) return false;
    // Longer input still gets a digit, taken over its first 35 digits, but the result is false.
    digito = DigitoModulo11(std::string_view(digitos).substr(0, kDigitosAntesDoDV));
    return digitos.size() == kDigitosAntesDoDV;
}

std::string GerarChaveContingencia(const TDadosChaveContingencia& dados) {
    // Integer division drops anything below a cent: 123.45 becomes 12345, then "00000000012345".
    const std::int64_t centavos = dados.vNF.Scaled() / (Currency::kScale / 100);
    std::string corpo = CampoEstado(dados) + CodigoTipoEmissao(dados.tpEmis) + CampoDestinatario(dados) +
                        Preenchido(std::to_string(centavos), 14) + (dados.vICMS.IsZero() ? "2" : "1") +
                        (dados.vST.IsZero() ? "2" : "1") + dados.dEmi.Format("DD");

    int digito = 0;
    // The length test alone is not enough: a negative total of -1.00 is filled to
    // "0000000000-100", which has the right width.
    if (corpo.size() != kDigitosAntesDoDV || !IsAllDigits(corpo) || !GerarDigito_Contigencia(digito, corpo))
        throw EZORiDFeException("Não foi possível gerar a chave de contingência: \"" + corpo +
                                "\" não forma os 35 dígitos da chave.");
    return corpo + std::to_string(digito);
}

}  // namespace zori::dfeutil
