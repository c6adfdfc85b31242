#pragma once
// The NFC-e security-code administration: queries the taxpayer's active codes (CSC, the
// secret that seals every NFC-e's QR code), asks for a new one, or revokes one
// (admCscNFCe), and reads the answer (retAdmCscNFCe): 150 queried, 151 created, 152
// revoked, 153 created after revoking the older of two active codes.
//
//   TAdministrarCSCNFCe csc(nfe);
//   csc.RaizCNPJ = "11222333";
//   csc.indOP = TpcnIndOperacao::ioNovoCSC;
//   if (csc.Executar()) ... csc.retAdmCSCNFCe().dadosCsc ...
//
// No schema of this message is published. Unlike the other services of layout 4.00, this
// one always sends the SOAP header ("nfeCabecMsg" with the configured state's cUF and the
// version).
#include <memory>
#include <string>
#include <vector>

#include "webservices/NFeWebService.h"

namespace zori {

// The request, written as one text without escaping its values. Only a revocation carries
// the code to revoke (dadosCsc), its identifier with at least six digits.
class TAdmCSCNFCe {
public:
    std::string Versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    std::string raizCNPJ;
    int idCsc = 0;
    std::string codigoCsc;

    std::string GerarXML() const;
    // The current date-time "YYYYMMDDhhnnss" followed by "-ped-csc.xml".
    std::string ObterNomeArquivo() const;
};

struct TRetdadosCscCollectionItem {
    int idCsc = 0;
    std::string codigoCsc;
};

using TRetdadosCscCollection = std::vector<TRetdadosCscCollectionItem>;

// The answer's reader; elements are found by local name among the root's children.
class TRetAdmCSCNFCe {
public:
    std::string XmlRetorno;  // the input

    std::string versao;
    // Codes outside the tables read as taProducao and ioConsultaCSC.
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    int cStat = 0;
    std::string xMotivo;
    TRetdadosCscCollection dadosCsc;

    // False for an empty text or one that cannot be read, with the reason in Erro; true
    // otherwise.
    bool LerXml();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
};

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TZORiNFe& AOwner);

    // Inputs, kept from one exchange to the next. RaizCNPJ (the first eight digits of the
    // taxpayer's CNPJ) is written as given; idCsc and codigoCsc only for a revocation.
    std::string RaizCNPJ;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    std::string codigoCsc;

    // The answer of the last exchange; a new one at every exchange.
    const TRetAdmCSCNFCe& retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

    void Clear() override;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // True for 150 to 153; any other code, or an answer that cannot be read (cStat 0), is
    // false with Msg holding the answer's reason.
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro(const std::exception& E) override;

private:
    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

}  // namespace zori
