#include "component/config/GeralConf.h"

#include "component/config/ConfIni.h"
#include "component/config/Configuracoes.h"
#include "platform/StrUtils.h"
#include "security/DFeSSL.h"

#include <algorithm>
#include <array>

namespace zori {

namespace {

struct TPresetSSL {
    TSSLLib Lib;
    TSSLCryptLib Crypt;
    TSSLHttpLib Http;
    TSSLXmlSignLib XmlSign;
};

// The presets and the back ends each one names (libCustom has no row).
constexpr std::array<TPresetSSL, 5> kPresets{{
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsXmlSec},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomVarnelSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
}};

constexpr std::array<std::string_view, 5> kMarcadoresAlerta{"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};

constexpr std::string_view kSecaoDFe = "DFe";

template <class E>
E UltimoMembro() {
    return static_cast<E>(EnumCount<E>() - 1);
}

}  // namespace

TGeralConf::TGeralConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

void TGeralConf::SetSSLLib(TSSLLib Value) {
    // The preset's three setters would each recompute the preset half-way through.
    struct TRecalculoSuspenso {
        bool& Flag;
        explicit TRecalculoSuspenso(bool& f) : Flag(f) { Flag = false; }
        ~TRecalculoSuspenso() { Flag = true; }
    } suspenso(FPodeRecalcularSSLLib);
    for (const auto& preset : kPresets) {
        if (preset.Lib != Value) continue;
        SetSSLCryptLib(preset.Crypt);
        SetSSLHttpLib(preset.Http);
        SetSSLXmlSignLib(preset.XmlSign);
    }
    FSSLLib = Value;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib Value) {
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSSLCryptLib(Value);
    FSSLCryptLib = Value;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib Value) {
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSSLHttpLib(Value);
    FSSLHttpLib = Value;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib Value) {
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSSLXmlSignLib(Value);
    FSSLXmlSignLib = Value;
    RecalcularSSLLib();
}

void TGeralConf::RecalcularSSLLib() {
    if (!FPodeRecalcularSSLLib) return;
    FSSLLib = TSSLLib::libCustom;
    for (const auto& preset : kPresets)
        if (preset.Crypt == FSSLCryptLib && preset.Http == FSSLHttpLib && preset.XmlSign == FSSLXmlSignLib)
            FSSLLib = preset.Lib;
}

int TGeralConf::FormaEmissaoCodigo() const { return StrToIntDef(TpEmisToStr(FormaEmissao), 0); }

std::string TGeralConf::FormatoAlerta() const {
    for (std::string_view marcador : kMarcadoresAlerta)
        if (FFormatoAlerta.find(marcador) != std::string::npos) return FFormatoAlerta;
    return std::string(kFormatoAlertaPadrao);
}

void TGeralConf::Assign(const TGeralConf& Source) {
    if (&Source == this) return;
    SetSSLLib(Source.SSLLib());
    SetSSLCryptLib(Source.SSLCryptLib());
    SetSSLHttpLib(Source.SSLHttpLib());
    SetSSLXmlSignLib(Source.SSLXmlSignLib());
    FormaEmissao = Source.FormaEmissao;
    Salvar = Source.Salvar;
    ExibirErroSchema = Source.ExibirErroSchema;
    SetFormatoAlerta(Source.FormatoAlerta());
    RetirarAcentos = Source.RetirarAcentos;
    RetirarEspacos = Source.RetirarEspacos;
    IdentarXML = Source.IdentarXML;
    ValidarDigest = Source.ValidarDigest;
}

void TGeralConf::GravarIni(TMemIniFile& AIni) const {
    using namespace confini;
    WriteEnum(AIni, kSecaoDFe, "SSLCryptLib", FSSLCryptLib);
    WriteEnum(AIni, kSecaoDFe, "SSLHttpLib", FSSLHttpLib);
    WriteEnum(AIni, kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    WriteEnum(AIni, secao, "FormaEmissao", FormaEmissao);
    WriteBool(AIni, secao, "SalvarGer", Salvar);
    WriteBool(AIni, secao, "ExibirErroSchema", ExibirErroSchema);
    AIni.WriteString(secao, "FormatoAlerta", FormatoAlerta());
    WriteBool(AIni, secao, "RetirarAcentos", RetirarAcentos);
    WriteBool(AIni, secao, "RetirarEspacos", RetirarEspacos);
    WriteBool(AIni, secao, "IdentarXML", IdentarXML);
    WriteBool(AIni, secao, "ValidarDigest", ValidarDigest);
}

void TGeralConf::LerIni(const TMemIniFile& AIni) {
    using namespace confini;
    SetSSLCryptLib(ReadEnum(AIni, kSecaoDFe, "SSLCryptLib", FSSLCryptLib, UltimoMembro<TSSLCryptLib>()));
    SetSSLHttpLib(ReadEnum(AIni, kSecaoDFe, "SSLHttpLib", FSSLHttpLib, UltimoMembro<TSSLHttpLib>()));
    SetSSLXmlSignLib(ReadEnum(AIni, kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib, UltimoMembro<TSSLXmlSignLib>()));
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    FormaEmissao = ReadEnum(AIni, secao, "FormaEmissao", FormaEmissao, TpcnTipoEmissao::teOffLine);
    Salvar = AIni.ReadBool(secao, "SalvarGer", Salvar);
    ExibirErroSchema = AIni.ReadBool(secao, "ExibirErroSchema", ExibirErroSchema);
    FFormatoAlerta = AIni.ReadString(secao, "FormatoAlerta", FFormatoAlerta);
    RetirarAcentos = AIni.ReadBool(secao, "RetirarAcentos", RetirarAcentos);
    RetirarEspacos = AIni.ReadBool(secao, "RetirarEspacos", RetirarEspacos);
    IdentarXML = AIni.ReadBool(secao, "IdentarXML", IdentarXML);
    ValidarDigest = AIni.ReadBool(secao, "ValidarDigest", ValidarDigest);
}

// ---- NF-e additions ---------------------------------------------------------------------------

int TGeralConfNFe::ModeloDFCodigo() const { return StrToIntDef(ModeloDFToStr(ModeloDF), 0); }

void TGeralConfNFe::SetIdCSC(std::string_view Value) {
    if (Value == FIdCSC) return;
    // A negative id is no id at all.
    const std::int64_t numero = std::max<std::int64_t>(StrToInt64Def(Value, 0), 0);
    const std::string texto = std::to_string(numero);
    FIdCSC = texto.size() >= 6 ? texto.substr(0, 6) : IntToStrZero(numero, 6);
}

void TGeralConfNFe::SetCSC(std::string_view Value) {
    if (Value == FCSC) return;
    FCSC = Trim(Value);
}

void TGeralConfNFe::Assign(const TGeralConf& Source) {
    TGeralConf::Assign(Source);
    const auto* nfe = dynamic_cast<const TGeralConfNFe*>(&Source);
    if (nfe == nullptr || nfe == this) return;
    ModeloDF = nfe->ModeloDF;
    VersaoDF = nfe->VersaoDF;
    AtualizarXMLCancelado = nfe->AtualizarXMLCancelado;
    SetIdCSC(nfe->IdCSC());
    SetCSC(nfe->CSC());
    VersaoQRCode = nfe->VersaoQRCode;
    CamposFatObrigatorios = nfe->CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = nfe->ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = nfe->ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::GravarIni(TMemIniFile& AIni) const {
    using namespace confini;
    TGeralConf::GravarIni(AIni);
    const std::string& secao = FConfiguracoes.SessaoIni;
    AIni.WriteString(secao, "IdCSC", FIdCSC);
    AIni.WriteString(secao, "CSC", FCSC);
    WriteEnum(AIni, secao, "ModeloDF", ModeloDF);
    WriteEnum(AIni, secao, "VersaoDF", VersaoDF);
    WriteBool(AIni, secao, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    WriteEnum(AIni, secao, "VersaoQRCode", VersaoQRCode);
    WriteBool(AIni, secao, "CamposFatObrigatorios", CamposFatObrigatorios);
    WriteEnum(AIni, secao, "TagNT2018005", ForcarGerarTagRejeicao938);
    WriteEnum(AIni, secao, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906);
}

void TGeralConfNFe::LerIni(const TMemIniFile& AIni) {
    using namespace confini;
    TGeralConf::LerIni(AIni);
    const std::string& secao = FConfiguracoes.SessaoIni;
    SetIdCSC(AIni.ReadString(secao, "IdCSC", FIdCSC));
    SetCSC(AIni.ReadString(secao, "CSC", FCSC));
    ModeloDF = ReadEnum(AIni, secao, "ModeloDF", ModeloDF, TpcnModeloDF::moNFCe);
    VersaoDF = ReadEnum(AIni, secao, "VersaoDF", VersaoDF, TpcnVersaoDF::ve400);
    AtualizarXMLCancelado = AIni.ReadBool(secao, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    VersaoQRCode = ReadEnum(AIni, secao, "VersaoQRCode", VersaoQRCode, TpcnVersaoQrCode::veqr200);
    CamposFatObrigatorios = AIni.ReadBool(secao, "CamposFatObrigatorios", CamposFatObrigatorios);
    ForcarGerarTagRejeicao938 =
        ReadEnum(AIni, secao, "TagNT2018005", ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtSempre);
    ForcarGerarTagRejeicao906 =
        ReadEnum(AIni, secao, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906, TForcarGeracaoTag::fgtSempre);
}

}  // namespace zori
