#pragma once
// The web-service settings: the authority's state and environment, proxy, time-out and TLS
// version (mirrored into the security layer at once), the receipt-query retries, and the
// services address table's text with where it comes from.
#include "model/ConversaoGeral.h"
#include "platform/IniFile.h"
#include "platform/TimeZoneConf.h"
#include "platform/http/Proxy.h"
#include "security/SSLTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TConfiguracoes;

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes& AOwner);
    virtual ~TWebServicesConf() = default;
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    // One of the 27 state abbreviations in upper case; any other text leaves UF and
    // UFCodigo as they were.
    const std::string& UF() const { return FUF; }
    void SetUF(std::string_view Value);
    int UFCodigo() const { return FUFCodigo; }

    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;
    // 1 production, 2 test.
    int AmbienteCodigo() const;
    // Log lines the service asks to show are also shown to the user.
    bool Visualizar = false;

    // The four proxy settings together.
    const TProxy& Proxy() const { return FProxy; }
    const std::string& ProxyHost() const { return FProxy.Host; }
    void SetProxyHost(std::string_view Value);
    const std::string& ProxyPort() const { return FProxy.Port; }
    void SetProxyPort(std::string_view Value);
    const std::string& ProxyUser() const { return FProxy.User; }
    void SetProxyUser(std::string_view Value);
    const std::string& ProxyPass() const { return FProxy.Pass; }
    void SetProxyPass(std::string_view Value);

    // Milliseconds to wait before the batch-receipt query.
    unsigned AguardarConsultaRet = 0;
    // Tries of the batch-receipt query; 0 or less stores 5.
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int Value);
    // Milliseconds between tries, never below 1000.
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(unsigned Value);
    // The status reply sets AguardarConsultaRet to the authority's average time.
    bool AjustaAguardaConsultaRet = false;
    // The web services save each SOAP envelope sent and received as a file.
    bool Salvar = false;

    // Transfer time-out in milliseconds.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool Value);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType Value);

    // Line-break substitute of the message generators.
    std::string QuebradeLinha = "|";
    // Copied into the process-wide setting before a document or request is generated.
    TTimeZoneConf TimeZoneConf;

    // The services address table, one line per element; empty until first loaded.
    std::vector<std::string> Params;
    // Name of the embedded table and of the file that replaces it ("ZORiNFeServicos" for
    // the NF-e component).
    std::string ResourceName = "ZORiServicos";

    // Fills Params from the replacement file (Arquivos.IniServicos) when it exists and is
    // not empty, else from the embedded table named ResourceName.
    virtual void LerParams();
    // The replacement file's text (a Windows-1252 file is converted to UTF-8), or empty.
    virtual std::string LerParamsIniServicos() const;
    // The embedded table's text; an unknown ResourceName raises.
    virtual std::string LerParamsInterno() const;

    virtual void Assign(const TWebServicesConf& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);

private:
    TConfiguracoes& FConfiguracoes;
    std::string FUF = "SP";
    int FUFCodigo = 35;
    TProxy FProxy;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
};

}  // namespace zori
