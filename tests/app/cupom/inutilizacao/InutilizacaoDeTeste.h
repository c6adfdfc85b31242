#pragma once
// Processed voidings as the component saves them beside the program: one number of series 1 of
// an issuer, accepted (102) or refused, in the test environment.
#include <string>

#include "platform/StrUtils.h"

namespace quiravel::test {

// The digits of the voiding's ID.
inline std::string IdDaInutilizacao(const std::string& CNPJ, int Numero, int Ano = 26) {
    return "35" + zori::IntToStrZero(Ano, 2) + CNPJ + "65001" + zori::IntToStrZero(Numero, 9) +
           zori::IntToStrZero(Numero, 9);
}

// The name the component gives its file.
inline std::string ArquivoDaInutilizacao(const std::string& CNPJ, int Numero) {
    return IdDaInutilizacao(CNPJ, Numero) + "-procInutNFe.xml";
}

inline std::string InutilizacaoProcessada(const std::string& CNPJ, int Numero, int CStat = 102, int Ano = 26) {
    const std::string numero = std::to_string(Numero);
    const std::string campos = "<cUF>35</cUF><ano>" + zori::IntToStrZero(Ano, 2) + "</ano><CNPJ>" + CNPJ +
                               "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" + numero + "</nNFIni><nNFFin>" + numero +
                               "</nNFFin>";
    return "<ProcInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe versao=\"4.00\">"
           "<infInut Id=\"ID" +
           IdDaInutilizacao(CNPJ, Numero, Ano) + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>" + campos +
           "<xJust>Numeracao nao utilizada</xJust></infInut></inutNFe><retInutNFe versao=\"4.00\"><infInut>"
           "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>" +
           std::to_string(CStat) + "</cStat><xMotivo>Inutilizacao</xMotivo>" + campos +
           "<dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><nProt>1352600000" + zori::IntToStrZero(Numero, 5) +
           "</nProt></infInut></retInutNFe></ProcInutNFe>";
}

}  // namespace quiravel::test
