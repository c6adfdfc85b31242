// The rules of the items' taxes (ICMS by situation, FCP, ISSQN and the groups an NFC-e does
// not carry), each beside its control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

#include <functional>

namespace zori::test {
namespace {

// Left open on purpose: a row adds the fields it needs, or none, and then the closing tag.
constexpr const char* kIcms90 = "<ICMS90><orig>0</orig><CST>90</CST>";
// The fields of tax substitution with their amounts at zero. The rows that add them to CST 90 and
// CSOSN 900 expect a refusal, so it is the presence of the fields that counts and not their value.
constexpr const char* kSemSt = "<modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>";

// The helpers below do not build a document but return a function that does, given its number. A
// row pairs two of them, the fault and its control, and the pair should differ in nothing but what
// the rule looks at, or another rule could answer first.
TEST_F(RegrasDaTabela, EachRuleOfTheItemsTaxesAnswersItsCode) {
    // For an issuer of the normal regime, whose situations are CST codes. The CFOP is a parameter
    // because some situations are tied to it: CST 60 is refused with 5102 (382) and taken with
    // 5405.
    const auto normal = [](const std::string& grupo, const std::string& cfop = "5102") {
        return [=](int n) { return RegimeNormalNoCfop(n, grupo, cfop); };
    };
    // The same for the Simples Nacional, whose situations are CSOSN codes: the group replaces the
    // one of the plain NFC-e, which already has CRT 1. With the default CFOP the second exchange
    // puts 5102 back and changes nothing.
    const auto simples = [](const std::string& grupo, const std::string& cfop = "5102") {
        return [=](int n) { return Trocar(ComIcms(Nfce(n), grupo), "<CFOP>5102", "<CFOP>" + cfop); };
    };
    // The fields go after vICMS, where the group ends, and vFCP is the document's total, which
    // must agree with the item's. On a base of 10.00 a rate of 2.00 gives 0.20, so 0.30 is refused
    // (860) even though item and total match. A rate of zero is refused too (880): an item without
    // FCP leaves the fields out, as the control does.
    const auto comFcp = [](const std::string& campos, const std::string& vFCP) {
        return [=](int n) {
            return RegimeNormalCom(n, std::string(kIcms00) + "<vICMS>1.80</vICMS>" + campos + "</ICMS00>", "10.00",
                                   "1.80", vFCP);
        };
    };
    // CFOP 5405 is fixed here because CST 60 with 5102 would be at fault by itself, and the answer
    // would then not speak for the FCP withheld.
    const auto fcpRetido = [&](const std::string& campos) {
        return normal("<ICMS60><orig>0</orig><CST>60</CST>" + campos + "</ICMS60>", "5405");
    };
    // The ISSQN group is changed before it is put into the sale, so the text replaced is sought in
    // the group alone. When de and para are equal the group stays as it was, which serves as a
    // control. The sale can be given, to set the same group against another recipient.
    const auto servicoCom = [](const std::string& de, const std::string& para,
                               std::function<std::string(int)> venda = Nfce) {
        return [=](int n) { return ComoServico(venda(n), Trocar(kIssqn, de, para)); };
    };
    // Given to servicoCom as the sale: fault and control then carry the same 9999999 and differ in
    // the recipient.
    const auto noExterior = [](int n) { return EntregueNoExterior(n); };
    Conferir({
        {"N12a-10", "591", [](int n) { return Trocar(Nfce(n), "<CRT>1", "<CRT>2"); }, Nfce},
        {"N12-30", "766", normal("<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"),
         normal("<ICMS40><orig>0</orig><CST>41</CST></ICMS40>")},
        {"N12-34", "381", normal(std::string(kIcms90) + kSemSt + "</ICMS90>"),
         normal(std::string(kIcms90) + "</ICMS90>")},
        {"N12a-20", "383",
         simples("<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><vBCST>0.00</vBCST>"
                 "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><pCredSN>0.00</pCredSN><vCredICMSSN>0.00</vCredICMSSN>"
                 "</ICMSSN201>"),
         Nfce},
        {"N12a-34", "385",
         simples("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
                 "<vICMS>0.00</vICMS>" +
                 std::string(kSemSt) + "</ICMSSN900>"),
         simples("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>")},
        {"N12-40", "382", normal(kCst40, "5656"), normal(kCst40)},
        {"N12-44", "382", normal(kCst60), normal(kCst60, "5405")},
        {"N12a-40", "386", simples(kCsosn102, "5656"), Nfce},
        {"N12a-44", "386", simples(kCsosn500), simples(kCsosn500, "5405")},
        {"N12-50", "741",
         normal("<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
                "<vICMS>0.00</vICMS>" +
                std::string(kSemSt) + "<pBCOp>100.00</pBCOp><UFST>SP</UFST></ICMSPart>"),
         normal(std::string(kIcms90) + "</ICMS90>")},
        {"N12-60", "740",
         normal("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
                "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>",
                "5405"),
         normal(kCst60, "5405")},
        {"N17b-10", "880", comFcp("<pFCP>0.0000</pFCP><vFCP>0.00</vFCP>", "0.00"), comFcp({}, "0.00")},
        {"N17c-10", "860", comFcp("<pFCP>2.00</pFCP><vFCP>0.30</vFCP>", "0.30"),
         comFcp("<pFCP>2.00</pFCP><vFCP>0.20</vFCP>", "0.20")},
        {"N27b-10", "881",
         fcpRetido("<vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet><vFCPSTRet>0.00</vFCPSTRet>"),
         fcpRetido({})},
        {"U05-10", "287", servicoCom("<cMunFG>3550308", "<cMunFG>3550309"),
         servicoCom("<cMunFG>3550308", "<cMunFG>3550308")},
        {"U14-10", "389", servicoCom("</indISS>", "</indISS><cMun>3550309</cMun>"),
         servicoCom("</indISS>", "</indISS><cMun>3550308</cMun>")},
        // The municipality of abroad, only for a service to a recipient abroad.
        {"U05-10", "287", servicoCom("<cMunFG>3550308", "<cMunFG>9999999"),
         servicoCom("<cMunFG>3550308", "<cMunFG>9999999", noExterior)},
        {"U14-10", "389", servicoCom("</indISS>", "</indISS><cMun>9999999</cMun>"),
         servicoCom("</indISS>", "</indISS><cMun>9999999</cMun>", noExterior)},
        SoNaNfe(
            "NA01-10", "807", "</COFINS>",
            "<ICMSUFDest><vBCUFDest>0.00</vBCUFDest><pICMSUFDest>0.00</pICMSUFDest><pICMSInter>4.00</pICMSInter>"
            "<pICMSInterPart>100.00</pICMSInterPart><vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet>"
            "</ICMSUFDest>"),
        SoNaNfe("P01-10", "743", "</ICMS>",
                "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"),
        SoNaNfe("T01-10", "749", "</COFINS>",
                "<COFINSST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSST>"),
        SoNaNfe("UA01-20", "390", "</imposto>",
                "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>"),
    });
}

}  // namespace
}  // namespace zori::test
