#pragma once
// What the readers and writers built on the object model share: the field types, the
// environment code, the typed reading of an element's content, and the reading of a
// CNPJ-or-CPF pair and of an XML signature. The text filter of element content is the
// model's (model/FiltroTextoXML.h) and the code tables are the model's (model/Conversao.h).
//
// Reading never raises for what is missing: an absent node or attribute reads as empty
// text, 0 or false. Only a time of day or a date whose text is malformed raises.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "model/ConversaoGeral.h"
#include "model/Signature.h"
#include "platform/DateTime.h"
#include "webservices/xml/ZORiXmlNode.h"

namespace zori {

// clang-format off
enum class TZORiTipoCampo : std::uint8_t {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
    tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig, tcNumStr, tcDatUSA
};
// clang-format on
static_assert(static_cast<int>(TZORiTipoCampo::tcDatUSA) == 22, "23 field types");

// Decimal places of the decimal field types; 0 for every other type.
int CasasDecimais(TZORiTipoCampo Tipo);

// The environment: "1" production, "2" homologation (the layout's tpAmb).
using TZORiTipoAmbiente = TpcnTipoAmbiente;
std::string TipoAmbienteToStr(TZORiTipoAmbiente t);
// Any text other than "1" or "2" gives ok false and taProducao.
TZORiTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s);

// "True" when the text in lower case is "true", otherwise "False".
std::string NormatizarBoolean(std::string_view aBool);

// The typed value of an element's content: text, a whole number, a decimal, a date-time or
// a flag. Each accessor gives the value as the type asked for; a value that cannot be one
// raises EZORiException.
class TConteudoTag {
public:
    TConteudoTag() = default;  // empty text
    explicit TConteudoTag(std::string texto) : FValor(std::move(texto)) {}
    explicit TConteudoTag(std::int64_t inteiro) : FValor(inteiro) {}
    explicit TConteudoTag(double decimal) : FValor(decimal) {}
    explicit TConteudoTag(TDateTime dataHora) : FValor(dataHora) {}
    explicit TConteudoTag(bool logico) : FValor(logico) {}

    // Text as read; numbers in decimal with "."; a date-time as "DD/MM/YYYY hh:nn:ss"; a
    // flag as "True" or "False".
    std::string Texto() const;
    int Inteiro() const;
    std::int64_t Inteiro64() const;
    double Decimal() const;
    TDateTime DataHora() const;
    bool Logico() const;

private:
    std::variant<std::string, std::int64_t, double, TDateTime, bool> FValor;
};

// The process-wide hook offered every content before it is converted: when it sets
// Processado, its Resultado is the answer. Nothing in the system sets it.
using TObterConteudoTagProc = void (*)(const TZORiXmlNode* ANode, TZORiTipoCampo Tipo, const std::string& Conteudo,
                                       bool& Processado, TConteudoTag& Resultado);
extern TObterConteudoTagProc OnObterConteudoTag;

// An attribute's value, trimmed; empty for no attribute.
std::string ObterConteudoTag(const TZORiXmlAttribute* AAttribute);
// The node's content trimmed and read as Tipo asks (an empty content gives the empty
// text, 0, the zero date-time or false):
//  - texts as they are; tcInt and tcInt64 the number made of the content's digits alone
//    ("1.234" gives 1234), 0 without digits;
//  - decimals with "." or "," as separator, 0 when not a number; when the node's
//    FloatIsIntString is on, an integer with the type's decimal places implied;
//  - dates and date-times with year, month and day in that order (tcDatVcto day first,
//    tcDatUSA month first); an ISO date-time with an offset reads as the time written;
//  - tcHor "hh:nn:ss" and tcHorCFe "hhnnss" as a time of day (seconds 0 when not a
//    number; hours or minutes that are not a number raise);
//  - tcBool true only for "true" in any letter case ("1" is false).
// A null node reads as empty.
TConteudoTag ObterConteudoTag(const TZORiXmlNode* ANode, TZORiTipoCampo Tipo);
// The text of the child "CNPJ", or of the child "CPF" when that is empty.
std::string ObterConteudoTagCNPJCPF(const TZORiXmlNode* ANode);
// Fills the signature record from a Signature element (children found whatever their
// prefix); an absent element reads as empty text. A null node changes nothing.
void LerSignature(const TZORiXmlNode* ASignatureNode, TSignature& Signature);

}  // namespace zori
