#include "model/LayoutTXT.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "platform/StrUtils.h"

namespace zori {
namespace {

using namespace std::string_view_literals;

struct TLinhaLayout {
    std::string_view grupo;     // layout ID of the XML group that emits the line
    std::string_view registro;  // record name
    std::string_view campos{};  // what follows the name: "|" + tag + "¨" per field
};

// Layout 4.00, in template order.
constexpr TLinhaLayout kLayout400[] = {
    {"B", "NOTA FISCAL", "|1"},
    {"B01", "A", "|4.00|^id^"},
    {"B01", "B",
     "|cUF¨|cNF¨|NatOp¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨"},
    {"BA", "BA02"},
    {"BA03", "BA03", "|cUF¨|AAMM¨|CNPJ¨|mod¨|serie¨|nNF¨"},
    {"BA10", "BA10"},
    {"BA13", "BA13"},
    {"BA14", "BA14"},
    {"BA20", "BA20"},
    {"C01", "C"},
    {"C01", "C02"},
    {"C01", "C02a", "|CPF¨"},
    {"C05", "C05"},
    {"D01", "D"},
    {"E01", "E"},
    {"E01", "E02"},
    {"E01", "E03"},
    {"E01", "E03a"},
    {"E05", "E05"},
    {"F01", "F"},
    {"F01", "F02"},
    {"F01", "F02a"},
    {"F01", "F02b"},
    {"G01", "G"},
    {"G01", "G02"},
    {"G01", "G02a"},
    {"G01", "G02b"},
    {"G01", "GA02"},
    {"G01", "GA03"},
    {"H01", "H"},
    {"I01", "I",
     "|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨|indEscala¨|CNPJFab¨|cBenef¨"},
    {"I05A", "I05a"},
    {"I05c", "I05c"},
    {"I18", "I18"},
    {"I25", "I25"},
    {"I50", "I50"},
    {"I52", "I52"},
    {"I80", "I80"},
    {"J01", "JA"},
    {"K01", "K"},
    {"L01", "L"},
    {"LA", "LA"},
    {"LA07", "LA07"},
    {"LA11", "LA11"},
    {"LB", "LB"},
    {"M01", "M"},
    {"N01", "N", "|"},
    {"N02", "N02"},
    {"N03", "N03"},
    {"N04", "N04"},
    {"N05", "N05"},
    {"N06", "N06"},
    {"N07", "N07"},
    {"N08", "N08"},
    {"N09", "N09"},
    {"N10", "N10"},
    {"N10a", "N10a"},
    {"N10b", "N10b"},
    {"N10c", "N10c"},
    {"N10d", "N10d"},
    {"N10e", "N10e"},
    {"N10f", "N10f"},
    {"N10g", "N10g"},
    {"N10h", "N10h",
     "|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨"},
    {"NA", "NA"},
    {"O01", "O"},
    {"O07", "O07"},
    {"O07", "O10"},
    {"O07", "O11"},
    {"O08", "O08"},
    {"P01", "P"},
    {"Q01", "Q"},
    {"Q02", "Q02"},
    {"Q03", "Q03"},
    {"Q04", "Q04"},
    {"Q05", "Q05"},
    {"Q05", "Q07"},
    {"Q05", "Q10"},
    {"R01", "R"},
    {"R01", "R02"},
    {"R01", "R04"},
    {"S01", "S"},
    {"S02", "S02"},
    {"S03", "S03"},
    {"S04", "S04"},
    {"S05", "S05"},
    {"S05", "S07"},
    {"S05", "S09"},
    {"T01", "T"},
    {"T01", "T02"},
    {"T01", "T04"},
    {"U01", "U"},
    {"U50", "UA"},
    {"U60", "UA3"},
    {"W01", "W"},
    {"W02", "W02",
     "|vBC¨|vICMS¨|vICMSDeson¨|vFCP¨|vBCST¨|vST¨|vFCPST¨|vFCPSTRet¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|vIPIDevol¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨"},
    {"W04c", "W04c"},
    {"W04e", "W04e"},
    {"W04g", "W04g"},
    {"W17", "W17"},
    {"W23", "W23"},
    {"X01", "X"},
    {"X03", "X03"},
    {"X03", "X04"},
    {"X03", "X05"},
    {"X11", "X11"},
    {"X18", "X18"},
    {"X22", "X22"},
    {"X25a", "X25a"},
    {"X25b", "X25b"},
    {"X26", "X26"},
    {"X26", "X33"},
    {"Y01", "Y"},
    {"Y02", "Y02"},
    {"Y07", "Y07"},
    {"YA01", "YA"},
    {"YA01a", "YA01", "|indPag¨|tPag¨|vPag¨"},
    {"YA04", "YA04"},
    {"YA09", "YA09"},
    {"Z01", "Z"},
    {"Z04", "Z04"},
    {"Z07", "Z07"},
    {"Z10", "Z10"},
    {"ZA", "ZA"},
    {"ZB", "ZB"},
    {"ZC", "ZB"},
    {"ZC04", "ZC04"},
    {"ZC10", "ZC10"},
    {"ZD01", "ZD01"},
    {"ZD07", "ZD07", "|idCSRT¨|hashCSRT¨"},
};
static_assert(std::size(kLayout400) == 130);

// Layout 3.10 is 4.00 without these records, with the payment fields in its YA line.
constexpr std::array kAusentesEm310{"F02b"sv, "G02b"sv, "I80"sv,  "LA11"sv, "UA3"sv,  "X25a"sv,
                                    "X25b"sv, "YA01"sv, "YA04"sv, "YA09"sv, "ZD01"sv, "ZD07"sv};

// Layout 2.00, in template order; 1.10 is 2.00 without the records listed after it.
// clang-format off
constexpr std::string_view kRegistros200[] = {
    "NOTA FISCAL", "A", "B", "B13", "B14", "B20a", "B20d", "B20e", "B20i", "B20j", "C", "C02", "C02a", "C05", "D", "E", "E02", "E03", "E05", "F", "F02", "F02a", "G", "G02", "G02a", "H", "I", "I18", "I25", "J", "K", "L", "L01", "L105", "L109", "L114", "L117", "M", "N", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N10a", "N10b", "N10c", "N10d", "N10e", "N10f", "N10g", "N10h", "O", "O07", "O10", "O11", "O08", "P", "Q", "Q02", "Q03", "Q04", "Q05", "Q07", "Q10", "R", "R02", "R04", "S", "S02", "S03", "S04", "S05", "S07", "S09", "T", "T02", "T04", "U", "W", "W02", "W17", "W23", "X", "X03", "X04", "X05", "X11", "X18", "X22", "X26", "X33", "Y", "Y02", "Y07", "Z", "Z04", "Z07", "Z10", "ZA", "ZB"};
static_assert(std::size(kRegistros200) == 105);
// clang-format on
constexpr std::array kAusentesEm110{"B20a"sv, "B20d"sv, "B20e"sv, "B20i"sv, "B20j"sv, "F02"sv,
                                    "F02a"sv, "G02"sv,  "G02a"sv, "N10a"sv, "N10b"sv, "N10c"sv,
                                    "N10d"sv, "N10e"sv, "N10f"sv, "N10g"sv, "N10h"sv, "Z07"sv};

constexpr std::string_view kCabecalho = "NOTA FISCAL";
constexpr std::string_view kCamposCabecalho = "|1";

template <class Lista>
bool Contem(const Lista& lista, std::string_view registro) {
    return std::find(std::begin(lista), std::end(lista), registro) != std::end(lista);
}

// The record A of a version: "A|" + version + "|^id^".
std::string RegistroA(std::string_view versao) { return "|" + std::string(versao) + "|^id^"; }

// Record name and group ID come to eleven characters, the blanks between them filling the
// rest (at most seven); the header keeps seven.
std::string Linha(std::string_view grupo, std::string_view registro, std::string_view campos) {
    const std::string id = "<" + std::string(grupo) + ">";
    const int largura = static_cast<int>(id.size() + registro.size());
    const int brancos = registro == kCabecalho ? 7 : std::clamp(11 - largura, 0, 7);
    return UpperCase(id + std::string(static_cast<std::size_t>(brancos), ' ') + std::string(registro) +
                     std::string(campos)) +
           "\n\r";
}

std::string Layout400() {
    std::string texto;
    for (const auto& l : kLayout400) texto += Linha(l.grupo, l.registro, l.campos);
    return texto;
}

std::string Layout310() {
    std::string texto;
    for (const auto& l : kLayout400) {
        if (Contem(kAusentesEm310, l.registro)) continue;
        if (l.registro == kCabecalho)
            texto += Linha(l.grupo, l.registro, l.campos);
        else if (l.registro == "A")
            texto += Linha(l.grupo, l.registro, RegistroA("3.10"));
        else
            texto += Linha(l.registro == "YA" ? "YA" : l.grupo, l.registro, {});
    }
    return texto;
}

// The group ID of an older layout's record: 4.00's for the same record, else its name.
std::string_view GrupoAntigo(std::string_view registro) {
    if (registro == kCabecalho || registro == "A") return "B01";
    for (const auto& l : kLayout400)
        if (l.registro == registro) return l.grupo;
    return registro;
}

std::string LayoutAntigo(std::string_view versao) {
    const bool v110 = versao == "1.10";
    std::string texto;
    for (std::string_view registro : kRegistros200) {
        if (v110 && Contem(kAusentesEm110, registro)) continue;
        const std::string campos = registro == kCabecalho ? std::string(kCamposCabecalho)
                                   : registro == "A"      ? RegistroA(versao)
                                                          : std::string();
        texto += Linha(GrupoAntigo(registro), registro, campos);
    }
    return texto;
}

}  // namespace

std::string CarregarLayoutTXT(std::string_view versao) {
    if (versao == "4.00") return Layout400();
    if (versao == "3.10") return Layout310();
    if (versao == "2.00" || versao == "1.10") return LayoutAntigo(versao);
    return "";
}

}  // namespace zori
