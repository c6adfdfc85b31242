#pragma once
// A small consumer invoice (NFC-e, layout 4.00) built in code: a pharmacy sale of N items
// paid in cash, valid against the official schema once signed.
#include <string>

namespace zori::test {

inline constexpr const char* kChaveNfceTeste = "35261211222333000181650010000000011123456780";

// With Identado, elements sit on their own indented lines, as editors and some tills
// write them.
inline std::string NfceDeTeste(int Itens = 10, bool Identado = false) {
    const std::string nl = Identado ? "\n  " : "";
    std::string x = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nl;
    x += std::string("<infNFe versao=\"4.00\" Id=\"NFe") + kChaveNfceTeste + "\">" + nl;
    x += "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>65</mod><serie>1</serie>"
         "<nNF>1</nNF><dhEmi>2026-12-12T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
         "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb>"
         "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
         "<verProc>Quiravel 1.0</verProc></ide>" + nl;
    x += "<emit><CNPJ>11222333000181</CNPJ><xNome>FARMÁCIA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr>"
         "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
         "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111111</IE>"
         "<CRT>1</CRT></emit>" + nl;
    for (int i = 1; i <= Itens; ++i) {
        const std::string n = std::to_string(i);
        x += "<det nItem=\"" + n + "\"><prod><cProd>" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>MEDICAMENTO " + n +
             " 500MG CX 20 COMP</xProd><NCM>30049099</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
             "<vUnCom>10.00</vUnCom><vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
             "<qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib><indTot>1</indTot></prod><imposto>"
             "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
             "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
             "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
             "</COFINSOutr></COFINS></imposto></det>" + nl;
    }
    const std::string total = std::to_string(Itens * 10) + ".00";
    x += "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
         "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>" + total +
         "</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
         "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>" + total +
         "</vNF></ICMSTot></total>" + nl;
    x += "<transp><modFrete>9</modFrete></transp>" + nl;
    x += "<pag><detPag><tPag>01</tPag><vPag>" + total + "</vPag></detPag></pag>" + nl;
    x += "<infAdic><infCpl>Obrigado pela preferencia</infCpl></infAdic>" + nl;
    x += "</infNFe>" + std::string(Identado ? "\n" : "") + "</NFe>";
    return x;
}

}  // namespace zori::test
