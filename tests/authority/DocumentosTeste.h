#pragma once
// The request messages of the double's tests, written by hand as a client writes them, and
// the moments they are dated with (now in São Paulo's time, on the double's clock).
#include "tests/authority/AssinadorTeste.h"
#include "tests/authority/server/Relogio.h"
#include "tests/support/NfceFixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace zori::test {

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// Now, or that much away from now, as São Paulo writes its date-times.
inline std::string DataHoraSP(std::chrono::seconds desvio = std::chrono::seconds(0)) {
    return autoridade::DataHoraDoEstado(std::chrono::system_clock::now() + desvio, 35);
}

// An NFC-e of the test company issued now (unless said otherwise), signed.
inline TOpcoesNfce NfceDeAgora(int numero, int codigo = 12345678) {
    TOpcoesNfce o;
    o.Itens = 2;
    o.Numero = numero;
    o.CodigoNumerico = codigo;
    o.Emissao = DataHoraSP();
    return o;
}

inline std::string NfceAssinada(const TOpcoesNfce& o) { return AssinarTeste(NfceDeTeste(o), "infNFe"); }

inline std::string EnviNFe(const std::vector<std::string>& documentos, bool sincrono = true, const std::string& lote = "1") {
    std::string x = std::string("<enviNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><idLote>" + lote +
                    "</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>";
    for (const std::string& d : documentos) x += d;
    return x + "</enviNFe>";
}

inline std::string ConsStatServ(int tpAmb = 2) {
    return std::string("<consStatServ xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb) +
           "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
}

inline std::string ConsSitNFe(const std::string& chave) {
    return std::string("<consSitNFe xmlns=\"") + kNsNFe +
           "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe></consSitNFe>";
}

inline std::string ConsReciNFe(const std::string& recibo) {
    return std::string("<consReciNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + recibo +
           "</nRec></consReciNFe>";
}

}  // namespace zori::test
