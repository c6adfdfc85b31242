// The rules of a document's items (the product, its NCM, CFOP, values and GTINs, and the
// groups of fuel, batches, vehicles and arms), each beside its control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

// The shares of gas add up to 100 (60 + 40), as rule LA03c-20 asks; its row lowers pGNn to 30,
// which makes 90, and expects 855.
constexpr const char* kGlp =
    "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.0000</pGLP><pGNn>40.0000</pGNn>"
    "<UFCons>SP</UFCons></comb>";

// The two dates are the caller's, as both rules on batches compare them: the manufacture with
// today, and the validity with the manufacture.
std::string Lote(const std::string& dFab, const std::string& dVal) {
    return "<rastro><nLote>L123</nLote><qLote>1.000</qLote><dFab>" + dFab + "</dFab><dVal>" + dVal + "</dVal></rastro>";
}

// The first ten characters are the date: "2012-12-31T10:00:00-03:00" gives "2012-12-31". Being cut
// from the local time, it is the day at that offset and not the day in UTC.
std::string Dia(std::chrono::seconds desvio) { return DataHoraSP(desvio).substr(0, 10); }

TEST_F(RegrasDaTabela, EachRuleOfTheItemsAnswersItsCode) {
    // Puts the groups at the end of the first product, so a row adds a group without building the
    // item anew.
    const auto noFim = [](const std::string& grupos) {
        return [=](int n) { return NoFimDoPrimeiroProduto(n, grupos); };
    };
    // LPG is taxed by weight, so the unit has to be KG; with UN the same group gets 854. The row
    // on the shares therefore uses KG, leaving their sum as its fault.
    const auto glpEm = [](const std::string& unidade, const std::string& comb = kGlp) {
        return [=](int n) { return Trocar(NoFimDoPrimeiroProduto(n, comb), "<uTrib>UN", "<uTrib>" + unidade); };
    };
    // A validity a year ahead comes after either date of manufacture, so the row made tomorrow is
    // refused for its future manufacture (877) and not for its validity (870). The row for 870
    // keeps today's manufacture and sets the validity to yesterday.
    const std::string hoje = Dia(std::chrono::seconds(0)), amanha = Dia(kUmDia), ano = Dia(365 * kUmDia);
    const std::string veiculo =
        "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>PRETO</xCor><pot>100</pot>"
        "<cilin>1000</cilin><pesoL>1000</pesoL><pesoB>1100</pesoB><nSerie>123</nSerie><tpComb>01</tpComb>"
        "<nMotor>ABC123</nMotor><CMT>1500</CMT><dist>2500</dist><anoMod>2026</anoMod><anoFab>2026</anoFab>"
        "<tpPint>S</tpPint><tpVeic>06</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic>"
        "<cMod>123456</cMod><cCorDENATRAN>01</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>";
    // The NCM rows show that "00" depends on its use: refused for goods in a normal sale (471),
    // taken in an adjustment (finNFe 3) and for a service, where the incomplete "30" is refused
    // (777). The two on indEscala N go together: without the maker's CNPJ the answer is 879, and
    // with one whose check digit is wrong, 489. A unit price of 10.02 against 10.00 is a cent too
    // far, while 10.01 passes. For a product without a GTIN the field must say SEM GTIN, as an
    // empty one gets 888.
    Conferir({
        // Goods of NCM "00" in an adjustment, a service of an incomplete NCM.
        {"I05-24", "471", [](int n) { return ComoNfe(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00")); },
         [](int n) { return ComoNfe(Trocar(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00"), "<finNFe>1", "<finNFe>3")); }},
        {"I05-10", "777", [](int n) { return ComoServico(Trocar(Nfce(n), "<NCM>30049099", "<NCM>30")); },
         [](int n) { return ComoServico(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00")); }},
        Troca("I05e-10", "879", "</NCM>", "</NCM><CEST>1300100</CEST><indEscala>N</indEscala>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"),
        Troca("I05e-20", "489", "</NCM>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000162</CNPJFab>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"),
        Troca("I08-150", "725", "<CFOP>5102", "<CFOP>5949", "<CFOP>5102"),
        // A service under ISSQN in an NFC-e: CFOP 5933 and the ISSQN go together; an NF-e's
        // service is not held to them.
        {"I08-160", "374", [](int n) { return Trocar(Nfce(n), "<CFOP>5102", "<CFOP>5933"); },
         [](int n) { return ComoNfe(Trocar(Nfce(n), "<CFOP>5102", "<CFOP>5933")); }},
        {"I08-170", "374", [](int n) { return Trocar(ComoServico(Nfce(n)), "<CFOP>5933", "<CFOP>5102"); },
         [](int n) { return ComoServico(Nfce(n)); }},
        // The product rounded to the cent, then held within a cent.
        Troca("I11-10", "629", "<vUnCom>10.00", "<vUnCom>10.02", "<vUnCom>10.01"),
        Troca("I11-20", "630", "<vUnTrib>10.00", "<vUnTrib>10.02", "<vUnTrib>10.01"),
        Troca("I12-60", "888", "<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib></cEANTrib>",
              "<cEANTrib>SEM GTIN</cEANTrib>"),
        {"I13-20", "854", glpEm("UN"), glpEm("KG")},
        {"I50-10", "336", noFim("<detExport><nDraw>20200001234</nDraw></detExport>"), Nfce},
        {"I83-10", "877", noFim(Lote(amanha, ano)), noFim(Lote(hoje, ano))},
        {"I84-10", "870", noFim(Lote(hoje, Dia(-kUmDia))), noFim(Lote(hoje, ano))},
        SoNaNfe("J01-10", "736", "<indTot>1</indTot>", veiculo),
        SoNaNfe("L01-10", "738", "<indTot>1</indTot>",
                "<arma><tpArma>0</tpArma><nSerie>123</nSerie><nCano>456</nCano><descr>REVOLVER</descr></arma>"),
        {"LA03c-10", "461", noFim(Gasolina({}, "<pGLP>60.0000</pGLP>")), noFim(Gasolina())},
        {"LA03c-20", "855", glpEm("KG", Trocar(kGlp, "<pGNn>40", "<pGNn>30")), glpEm("KG")},
        {"LA16-10", "380", noFim(Gasolina(std::string(kEncerrante) + "<vEncFin>999.000</vEncFin></encerrante>")),
         noFim(Gasolina(std::string(kEncerrante) + "<vEncFin>1010.000</vEncFin></encerrante>"))},
        SoNaNfe("LB01-10", "348", "<indTot>1</indTot>", "<nRECOPI>12345678901234567890</nRECOPI>"),
    });
}

}  // namespace
}  // namespace zori::test
