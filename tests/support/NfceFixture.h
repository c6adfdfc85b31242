#pragma once
// A small consumer invoice (NFC-e, layout 4.00) built in code: a pharmacy sale of N items
// paid in cash, valid against the official schema once signed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zori::test {

inline constexpr const char* kChaveNfceTeste = "35261211222333000181650010000000011123456780";

// What changes from one test coupon to another; the defaults give kChaveNfceTeste.
struct TOpcoesNfce {
    int Itens = 10;
    // With Identado, elements sit on their own indented lines, as editors and some tills
    // write them.
    bool Identado = false;
    int Numero = 1;
    int Serie = 1;
    int CodigoNumerico = 12345678;
    // 1 normal, 9 offline contingency.
    int TipoEmissao = 1;
    // 65 NFC-e; 55 makes the same sale an NF-e, for what the authority takes only of one.
    int Modelo = 65;
    int Ambiente = 2;
    // "YYYY-MM-DDThh:mm:ss" followed by the offset; the key takes its year and month.
    std::string Emissao = "2026-12-12T10:00:00-03:00";
    // The price of each item in cents (one unit each), so that sales can differ in their total.
    int CentavosPorItem = 1000;
    // The customer's CPF (11 digits), or empty for a sale to an unnamed customer.
    std::string CpfDestinatario;
    // The state of the store that issues it: "SP" or "PR" (its code, town and address).
    std::string UF = "SP";
};

// Where a test store stands: its state's code, a town of it and that town's name and CEP.
struct TLugarDaLoja {
    const char* uf;
    const char* cUF;
    const char* cMun;
    const char* xMun;
    const char* cep;
};

inline TLugarDaLoja LugarDaLoja(const std::string& UF) {
    if (UF == "PR") return {"PR", "41", "4106902", "CURITIBA", "80010000"};
    return {"SP", "35", "3550308", "SAO PAULO", "01001000"};
}

// Cents as the layout writes an amount: "12.34".
inline std::string Reais(long long Centavos) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%lld.%02lld", Centavos / 100, Centavos % 100);
    return texto;
}

// The 44 digits of an access key: the 43 given and their modulo-11 check digit.
inline std::string ChaveComDigito(const std::string& Digitos43) {
    int soma = 0;
    for (std::size_t i = 0; i < Digitos43.size(); ++i)
        soma += (Digitos43[Digitos43.size() - 1 - i] - '0') * static_cast<int>(2 + i % 8);
    const int resto = soma % 11;
    return Digitos43 + std::to_string(resto < 2 ? 0 : 11 - resto);
}

// clang-format off
inline std::string ChaveNfceDeTeste(const TOpcoesNfce& o) {
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%s%s%s11222333000181" "%02d%03d%09d%d%08d", LugarDaLoja(o.UF).cUF, o.Emissao.substr(2, 2).c_str(),
                  o.Emissao.substr(5, 2).c_str(), o.Modelo, o.Serie, o.Numero, o.TipoEmissao, o.CodigoNumerico);
    return ChaveComDigito(digitos);
}
// clang-format on

inline std::string NfceDeTeste(const TOpcoesNfce& o) {
    const std::string nl = o.Identado ? "\n  " : "";
    const std::string chave = ChaveNfceDeTeste(o);
    const TLugarDaLoja lugar = LugarDaLoja(o.UF);
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "%08d", o.CodigoNumerico);
    std::string x = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nl;
    x += "<infNFe versao=\"4.00\" Id=\"NFe" + chave + "\">" + nl;
    x += std::string("<ide><cUF>") + lugar.cUF + "</cUF><cNF>" + codigo +
         "</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>" + std::to_string(o.Modelo) + "</mod><serie>" +
         std::to_string(o.Serie) + "</serie><nNF>" + std::to_string(o.Numero) + "</nNF><dhEmi>" + o.Emissao +
         "</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>" + lugar.cMun + "</cMunFG><tpImp>4</tpImp><tpEmis>" +
         std::to_string(o.TipoEmissao) + "</tpEmis><cDV>" + chave.substr(43) + "</cDV><tpAmb>" +
         std::to_string(o.Ambiente) +
         "</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
         "<procEmi>0</procEmi><verProc>Quiravel 1.0</verProc>" +
         (o.TipoEmissao == 9 ? "<dhCont>" + o.Emissao + "</dhCont><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>"
                             : std::string()) +
         "</ide>" + nl;
    x += std::string("<emit><CNPJ>11222333000181</CNPJ><xNome>FARMÁCIA TESTE LTDA</xNome><enderEmit>") +
         "<xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>" + lugar.cMun + "</cMun><xMun>" +
         lugar.xMun + "</xMun><UF>" + lugar.uf + "</UF><CEP>" + lugar.cep +
         "</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111110110</IE><CRT>1</CRT></emit>" + nl;
    // A homologation NFC-e names its recipient as the authority requires.
    if (!o.CpfDestinatario.empty())
        x += "<dest><CPF>" + o.CpfDestinatario + "</CPF>" +
             (o.Ambiente == 2 ? "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>" : "") +
             "<indIEDest>9</indIEDest></dest>" + nl;
    const std::string preco = Reais(o.CentavosPorItem);
    for (int i = 1; i <= o.Itens; ++i) {
        const std::string n = std::to_string(i);
        // A homologation NFC-e names its first item as the authority requires.
        const std::string descricao =
            i == 1 && o.Ambiente == 2 ? std::string("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                                      : "MEDICAMENTO " + n + " 500MG CX 20 COMP";
        x += "<det nItem=\"" + n + "\"><prod><cProd>" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>" + descricao +
             "</xProd><NCM>30049099</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
             "<vUnCom>" +
             preco + "</vUnCom><vProd>" + preco +
             "</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
             "<qTrib>1.0000</qTrib><vUnTrib>" +
             preco +
             "</vUnTrib><indTot>1</indTot></prod><imposto>"
             "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
             "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
             "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
             "</COFINSOutr></COFINS></imposto></det>" +
             nl;
    }
    const std::string total = Reais(static_cast<long long>(o.Itens) * o.CentavosPorItem);
    x += "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
         "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>" +
         total +
         "</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
         "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>" +
         total + "</vNF></ICMSTot></total>" + nl;
    x += "<transp><modFrete>9</modFrete></transp>" + nl;
    x += "<pag><detPag><tPag>01</tPag><vPag>" + total + "</vPag></detPag></pag>" + nl;
    x += "<infAdic><infCpl>Obrigado pela preferencia</infCpl></infAdic>" + nl;
    x += "</infNFe>" + std::string(o.Identado ? "\n" : "") + "</NFe>";
    return x;
}

inline std::string NfceDeTeste(int Itens = 10, bool Identado = false) {
    TOpcoesNfce o;
    o.Itens = Itens;
    o.Identado = Identado;
    return NfceDeTeste(o);
}

// The test coupon in each form a signer may be handed: plain; with a document type whose
// entity holds an element (which libxml2 gives a namespace declaration without a name) or
// text, and with one without entities; declared ISO-8859-1 and holding an accented letter;
// with a comment and a processing instruction inside the signed element.
struct TFormaDoDocumento {
    const char* nome;
    std::string xml;
};

inline std::vector<TFormaDoDocumento> FormasDaNfce() {
    const std::string nfce = NfceDeTeste(2);
    const std::string_view obs = "Obrigado pela preferencia";
    const auto trocar = [&](std::string_view por) {
        std::string texto = nfce;
        texto.replace(texto.find(obs), obs.size(), por);
        return texto;
    };
    return {
        {"plain", nfce},
        {"an entity holding an element",
         "<!DOCTYPE NFe [<!ENTITY e \"<xObs>1</xObs>\">]>" + trocar("Obrigado &e; pela preferencia")},
        {"an entity holding text", "<!DOCTYPE NFe [<!ENTITY e \"pela\">]>" + trocar("Obrigado &e; preferencia")},
        {"a document type without entities", "<!DOCTYPE NFe [<!ATTLIST infNFe Id ID #IMPLIED>]>" + nfce},
        {"an ISO-8859-1 declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + trocar("Obrigado pela prefer\xC3\xAAncia")},
        {"a comment and a processing instruction inside the signed element",
         trocar("Obrigado<!-- c --> pela <?p x?>preferencia")},
    };
}

}  // namespace zori::test
