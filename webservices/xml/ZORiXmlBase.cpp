/*
 * Turns the text of XML nodes and attributes into typed values, and converts such values between
 * types. ObterConteudoTag trims the content, offers it to the hook and, when the hook does not
 * answer, passes it to Converter, which chooses the reading by field type. TConteudoTag keeps the
 * result in the type chosen there; its accessors convert again when the caller asks for another
 * one. The CNPJ/CPF and signature readers are built on the same calls.
 */
#include "webservices/xml/ZORiXmlBase.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/DateTimeText.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// A type listed here is read as a decimal: Converter tests for a non-zero number of places before
// it looks at anything else.
constexpr std::pair<TZORiTipoCampo, int> cCasasDecimais[] = {
    {TZORiTipoCampo::tcDe2, 2}, {TZORiTipoCampo::tcDe3, 3}, {TZORiTipoCampo::tcDe4, 4}, {TZORiTipoCampo::tcDe5, 5},
    {TZORiTipoCampo::tcDe6, 6}, {TZORiTipoCampo::tcDe7, 7}, {TZORiTipoCampo::tcDe8, 8}, {TZORiTipoCampo::tcDe10, 10},
};

// Date order of each date type.
constexpr std::pair<TZORiTipoCampo, TOrdemData> cOrdemDatas[] = {
    {TZORiTipoCampo::tcDat, TOrdemData::AnoMesDia},     {TZORiTipoCampo::tcDatHor, TOrdemData::AnoMesDia},
    {TZORiTipoCampo::tcDatCFe, TOrdemData::AnoMesDia},  {TZORiTipoCampo::tcDatHorCFe, TOrdemData::AnoMesDia},
    {TZORiTipoCampo::tcDatVcto, TOrdemData::DiaMesAno}, {TZORiTipoCampo::tcDatUSA, TOrdemData::MesDiaAno},
};

// Accepts a text only when all of it is one integer: "12a", " 12", "+12", an empty text and a
// value beyond 64 bits all give nothing. Callers that allow blanks trim first.
std::optional<std::int64_t> InteiroEstrito(std::string_view texto) {
    std::int64_t valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

int ParteDaHora(std::string_view c, std::size_t inicio) {
    // The start is checked because substr raises std::out_of_range past the end; a missing part
    // becomes an empty text and raises EZORiException below instead, which HoraDoDia can catch for
    // the seconds.
    const std::string_view parte = inicio < c.size() ? c.substr(inicio, 2) : std::string_view();
    const auto valor = InteiroEstrito(parte);
    if (!valor) throw EZORiException("'" + std::string(parte) + "' não é um número válido");
    return static_cast<int>(*valor);
}

// hh, nn and ss from the positions given; the seconds are 0 when not a number.
TDateTime HoraDoDia(std::string_view c, std::size_t posMinutos, std::size_t posSegundos) {
    const int hora = ParteDaHora(c, 0);
    const int minuto = ParteDaHora(c, posMinutos);
    int segundo = 0;
    try {
        // In "10:30" the seconds would start at position 6, past the end, so the part is empty,
        // the exception is caught and the time reads as 10:30:00.
        segundo = ParteDaHora(c, posSegundos);
    } catch (const EZORiException&) {
        segundo = 0;
    }
    // Only seconds that are not a number are forgiven; a numeric 60 is refused here.
    if (hora > 23 || minuto > 59 || segundo > 59)
        throw EZORiException("'" + std::string(c) + "' não é uma hora válida");
    // A time of day is a fraction of a day: 06:00:00 is 21600 / 86400 = 0.25.
    return TDateTime((hora * 3600.0 + minuto * 60.0 + segundo) / 86400.0);
}

double LerDecimal(std::string_view c, int casas, bool inteiroComCasasImplicitas) {
    // With two places, "12345" gives 12345 / 100 = 123.45. The text must be a plain integer, so
    // one that already has a separator, such as "123.45", gives 0.
    if (inteiroComCasasImplicitas) return static_cast<double>(InteiroEstrito(c).value_or(0)) / std::pow(10.0, casas);
    // std::from_chars knows only the point, whatever the locale. Since every comma is turned into
    // one, "1.234,56" becomes "1.234.56", is not consumed to its end and gives 0.
    const std::string texto = ReplaceAll(c, ",", ".");
    double valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return erro == std::errc() && fim == texto.data() + texto.size() ? valor : 0.0;
}

TConteudoTag Converter(const std::string& c, TZORiTipoCampo Tipo, bool floatIsIntString) {
    using enum TZORiTipoCampo;
    // Decimals and dates are settled by their tables before the switch, so a new type of either
    // kind needs an entry in its table; without one it falls to the default case and stays text.
    if (const int casas = CasasDecimais(Tipo); casas > 0)
        return TConteudoTag(c.empty() ? 0.0 : LerDecimal(c, casas, floatIsIntString));
    for (const auto& [tipo, ordem] : cOrdemDatas) {
        if (tipo != Tipo) continue;
        if (c.empty()) return TConteudoTag(TDateTime());
        const auto data = LerDataHoraTexto(c, ordem);
        // A date that is present but unreadable raises, unlike a bad decimal, which reads as 0; an
        // empty one has already returned the zero date-time.
        if (!data) throw EZORiException("'" + c + "' não é uma data válida");
        return TConteudoTag(*data);
    }
    switch (Tipo) {
        case tcInt:
        case tcInt64: return TConteudoTag(StrToInt64Def(OnlyNumber(c), 0));
        // The positions are where minutes and seconds start: 3 and 6 in "14:30:05", and 2 and 4 in
        // the "143005" of the next case.
        case tcHor: return TConteudoTag(c.empty() ? TDateTime() : HoraDoDia(c, 3, 6));
        case tcHorCFe: return TConteudoTag(c.empty() ? TDateTime() : HoraDoDia(c, 2, 4));
        case tcBool: return TConteudoTag(LowerCase(c) == "true");
        default: return TConteudoTag(c);  // tcStr, tcEsp, tcStrOrig, tcNumStr
    }
}

// Passes a null parent on as null, so that LerSignature can chain lookups through levels that may
// be absent.
const TZORiXmlNode* Filho(const TZORiXmlNode* no, std::string_view nome) {
    return no != nullptr ? no->Childrens().FindAnyNs(nome) : nullptr;
}

}  // namespace

TObterConteudoTagProc OnObterConteudoTag = nullptr;

int CasasDecimais(TZORiTipoCampo Tipo) {
    for (const auto& [tipo, casas] : cCasasDecimais)
        if (tipo == Tipo) return casas;
    return 0;
}

std::string TipoAmbienteToStr(TZORiTipoAmbiente t) { return TpAmbToStr(t); }

TZORiTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s) { return StrToTpAmb(ok, s); }

std::string NormatizarBoolean(std::string_view aBool) { return LowerCase(aBool) == "true" ? "True" : "False"; }

std::string TConteudoTag::Texto() const {
    struct {
        std::string operator()(const std::string& t) const { return t; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            // The shortest form that reads back as the same double takes at most 24 characters, so
            // the buffer cannot run out. to_chars writes no terminator, hence the string is built
            // from the two ends.
            char texto[32];
            const auto fim = std::to_chars(texto, texto + sizeof texto, d).ptr;
            return {texto, fim};
        }
        std::string operator()(TDateTime d) const { return d.IsEmpty() ? "" : d.Format("DD/MM/YYYY hh:nn:ss"); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    } comoTexto;
    return std::visit(comoTexto, FValor);
}

// Decimals and date-times lose their fraction towards zero: -2.7 gives -2. A text must be a whole
// integer once trimmed, so "1.234" held as text raises here, whereas reading the node as tcInt
// gives 1234.
std::int64_t TConteudoTag::Inteiro64() const {
    if (const auto* i = std::get_if<std::int64_t>(&FValor)) return *i;
    if (const auto* d = std::get_if<double>(&FValor)) return static_cast<std::int64_t>(std::trunc(*d));
    if (const auto* b = std::get_if<bool>(&FValor)) return *b ? 1 : 0;
    if (const auto* d = std::get_if<TDateTime>(&FValor)) return static_cast<std::int64_t>(std::trunc(d->Value()));
    if (const auto* t = std::get_if<std::string>(&FValor)) {
        if (t->empty()) return 0;
        if (const auto valor = InteiroEstrito(Trim(*t))) return *valor;
    }
    throw EZORiException("'" + Texto() + "' não é um número inteiro");
}

int TConteudoTag::Inteiro() const {
    const std::int64_t valor = Inteiro64();
    // The check comes before the narrowing cast, which would otherwise change the value silently:
    // 2147483648 raises.
    if (valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max())
        throw EZORiException("'" + Texto() + "' não cabe num inteiro");
    return static_cast<int>(valor);
}

double TConteudoTag::Decimal() const {
    if (const auto* d = std::get_if<double>(&FValor)) return *d;
    // A text that is not a number gives 0 here, while Inteiro64 raises for it.
    if (const auto* t = std::get_if<std::string>(&FValor)) return t->empty() ? 0.0 : LerDecimal(Trim(*t), 0, false);
    if (std::holds_alternative<TDateTime>(FValor)) return std::get<TDateTime>(FValor).Value();
    // Only whole numbers and flags get this far, and Inteiro64 does not raise for either.
    return static_cast<double>(Inteiro64());
}

TDateTime TConteudoTag::DataHora() const {
    if (const auto* d = std::get_if<TDateTime>(&FValor)) return *d;
    if (const auto* t = std::get_if<std::string>(&FValor)) {
        if (t->empty()) return {};
        if (const auto data = LerDataHoraTexto(*t)) return *data;
    }
    // Reached by numbers and flags as well as by unreadable text: a number is not taken as a count
    // of days.
    throw EZORiException("'" + Texto() + "' não é uma data válida");
}

bool TConteudoTag::Logico() const {
    if (const auto* b = std::get_if<bool>(&FValor)) return *b;
    if (const auto* t = std::get_if<std::string>(&FValor)) return LowerCase(Trim(*t)) == "true";
    // Goes through the truncated integer, so a decimal 0.5 counts as false.
    return Inteiro64() != 0;
}

std::string ObterConteudoTag(const TZORiXmlAttribute* AAttribute) {
    return AAttribute != nullptr ? Trim(AAttribute->Content()) : std::string();
}

TConteudoTag ObterConteudoTag(const TZORiXmlNode* ANode, TZORiTipoCampo Tipo) {
    const std::string conteudo = ANode != nullptr ? Trim(ANode->Content()) : std::string();
    const bool floatIsIntString = ANode != nullptr && ANode->FloatIsIntString();
    // The hook sees the trimmed content, and is called for an absent node too, so it must accept a
    // null ANode. What it puts in Resultado counts only if it also sets Processado.
    if (OnObterConteudoTag != nullptr) {
        bool processado = false;
        TConteudoTag resultado;
        OnObterConteudoTag(ANode, Tipo, conteudo, processado, resultado);
        if (processado) return resultado;
    }
    return Converter(conteudo, Tipo, floatIsIntString);
}

std::string ObterConteudoTagCNPJCPF(const TZORiXmlNode* ANode) {
    if (ANode == nullptr) return {};
    const std::string cnpj = ObterConteudoTag(ANode->Childrens().Find("CNPJ"), TZORiTipoCampo::tcStr).Texto();
    // An empty CNPJ element counts as absent, so a CPF beside it is still read.
    if (!Trim(cnpj).empty()) return cnpj;
    return ObterConteudoTag(ANode->Childrens().Find("CPF"), TZORiTipoCampo::tcStr).Texto();
}

void LerSignature(const TZORiXmlNode* ASignatureNode, TSignature& Signature) {
    if (ASignatureNode == nullptr) return;
    const TZORiXmlNode* referencia = Filho(Filho(ASignatureNode, "SignedInfo"), "Reference");
    const TZORiXmlNode* certificado = Filho(Filho(Filho(ASignatureNode, "KeyInfo"), "X509Data"), "X509Certificate");
    // Each field is assigned even when its element is missing, so a record that is reused keeps
    // nothing from an earlier signature.
    const auto texto = [](const TZORiXmlNode* no) { return ObterConteudoTag(no, TZORiTipoCampo::tcStr).Texto(); };
    Signature.URI = referencia != nullptr ? ObterConteudoTag(referencia->Attributes().GetItem("URI")) : std::string();
    Signature.DigestValue = texto(Filho(referencia, "DigestValue"));
    Signature.SignatureValue = texto(Filho(ASignatureNode, "SignatureValue"));
    Signature.X509Certificate = texto(certificado);
}

}  // namespace zori
