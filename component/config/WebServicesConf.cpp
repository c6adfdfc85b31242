/*
 * Stores the web-service settings, passes those of the connection on to the security layer, and
 * fills the services address table from a replacement file or the embedded one. The proxy,
 * time-out and TLS setters ignore an unchanged value; otherwise they store it and then mirror it
 * if there is a layer. One field table drives copying, writing and reading, and its order matters
 * because the proxy password may be scrambled under the proxy host. The address table and its
 * resource name lie outside that table and are copied separately.
 */
#include "component/config/WebServicesConf.h"

#include "component/config/CamposConf.h"
#include "component/config/Configuracoes.h"
#include "component/config/RecursosEmbutidos.h"
#include "platform/Base64.h"
#include "platform/Exception.h"
#include "platform/FileReading.h"
#include "platform/StrCrypt.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "security/DFeSSL.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace zori {

namespace {

// The proxy password is scrambled under the INI key, or under the proxy host when no key
// is set, so a copied file does not show it in clear.
std::string ChaveSenhaProxy(const TConfiguracoes& Root, const std::string& ProxyHost) {
    // A key made only of blanks counts as not set, but a key that is used goes in untrimmed, so
    // blanks around it are part of it.
    return Trim(Root.ChaveCryptINI).empty() ? ProxyHost : Root.ChaveCryptINI;
}

// Scrambles first and encodes second, because scrambled bytes need not be printable and an INI
// value is text. Reading the password back needs the same key, or the same host when no key is
// set.
std::string EscreverSenhaProxy(const TWebServicesConf& Grupo, const TConfiguracoes& Raiz) {
    return EncodeBase64(StrCrypt(Grupo.ProxyPass(), ChaveSenhaProxy(Raiz, Grupo.ProxyHost())));
}

// The host is read before the password, so the key is the one it was written under; an
// absent key reads as no password.
void LerSenhaProxy(TWebServicesConf& Grupo, const TConfiguracoes& Raiz, const TMemIniFile& Ini, std::string_view Secao,
                   const confini::TCampoConf<TWebServicesConf>& Campo) {
    // Text that does not decode gives no value, and the password is then cleared, not kept.
    // StrCrypt under the same key undoes the scrambling done on writing.
    const auto senha = DecodeBase64(Ini.ReadString(Secao, Campo.Chave, ""));
    Grupo.SetProxyPass(senha ? StrCrypt(*senha, ChaveSenhaProxy(Raiz, Grupo.ProxyHost())) : std::string());
}

std::string EscreverModoFuso(const TWebServicesConf& Grupo, const TConfiguracoes&) {
    return confini::EnumText(Grupo.TimeZoneConf.Modo());
}

void LerModoFuso(TWebServicesConf& Grupo, const TConfiguracoes&, const TMemIniFile& Ini, std::string_view Secao,
                 const confini::TCampoConf<TWebServicesConf>& Campo) {
    // The mode in force is handed over as the fallback.
    Grupo.TimeZoneConf.SetModo(
        confini::ReadEnum(Ini, Secao, Campo.Chave, Grupo.TimeZoneConf.Modo(), TTimeZoneModoDeteccao::tzManual));
}

std::string EscreverFuso(const TWebServicesConf& Grupo, const TConfiguracoes&) { return Grupo.TimeZoneConf.TimeZone(); }

void LerFuso(TWebServicesConf& Grupo, const TConfiguracoes&, const TMemIniFile& Ini, std::string_view Secao,
             const confini::TCampoConf<TWebServicesConf>& Campo) {
    // Catching here lets the rows after this one, the proxy's among them, still be read when the
    // offset is bad. A missing key passes the offset in force back to the setter.
    try {
        Grupo.TimeZoneConf.SetTimeZone(Ini.ReadString(Secao, Campo.Chave, Grupo.TimeZoneConf.TimeZone()));
    } catch (const EZORiException&) {
        // An offset that is no offset keeps the one in force, like every unreadable setting.
    }
}

using confini::TSecaoConf;
using W = TWebServicesConf;

// The web-service settings in the order the INI form holds them (ResourceName and Params are
// not stored). Assign copies the time-zone setting whole, so its rows copy nothing.
constexpr std::array kCamposWebServices{
    confini::Texto<&W::UF, &W::SetUF>(TSecaoConf::DFe, "UF"),
    confini::TCampoConf<W>{TSecaoConf::DFe, "TimeZone.Modo", &EscreverModoFuso, &LerModoFuso},
    confini::TCampoConf<W>{TSecaoConf::DFe, "TimeZone.Str", &EscreverFuso, &LerFuso},
    confini::Texto<&W::ProxyHost, &W::SetProxyHost>(TSecaoConf::Proxy, "Servidor"),
    confini::Texto<&W::ProxyPort, &W::SetProxyPort>(TSecaoConf::Proxy, "Porta"),
    confini::Texto<&W::ProxyUser, &W::SetProxyUser>(TSecaoConf::Proxy, "Usuario"),
    confini::TCampoConf<W>{TSecaoConf::Proxy, "Senha", &EscreverSenhaProxy, &LerSenhaProxy,
                           &confini::TAcesso<&W::ProxyPass, &W::SetProxyPass>::Copiar},
    confini::Enumeracao<&W::Ambiente>(TSecaoConf::Documento, "Ambiente", TpcnTipoAmbiente::taHomologacao),
    confini::Logico<&W::Salvar>(TSecaoConf::Documento, "SalvarWS"),
    confini::Inteiro<&W::TimeOut, &W::SetTimeOut>(TSecaoConf::Documento, "Timeout"),
    confini::Logico<&W::TimeOutPorThread, &W::SetTimeOutPorThread>(TSecaoConf::Documento, "TimeoutPorThread"),
    confini::Logico<&W::Visualizar>(TSecaoConf::Documento, "Visualizar"),
    confini::Logico<&W::AjustaAguardaConsultaRet>(TSecaoConf::Documento, "AjustaAguardaConsultaRet"),
    confini::Inteiro<&W::AguardarConsultaRet>(TSecaoConf::Documento, "AguardarConsultaRet"),
    confini::Inteiro<&W::IntervaloTentativas, &W::SetIntervaloTentativas>(TSecaoConf::Documento, "IntervaloTentativas"),
    confini::Inteiro<&W::Tentativas, &W::SetTentativas>(TSecaoConf::Documento, "Tentativas"),
    confini::Enumeracao<&W::SSLType, &W::SetSSLType>(TSecaoConf::Documento, "SSLType",
                                                     static_cast<TSSLType>(EnumCount<TSSLType>() - 1)),
    confini::Texto<&W::QuebradeLinha>(TSecaoConf::Documento, "QuebradeLinha"),
};

}  // namespace

// Binds the root, which must outlive the group. The defaults "SP" and 35 belong together and have
// to be changed together.
TWebServicesConf::TWebServicesConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// Abbreviation and code are written together after the check, so they cannot disagree: "RJ" stores
// 33 with it, while "XX" leaves both as they were.
void TWebServicesConf::SetUF(std::string_view Value) {
    const int codigo = UFtoCUF(Value);
    if (codigo <= 0) return;
    FUF = Value;
    FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return StrToIntDef(TpAmbToStr(Ambiente), 0); }

// The field is written first and the layer receives the stored copy. Without a layer the value is
// only kept, to be read from here later.
void TWebServicesConf::SetProxyHost(std::string_view Value) {
    if (Value == FProxy.Host) return;
    FProxy.Host = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyHost(FProxy.Host);
}

void TWebServicesConf::SetProxyPort(std::string_view Value) {
    if (Value == FProxy.Port) return;
    FProxy.Port = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyPort(FProxy.Port);
}

void TWebServicesConf::SetProxyUser(std::string_view Value) {
    if (Value == FProxy.User) return;
    FProxy.User = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyUser(FProxy.User);
}

// The password is kept as given; scrambling takes place only in the INI row.
void TWebServicesConf::SetProxyPass(std::string_view Value) {
    if (Value == FProxy.Pass) return;
    FProxy.Pass = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetProxyPass(FProxy.Pass);
}

// Has no upper limit: -3 and 0 store 5, while 1 and 50 stay as they are.
void TWebServicesConf::SetTentativas(int Value) { FTentativas = Value <= 0 ? 5 : Value; }

// Raises 200 to 1000 and leaves 2500 alone. The suffix in 1000u matters, since std::max needs both
// arguments to have one type.
void TWebServicesConf::SetIntervaloTentativas(unsigned Value) { FIntervaloTentativas = std::max(Value, 1000u); }

// Applies no range, so the layer gets the number exactly as given.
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

// Both sources are virtual calls, so a descendant can replace either one. Params is assigned last:
// if reading a source throws, the table loaded before stays.
void TWebServicesConf::LerParams() {
    std::string texto = LerParamsIniServicos();
    // A file holding only blanks or line breaks counts as empty and gives way to the embedded
    // table.
    if (Trim(texto).empty()) texto = LerParamsInterno();
    Params = LinhasDeTexto(texto);
}

std::string TWebServicesConf::LerParamsIniServicos() const {
    const std::string arquivo = Trim(FConfiguracoes.Arquivos().IniServicos());
    std::error_code erro;
    // With the error code an unreachable path reads as no file instead of throwing, and a folder
    // is not a regular file. An error while reading an existing file is not caught here.
    if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, erro)) return {};
    return TextFileToUtf8(ReadFileBytes(arquivo));
}

// Copies the embedded bytes, since the lookup returns only a view.
std::string TWebServicesConf::LerParamsInterno() const { return std::string(LerRecursoEmbutido(ResourceName)); }

void TWebServicesConf::Assign(const TWebServicesConf& Source) {
    if (&Source == this) return;
    ResourceName = Source.ResourceName;
    // The rows use the setters, so a proxy, time-out or TLS value that differs also reaches the
    // security layer of this group's own root.
    confini::CopiarCampos(*this, Source, kCamposWebServices);
    // Copied as loaded, so the target does not have to read the table again.
    Params = Source.Params;
    TimeZoneConf.Assign(Source.TimeZoneConf);
}

void TWebServicesConf::GravarIni(TMemIniFile& AIni) const {
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposWebServices);
}

// Reads in row order, which puts the proxy host before the password that may depend on it. Params
// is not touched.
void TWebServicesConf::LerIni(const TMemIniFile& AIni) {
    confini::LerCampos(AIni, FConfiguracoes, *this, kCamposWebServices);
}

}  // namespace zori
