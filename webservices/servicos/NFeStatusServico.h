#pragma once
// The status service: asks the authority whether its web services are in operation
// (consStatServ) and reads the answer (retConsStatServ). 107 means in operation; the answer
// also gives the authority's average processing time, which can become the wait before a
// receipt query (WebServices.AjustaAguardaConsultaRet).
#include <string>
#include <string_view>

#include "webservices/servicos/NFeWebService.h"
#include "webservices/xml/ZORiXmlBase.h"

namespace zori {

// The request: <consStatServ xmlns="..." versao="4.00"><tpAmb/><cUF/><xServ>STATUS</xServ>.
class TConsStatServ {
public:
    // ANameSpace is the whole declaration ("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    // AtagGrupoMsg goes after "consStatServ" in both tags.
    TConsStatServ(std::string_view AVersao, std::string_view ANameSpace, std::string_view AtagGrupoMsg, bool AGerarcUF);

    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    int cUF = 0;

    // The message, on one line, without declaration.
    std::string GerarXML() const;
    // The current date-time "YYYYMMDDhhnnss" followed by "-ped-sta.xml".
    std::string ObterNomeArquivo() const;

private:
    std::string Versao, NameSpace, tagGrupoMsg;
    bool GerarcUF;
};

// What the authority's status reply says.
struct TDadosStatusServico {
    std::string versao;
    TZORiTipoAmbiente tpAmb = TZORiTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto;
    int tMed = 0;
    TDateTime dhRetorno;
    std::string xObs;
};

// The reply reader.
class TRetConsStatServ : public TDadosStatusServico {
public:
    explicit TRetConsStatServ(std::string_view AtagGrupoMsg = {}) : tagGrupoMsg(AtagGrupoMsg) {}

    std::string XmlRetorno;  // the input
    std::string tagGrupoMsg;

    // Reads XmlRetorno: the root's versao and its children (whatever their prefix). False
    // for an empty text or one that cannot be read; Erro then says why.
    bool LerXml();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TZORiNFe& AOwner);

    // Outputs of the last exchange; tpAmb and cUF hold the configuration before one.
    const std::string& versao() const { return FRetorno.versao; }
    TpcnTipoAmbiente tpAmb() const { return FRetorno.tpAmb; }
    const std::string& verAplic() const { return FRetorno.verAplic; }
    int cStat() const { return FRetorno.cStat; }
    const std::string& xMotivo() const { return FRetorno.xMotivo; }
    int cUF() const { return FRetorno.cUF; }
    // The authority's moment of receipt, adjusted as AjustarRecebimentoSVRS says.
    TDateTime dhRecbto() const { return FRetorno.dhRecbto; }
    int TMed() const { return FRetorno.tMed; }
    TDateTime dhRetorno() const { return FRetorno.dhRetorno; }
    const std::string& xObs() const { return FRetorno.xObs; }

    void Clear() override;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // True for 107. A reply that cannot be read raises, after which it is still logged and
    // saved.
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro(const std::exception& E) override;

private:
    TDadosStatusServico FRetorno;
};

// The part of the address that names the shared authoriser run by Rio Grande do Sul.
inline constexpr std::string_view kHostSVRS = "svrs.rs.gov.br";

// The moment of receipt as shown: one hour earlier than the reply says when the address is
// the shared authoriser's (kHostSVRS inside URL), the reply lies more than 50 minutes away
// from Agora, and the state of cUF was not on summer time at Agora; otherwise unchanged.
TDateTime AjustarRecebimentoSVRS(std::string_view URL, TDateTime dhRecbto, int cUF, TDateTime Agora);

}  // namespace zori
