#include "component/config/WebServicesConf.h"

#include "component/config/ConfIni.h"
#include "component/config/Configuracoes.h"
#include "component/config/RecursosEmbutidos.h"
#include "platform/Base64.h"
#include "platform/Exception.h"
#include "platform/StrCrypt.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "security/DFeSSL.h"

#include <algorithm>
#include <filesystem>

namespace zori {

namespace {

constexpr std::string_view kSecaoDFe = "DFe";
constexpr std::string_view kSecaoProxy = "Proxy";

}  // namespace

TWebServicesConf::TWebServicesConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

void TWebServicesConf::SetUF(std::string_view Value) {
    const int codigo = UFtoCUF(Value);
    if (codigo <= 0) return;
    FUF = Value;
    FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return StrToIntDef(TpAmbToStr(Ambiente), 0); }

void TWebServicesConf::SetProxyHost(std::string_view Value) {
    if (Value == FProxyHost) return;
    FProxyHost = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyHost(FProxyHost);
}

void TWebServicesConf::SetProxyPort(std::string_view Value) {
    if (Value == FProxyPort) return;
    FProxyPort = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyPort(FProxyPort);
}

void TWebServicesConf::SetProxyUser(std::string_view Value) {
    if (Value == FProxyUser) return;
    FProxyUser = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyUser(FProxyUser);
}

void TWebServicesConf::SetProxyPass(std::string_view Value) {
    if (Value == FProxyPass) return;
    FProxyPass = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyPass(FProxyPass);
}

void TWebServicesConf::SetTentativas(int Value) { FTentativas = Value <= 0 ? 5 : Value; }

void TWebServicesConf::SetIntervaloTentativas(unsigned Value) { FIntervaloTentativas = std::max(Value, 1000u); }

void TWebServicesConf::SetTimeOut(int Value) {
    if (Value == FTimeOut) return;
    FTimeOut = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetTimeOut(FTimeOut);
}

void TWebServicesConf::SetTimeOutPorThread(bool Value) {
    if (Value == FTimeOutPorThread) return;
    FTimeOutPorThread = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetTimeOutPorThread(FTimeOutPorThread);
}

void TWebServicesConf::SetSSLType(TSSLType Value) {
    if (Value == FSSLType) return;
    FSSLType = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSSLType(FSSLType);
}

void TWebServicesConf::LerParams() {
    std::string texto = LerParamsIniServicos();
    if (Trim(texto).empty()) texto = LerParamsInterno();
    Params = LinhasDeTexto(texto);
}

std::string TWebServicesConf::LerParamsIniServicos() const {
    const std::string arquivo = Trim(FConfiguracoes.Arquivos().IniServicos());
    std::error_code erro;
    if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, erro)) return {};
    return TextFileToUtf8(ReadFileBytes(arquivo));
}

std::string TWebServicesConf::LerParamsInterno() const { return std::string(LerRecursoEmbutido(ResourceName)); }

void TWebServicesConf::Assign(const TWebServicesConf& Source) {
    if (&Source == this) return;
    ResourceName = Source.ResourceName;
    Visualizar = Source.Visualizar;
    SetUF(Source.UF());
    Ambiente = Source.Ambiente;
    SetProxyHost(Source.ProxyHost());
    SetProxyPort(Source.ProxyPort());
    SetProxyUser(Source.ProxyUser());
    SetProxyPass(Source.ProxyPass());
    AguardarConsultaRet = Source.AguardarConsultaRet;
    SetTentativas(Source.Tentativas());
    SetIntervaloTentativas(Source.IntervaloTentativas());
    AjustaAguardaConsultaRet = Source.AjustaAguardaConsultaRet;
    Salvar = Source.Salvar;
    QuebradeLinha = Source.QuebradeLinha;
    SetSSLType(Source.SSLType());
    SetTimeOut(Source.TimeOut());
    SetTimeOutPorThread(Source.TimeOutPorThread());
    Params = Source.Params;
    TimeZoneConf.Assign(Source.TimeZoneConf);
}

namespace {

// The proxy password is scrambled under the INI key, or under the proxy host when no key
// is set, so a copied file does not show it in clear.
std::string ChaveSenhaProxy(const TConfiguracoes& Root, const std::string& ProxyHost) {
    return Trim(Root.ChaveCryptINI).empty() ? ProxyHost : Root.ChaveCryptINI;
}

}  // namespace

void TWebServicesConf::GravarIni(TMemIniFile& AIni) const {
    using namespace confini;
    AIni.WriteString(kSecaoDFe, "UF", FUF);
    WriteEnum(AIni, kSecaoDFe, "TimeZone.Modo", TimeZoneConf.Modo());
    AIni.WriteString(kSecaoDFe, "TimeZone.Str", TimeZoneConf.TimeZone());
    AIni.WriteString(kSecaoProxy, "Servidor", FProxyHost);
    AIni.WriteString(kSecaoProxy, "Porta", FProxyPort);
    AIni.WriteString(kSecaoProxy, "Usuario", FProxyUser);
    AIni.WriteString(kSecaoProxy, "Senha",
                     EncodeBase64(StrCrypt(FProxyPass, ChaveSenhaProxy(FConfiguracoes, FProxyHost))));
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    WriteEnum(AIni, secao, "Ambiente", Ambiente);
    WriteBool(AIni, secao, "SalvarWS", Salvar);
    WriteInteger(AIni, secao, "Timeout", FTimeOut);
    WriteBool(AIni, secao, "TimeoutPorThread", FTimeOutPorThread);
    WriteBool(AIni, secao, "Visualizar", Visualizar);
    WriteBool(AIni, secao, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    WriteInteger(AIni, secao, "AguardarConsultaRet", AguardarConsultaRet);
    WriteInteger(AIni, secao, "IntervaloTentativas", FIntervaloTentativas);
    WriteInteger(AIni, secao, "Tentativas", FTentativas);
    WriteEnum(AIni, secao, "SSLType", FSSLType);
    AIni.WriteString(secao, "QuebradeLinha", QuebradeLinha);
}

void TWebServicesConf::LerIni(const TMemIniFile& AIni) {
    using namespace confini;
    SetUF(AIni.ReadString(kSecaoDFe, "UF", FUF));
    TimeZoneConf.SetModo(
        ReadEnum(AIni, kSecaoDFe, "TimeZone.Modo", TimeZoneConf.Modo(), TTimeZoneModoDeteccao::tzManual));
    try {
        TimeZoneConf.SetTimeZone(AIni.ReadString(kSecaoDFe, "TimeZone.Str", TimeZoneConf.TimeZone()));
    } catch (const EZORiException&) {
        // An offset that is no offset keeps the one in force, like every unreadable setting.
    }
    SetProxyHost(AIni.ReadString(kSecaoProxy, "Servidor", FProxyHost));
    SetProxyPort(AIni.ReadString(kSecaoProxy, "Porta", FProxyPort));
    SetProxyUser(AIni.ReadString(kSecaoProxy, "Usuario", FProxyUser));
    const auto senha = DecodeBase64(AIni.ReadString(kSecaoProxy, "Senha", ""));
    SetProxyPass(senha ? StrCrypt(*senha, ChaveSenhaProxy(FConfiguracoes, FProxyHost)) : std::string());
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    Ambiente = ReadEnum(AIni, secao, "Ambiente", Ambiente, TpcnTipoAmbiente::taHomologacao);
    Salvar = AIni.ReadBool(secao, "SalvarWS", Salvar);
    SetTimeOut(static_cast<int>(ReadInteger(AIni, secao, "Timeout", FTimeOut)));
    SetTimeOutPorThread(AIni.ReadBool(secao, "TimeoutPorThread", FTimeOutPorThread));
    Visualizar = AIni.ReadBool(secao, "Visualizar", Visualizar);
    AjustaAguardaConsultaRet = AIni.ReadBool(secao, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    AguardarConsultaRet = static_cast<unsigned>(
        std::max<long long>(ReadInteger(AIni, secao, "AguardarConsultaRet", AguardarConsultaRet), 0));
    SetIntervaloTentativas(static_cast<unsigned>(
        std::max<long long>(ReadInteger(AIni, secao, "IntervaloTentativas", FIntervaloTentativas), 0)));
    SetTentativas(static_cast<int>(ReadInteger(AIni, secao, "Tentativas", FTentativas)));
    SetSSLType(ReadEnum(AIni, secao, "SSLType", FSSLType, static_cast<TSSLType>(EnumCount<TSSLType>() - 1)));
    QuebradeLinha = AIni.ReadString(secao, "QuebradeLinha", QuebradeLinha);
}

}  // namespace zori
