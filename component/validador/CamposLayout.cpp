/*
 * Decides whether coded fields of the layout hold acceptable values, by lookup in delimited text
 * lists, by a window of years around the current one, or by check digits. Contem serves the list
 * lookups and AnoProximo the year windows, while the digits come from Modulo11, RestoModulo11 or a
 * sum done in place. The state registration, CNPJ or CPF and GTIN checks at the end hand over to
 * the validator and read its empty message as valid. Nothing is kept between calls.
 */
#include "component/validador/CamposLayout.h"

#include <cmath>
#include <string>

#include "component/validador/CalculoDigito.h"
#include "component/validador/Validador.h"
#include "model/Modulo11.h"
#include "platform/DateTime.h"
#include "platform/StrUtils.h"

namespace zori::dfeutil {
namespace {

constexpr std::string_view UFS =
    ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.";

// Items of the municipal service list (the empty items match nothing).
constexpr std::string_view kListaServicos =
    "|101|102|103|104|105|106|107|108|201|302|303|304|305|401|402|403|404|405|406|407|408|409|410|411|412|413|"
    "414|415|416|417|418|419|420|421|422|423|501|502|503|504|505|506|507|508|509|601|602|603|604|605|701|702|"
    "703|704|705|706|707|708|709|710|711|712|713|716|717|718|719|720|721|722|801|802|901|902|903|1001|1002|1003|"
    "1004|1005|1006|1007|1008|1009|1010|1101|1102|1103|1104|1201|1202|1203|1204|1205|1206|1207|1208|1209|1210|"
    "1211|1212|1213|1214|1215|1216|1217|1302|1303|1304|1305|1401|1402|1403|1404|1405|1406|1407|1408|1409|1410|"
    "1411|1412|1413|1501|1502|1503|1504|1505|1506|1507|1508|1509|1510|1511|1512|1513|1514|1515|1516|1517|1518|"
    "1601|1701|1702|1703|1704|1705|1706|1708|1709|1710|1711|1712|1713|1714|1715|1716|1717|1718|1719|1720|1721|"
    "1722|1723|1724|1801|1901|2001|2002|2003|2101|2201|2301|2401|2501|2502|2503|2504|2601|2701|2801|2901|3001|"
    "3101|3201|3301|3401|3501|3601|3701|3801|3901|4001|";

// Country codes of the central bank's table that the layout accepts as listed.
constexpr std::string_view kPaises =
    "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|0809|9950|"
    "0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|1155|1198|1279|1457|1414|1490|"
    "1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|"
    "1953|1996|2003|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|2534|2550|2593|8702|"
    "2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|"
    "3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|"
    "4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|"
    "4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|5282|5312|"
    "5355|5380|5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|9903|"
    "6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|6980|6998|0699|"
    "7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|7600|7641|7676|7706|7722|7765|7803|7919|7820|7951|"
    "8001|8109|8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|"
    "6653|8958|";

// Municipality codes whose check digit does not follow the rule; accepted only as listed.
constexpr std::string_view kMunicipiosExcecao =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";
constexpr std::size_t TAMANHO = 7;

// A plain substring search: callers put the list's delimiter around the item, otherwise 10 would
// match inside 101.
bool Contem(std::string_view lista, std::string_view item) { return lista.find(item) != std::string_view::npos; }

// Whether the two-digit year `ano` lies within `margem` years of the current year,
// across a turn of the century as well.
bool AnoProximo(int ano, int anoAtual, int margem) {
    // The distance is taken modulo 100, and 100 is added because a C++ remainder can be negative.
    // Year 24 seen from 2025 gives -1, then 99, which passes for a margin of 1; year 99 seen from
    // 2000 gives 99 and passes too.
    const int distancia = ((ano - anoAtual % 100) % 100 + 100) % 100;
    return distancia <= margem || distancia >= 100 - margem;
}

int AnoCorrente() { return TDateTime::Now().Decode().year; }

}  // namespace

bool ValidaRE(std::string_view aValue, int anoAtual) {
    // Twelve zeros must be accepted before the checks below, which refuse sequence 000.
    if (aValue.empty() || aValue == "000000000000") return true;
    if (aValue.size() != 12 || !IsAllDigits(aValue)) return false;
    const int sequencia = StrToIntDef(aValue.substr(9, 3), 0);
    return AnoProximo(StrToIntDef(aValue.substr(0, 2), 0), anoAtual, 1) && sequencia >= 1 && sequencia <= 999;
}

bool ValidaRE(std::string_view aValue) { return ValidaRE(aValue, AnoCorrente()); }

bool ValidaDrawback(std::string_view aValue, int anoAtual) {
    std::string ato = OnlyNumber(aValue);
    // An 11-digit act carries a four-digit year: "20250000016" becomes "250000016". In 2025 that
    // is valid, since the weighted sum 1*2 + 5*8 + 2*9 = 60 leaves 5 modulo 11 and the digit is 6.
    if (ato.size() == 11) ato.erase(0, 2);
    if (ato.size() != 9) return false;
    if (!AnoProximo(StrToIntDef(ato.substr(0, 2), 0), anoAtual, 2)) return false;
    return ato.substr(8, 1) == validador::Modulo11(ato.substr(0, 8), 2, 9);
}

bool ValidaDrawback(std::string_view aValue) { return ValidaDrawback(aValue, AnoCorrente()); }

bool ValidaRECOPI(std::string_view aValue) {
    const std::string numero = OnlyNumber(aValue);
    if (numero.size() != 20) return false;
    // The last digit covers the first 19, so it includes the check digit before it. The weights
    // run as far as the number is long and do not restart.
    return numero.substr(18, 1) == validador::Modulo11(numero.substr(0, 18), 1, 18) &&
           numero.substr(19, 1) == validador::Modulo11(numero.substr(0, 19), 1, 19);
}

bool ValidaNVE(std::string_view aValue) {
    const auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The length test comes first because the indexing and the substr rely on it.
    return aValue.size() == 6 && letra(aValue[0]) && letra(aValue[1]) && IsAllDigits(aValue.substr(2));
}

bool ValidarCListServ(int cListServ) { return Contem(kListaServicos, "|" + std::to_string(cListServ) + "|"); }

int ValidarCodigoPais(int iPais) {
    if (iPais <= 0) return -1;
    // The list holds four-digit texts, so 132 has to become "0132" to be found.
    const std::string preenchido = "0000" + std::to_string(iPais);
    const std::string codigo = preenchido.substr(preenchido.size() - 4);
    if (Contem(kPaises, "|" + codigo + "|")) return 1;

    // Weights 4, 3 and 2 over the first three digits.
    const int resto = RestoModulo11(std::string_view(codigo).substr(0, 3));
    if (resto < 2 && codigo[3] == '0') return 0;
    // For remainders 0 and 1 the text is "11" or "10" and cannot equal one digit, so those codes
    // pass only through the line above. The unlisted 1007 has remainder 1*4 = 4, and 11 - 4 = 7
    // matches, giving 0.
    return std::to_string(11 - resto) == codigo.substr(3, 1) ? 0 : -1;
}

bool ValidarMod(int modelo, double versao) {
    // A NaN version is treated as below 4.00, so model 2 is refused.
    const std::string_view aceitos = !std::isnan(versao) && versao >= 4.00 ? "|1|2|" : "|1|";
    return Contem(aceitos, "|" + std::to_string(modelo) + "|");
}

bool ValidarMunicipio(int municipio) {
    // Has to come before the digit check, which would compute 6 for this code, not 9.
    if (municipio == 9999999) return true;
    const std::string codigo = std::to_string(municipio);
    // The missing closing bar makes this a match on the first six digits. Once they match, only
    // the listed code passes: 2201919 is accepted, while 2201911 is refused although 1 is the
    // digit the rule gives.
    if (Contem(kMunicipiosExcecao, "|" + codigo.substr(0, 6))) return Contem(kMunicipiosExcecao, "|" + codigo + "|");

    // The length must be settled before substr(2, 4), which throws on a one-character text, and
    // before the loop indexes seven digits.
    if (codigo.size() != TAMANHO) return false;
    if (!ValidarCodigoUF(StrToIntDef(codigo.substr(0, 2), 0)) || codigo.substr(2, 4) == "0000") return false;

    // The final weight 0 leaves the check digit out of its own sum. For 3550308 the terms are 3,
    // 10 (counted as 1), 5, 0, 3, 0 and 0, in all 12; the remainder 2 gives 10 - 2 = 8, the last
    // digit.
    constexpr std::string_view kPesos = "1212120";
    int soma = 0;
    for (std::size_t i = 0; i < TAMANHO; ++i) {
        const int produto = (codigo[i] - '0') * (kPesos[i] - '0');
        soma += produto > 9 ? produto / 10 + produto % 10 : produto;
    }
    const int resto = soma % 10;
    return codigo[6] - '0' == (resto == 0 ? 0 : 10 - resto);
}

// The match is case-sensitive, and an empty text is refused because ".." does not occur in the
// list.
bool ValidarUF(std::string_view uf) {
    // A point inside the text would let "AC.AL" match across two entries.
    return uf.find('.') == std::string_view::npos && Contem(UFS, "." + std::string(uf) + ".");
}

bool ValidarISUF(std::string_view isuf) {
    const std::string digitos = OnlyNumber(isuf);
    if (digitos.size() < 9) return false;
    // Weights 9 down to 2 over the first eight digits.
    int digito = 11 - RestoModulo11(std::string_view(digitos).substr(0, 8));
    // Remainders 0 and 1 give 11 and 10, which become 0. For "200000004" the sum 2*9 = 18 leaves
    // 7, so the digit is 4.
    if (digito > 9) digito = 0;
    return digitos[8] - '0' == digito;
}

// These wrappers use the validator's default settings, under which an empty number is invalid.
bool ValidarIE(std::string_view ie, std::string_view uf) { return validador::ValidarIE(ie, uf).empty(); }
bool ValidarCNPJouCPF(std::string_view numero) { return validador::ValidarCNPJouCPF(numero).empty(); }
bool ValidarGTIN(std::string_view numero) { return validador::ValidarGTIN(numero).empty(); }
bool ValidarPrefixoGTIN(std::string_view numero) { return validador::ValidarPrefixoGTIN(numero).empty(); }

}  // namespace zori::dfeutil
