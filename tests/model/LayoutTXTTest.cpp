/*
 * Checks the text templates that CarregarLayoutTXT returns for each layout version, and then the
 * records a document writer produces from them. LinhasDoModelo cuts a raw template into lines and
 * fails the running test when a line end is wrong, while TextoDoDocumento generates a sample
 * document with the text option on and returns its records. Template tests rely on line positions
 * or on whole lines, whereas the document tests mostly find records by the name before the first
 * bar.
 */
#include "model/LayoutTXT.h"

#include <gtest/gtest.h>

#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "tests/model/NFeWFixture.h"

namespace zori {
namespace {

// The template's lines, each of which must end in LF followed by CR.
std::vector<std::string> LinhasDoModelo(const std::string& texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // The text ends with a line end, so the loop stops exactly at its size and adds no empty last
    // line. An empty template gives an empty vector.
    while (inicio < texto.size()) {
        const auto fim = texto.find("\n\r", inicio);
        if (fim == std::string::npos) {
            // ADD_FAILURE records the failure and lets the function go on to return its lines; the
            // ASSERT macros cannot be used in a function that returns a value.
            ADD_FAILURE() << "a line without its LF CR: " << texto.substr(inicio);
            break;
        }
        linhas.push_back(texto.substr(inicio, fim - inicio));
        // Steps over both the LF and the CR.
        inicio = fim + 2;
    }
    return linhas;
}

TEST(LayoutTXT, LineCountsPerVersionUpperCaseAndLineEnds) {
    // Each version with its exact number of lines; adding or removing a template line means
    // changing the number here.
    const std::pair<const char*, std::size_t> versoes[] = {{"1.10", 87}, {"2.00", 105}, {"3.10", 118}, {"4.00", 130}};
    for (const auto& [versao, quantidade] : versoes) {
        const std::vector<std::string> linhas = LinhasDoModelo(CarregarLayoutTXT(versao));
        EXPECT_EQ(linhas.size(), quantidade) << versao;
        for (const auto& linha : linhas) {
            EXPECT_EQ(linha, UpperCase(linha)) << versao;
            // A stray CR or LF would survive the split, for instance where a line ended in CR LF
            // CR.
            EXPECT_EQ(linha.find_first_of("\r\n"), std::string::npos) << versao;
            EXPECT_EQ(linha.front(), '<') << versao;
        }
        // Only the part after the group prefix is compared, because the prefix differs: 2.00 has
        // <B01> here, while 3.10 and 4.00 have <B>.
        EXPECT_EQ(linhas[0].substr(linhas[0].find('>') + 1), "       NOTA FISCAL|1") << versao;
        EXPECT_NE(linhas[1].find(std::string("A|") + versao + "|^ID^"), std::string::npos) << versao;
    }
    // The version must match exactly. A shorter form, a blank on either side, a comma or an
    // unknown number gives empty text, not the nearest template and not an exception.
    for (const char* versao : {"4.0", "4.00 ", " 4.00", "4,00", "", "5.00", "3.00"})
        EXPECT_EQ(CarregarLayoutTXT(versao), "") << "[" << versao << "]";
}

// The lines the layout gives in full, as the template holds them (upper case).
TEST(LayoutTXT, LinesOfEachVersion) {
    const auto v400 = LinhasDoModelo(CarregarLayoutTXT("4.00"));
    EXPECT_EQ(v400[4], "<BA03> BA03|CUF¨|AAMM¨|CNPJ¨|MOD¨|SERIE¨|NNF¨");
    const char* const doLeiaute[] = {
        "<B>       NOTA FISCAL|1",
        "<B01>     A|4.00|^id^",
        "<B01>     B|cUF¨|cNF¨|NatOp¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|"
        "CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨",
        "<C01>  C02a|CPF¨",
        "<I01>     I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|"
        "VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨|indEscala¨|CNPJFab¨|cBenef¨",
        "<N10h> N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|"
        "vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨",
        "<W02>   W02|vBC¨|vICMS¨|vICMSDeson¨|vFCP¨|vBCST¨|vST¨|vFCPST¨|vFCPSTRet¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|"
        "vIPI¨|vIPIDevol¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨",
        "<YA01a>YA01|indPag¨|tPag¨|vPag¨",
        "<ZD07> ZD07|idCSRT¨|hashCSRT¨",
        "<N01>     N|",
    };
    // The list above is in mixed case, so each entry is converted to upper case before the search.
    // The position of the line does not matter.
    for (const char* linha : doLeiaute)
        EXPECT_NE(std::find(v400.begin(), v400.end(), UpperCase(linha)), v400.end()) << linha;

    // 3.10 carries the payment in its YA line, under the ID YA, and no field in N.
    const auto v310 = LinhasDoModelo(CarregarLayoutTXT("3.10"));
    EXPECT_EQ(v310[0], "<B>       NOTA FISCAL|1");
    EXPECT_NE(std::find(v310.begin(), v310.end(),
                        "<YA>     YA|TPAG¨|XPAG¨|VPAG¨|DPAG¨|CNPJPAG¨|UFPAG¨|TPINTEGRA¨|CNPJ¨|TBAND¨|CAUT¨|CNPJRECEB¨|"
                        "IDTERMPAG¨"),
              v310.end());
    EXPECT_NE(std::find(v310.begin(), v310.end(), "<N01>     N"), v310.end());
    // The ZD07 line expected in 4.00 must not appear in this version.
    for (const auto& linha : v310) EXPECT_EQ(linha.find("ZD0"), std::string::npos);

    const auto v200 = LinhasDoModelo(CarregarLayoutTXT("2.00"));
    EXPECT_EQ(v200[0], "<B01>       NOTA FISCAL|1");
    EXPECT_EQ(v200[1], "<B01>     A|2.00|^ID^");
    const auto v110 = LinhasDoModelo(CarregarLayoutTXT("1.10"));
    EXPECT_EQ(v110[1], "<B01>     A|1.10|^ID^");
    for (const auto& linha : v110) EXPECT_EQ(linha.find("N10A"), std::string::npos);
}

// The text form filled by the writer of a 4.00 document.
std::vector<std::string> TextoDoDocumento(const std::string& cpfEmitente) {
    teste::TDocumento doc;
    teste::PreencherNFCe(doc.nfe);
    // An empty argument keeps the issuer that the fixture filled in.
    doc.nfe.Emit.CNPJCPF = cpfEmitente.empty() ? doc.nfe.Emit.CNPJCPF : cpfEmitente;
    // Must be set before Gerar, since the text form is built during the same run as the XML.
    doc.escritor.Opcoes.GerarTXTSimultaneamente = true;
    doc.Gerar();
    return LinhasDeTexto(doc.escritor.Gerador.ArquivoFormatoTXT);
}

TEST(LayoutTXT, TheWriterFillsTheTemplateOfItsVersion) {
    const auto comCPF = TextoDoDocumento("12345678909");
    ASSERT_FALSE(comCPF.empty());
    EXPECT_EQ(comCPF[0].substr(0, 7), "A|4.00|");
    EXPECT_EQ(comCPF[0].substr(7, 3), "NFe");
    // Seven characters of "A|4.00|", three of "NFe" and 44 digits make 54, so the digits start at
    // position 10.
    EXPECT_EQ(comCPF[0].size(), 7u + 3 + 44);
    EXPECT_TRUE(IsAllDigits(comCPF[0].substr(10))) << comCPF[0];
    EXPECT_NE(std::find(comCPF.begin(), comCPF.end(), "C02a|12345678909"), comCPF.end());

    const auto semCPF = TextoDoDocumento("");  // the fixture's issuer has a CNPJ
    // An issuer with a CNPJ leaves the CPF placeholder unfilled, and its whole line is dropped.
    for (const auto& linha : semCPF) EXPECT_NE(linha.substr(0, 5), "C02a|") << linha;
    // rfind with position 0 can match only at the start of the line, so this counts the records
    // named B.
    EXPECT_EQ(std::count_if(semCPF.begin(), semCPF.end(), [](const std::string& l) { return l.rfind("B|", 0) == 0; }),
              1);

    // Without the option the writer leaves the text form empty.
    teste::TDocumento doc;
    teste::PreencherNFCe(doc.nfe);
    doc.Gerar();
    EXPECT_EQ(doc.escritor.Gerador.ArquivoFormatoTXT, "");
}

// A value that spells a placeholder of the template ("XPROD¨"), the document's Id mark or the
// character that guards them while the document is written goes into the text as it is: only
// the placeholders the template left unfilled are emptied.
TEST(LayoutTXT, AValueThatSpellsAPlaceholderIsWrittenAsItIs) {
    struct Caso {
        std::string valor;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*atribuir)(TNFe&, const std::string&);
        std::string registro;
        std::size_t campo;  // after the record name, from 0
    };
    const auto xProd = [](TNFe& nfe, const std::string& v) { nfe.Det[0].Prod.xProd = v; };
    const auto cProd = [](TNFe& nfe, const std::string& v) { nfe.Det[0].Prod.cProd = v; };
    const auto infCpl = [](TNFe& nfe, const std::string& v) { nfe.InfAdic.infCpl = v; };
    // The literal with the control character is split in two so that the hexadecimal escape ends
    // after 01; joined, the following 1 and b would be read as part of it.
    const Caso casos[] = {
        {"XPROD¨", xProd, "I", 2},
        {"CPROD¨ x", infCpl, "Z", 1},
        {"CPROD¨", cProd, "I", 0},
        {"^ID^", cProd, "I", 0},
        {"a\x01"
         "1b¨",
         xProd, "I", 2},
        {"CPF¨", infCpl, "Z", 1},
    };
    for (const Caso& c : casos) {
        teste::TDocumento doc;
        teste::PreencherNFCe(doc.nfe, {.tpAmb = TpcnTipoAmbiente::taProducao});
        // Assigned after the fixture has filled the document, which would otherwise overwrite the
        // value, and before Gerar reads it.
        c.atribuir(doc.nfe, c.valor);
        doc.escritor.Opcoes.GerarTXTSimultaneamente = true;
        doc.Gerar();
        const auto linhas = LinhasDeTexto(doc.escritor.Gerador.ArquivoFormatoTXT);
        const auto linha = std::find_if(linhas.begin(), linhas.end(),
                                        [&](const std::string& l) { return l.starts_with(c.registro + "|"); });
        ASSERT_NE(linha, linhas.end()) << c.valor;
        const std::vector<std::string> campos = Split(linha->substr(c.registro.size() + 1), '|');
        ASSERT_GT(campos.size(), c.campo) << *linha;
        EXPECT_EQ(campos[c.campo], c.valor) << *linha;
        // The other fields of the item are there too.
        if (c.registro == "I") {
            // NCM still in its place shows that the odd value neither shifted the fields nor
            // blanked its neighbours.
            EXPECT_EQ(campos[3], doc.nfe.Det[0].Prod.NCM) << *linha;
        }
    }
}

}  // namespace
}  // namespace zori
