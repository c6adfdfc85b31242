/*
 * Keeps the three back-end choices and the preset that names them in step, and moves the general
 * settings between groups and an INI file. Each back-end setter tells the owner's security layer,
 * stores the choice and recomputes the preset; applying a preset runs the same three setters with
 * that recomputing switched off. Two field tables drive copying, writing and reading, so a setting
 * added to a table takes part in all three. The NF-e group runs the base operation first and then
 * its own table.
 */
#include "component/config/GeralConf.h"

#include "component/config/CamposConf.h"
#include "component/config/Configuracoes.h"
#include "platform/StrUtils.h"
#include "security/DFeSSL.h"

#include <algorithm>
#include <array>

namespace zori {

namespace {

// One row is a full combination, and a preset is recognised only when all three back ends match.
// The two Capicom rows differ in Http alone, so that column tells them apart; a new row needs a
// combination no other row has.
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

// One of these anywhere in the text is enough for a template to count as usable. The search is
// case-sensitive, so "%msg%" does not count.
constexpr std::array<std::string_view, 5> kMarcadoresAlerta{"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};

// Gives the tables the highest member of an enumeration, so they follow when a member is added at
// its end. It relies on members numbered from 0 without gaps: a count of 5 gives the member with
// value 4.
template <class E>
constexpr E UltimoMembro() {
    return static_cast<E>(EnumCount<E>() - 1);
}

}  // namespace

namespace {

using confini::TSecaoConf;

// The general settings in the order the INI form holds them. The back ends go through their
// setters, which mirror them into the security layer.
constexpr std::array kCamposGeral{
    confini::Enumeracao<&TGeralConf::SSLCryptLib, &TGeralConf::SetSSLCryptLib>(TSecaoConf::DFe, "SSLCryptLib",
                                                                               UltimoMembro<TSSLCryptLib>()),
    confini::Enumeracao<&TGeralConf::SSLHttpLib, &TGeralConf::SetSSLHttpLib>(TSecaoConf::DFe, "SSLHttpLib",
                                                                             UltimoMembro<TSSLHttpLib>()),
    confini::Enumeracao<&TGeralConf::SSLXmlSignLib, &TGeralConf::SetSSLXmlSignLib>(TSecaoConf::DFe, "SSLXmlSignLib",
                                                                                   UltimoMembro<TSSLXmlSignLib>()),
    confini::Enumeracao<&TGeralConf::FormaEmissao>(TSecaoConf::Documento, "FormaEmissao", TpcnTipoEmissao::teOffLine),
    confini::Logico<&TGeralConf::Salvar>(TSecaoConf::Documento, "SalvarGer"),
    confini::Logico<&TGeralConf::ExibirErroSchema>(TSecaoConf::Documento, "ExibirErroSchema"),
    confini::Texto<&TGeralConf::FormatoAlerta, &TGeralConf::SetFormatoAlerta>(TSecaoConf::Documento, "FormatoAlerta"),
    confini::Logico<&TGeralConf::RetirarAcentos>(TSecaoConf::Documento, "RetirarAcentos"),
    confini::Logico<&TGeralConf::RetirarEspacos>(TSecaoConf::Documento, "RetirarEspacos"),
    confini::Logico<&TGeralConf::IdentarXML>(TSecaoConf::Documento, "IdentarXML"),
    confini::Logico<&TGeralConf::ValidarDigest>(TSecaoConf::Documento, "ValidarDigest"),
};

// These rows use the section DocumentoNFe, apart from the general ones. The key "TagNT2018005"
// belongs to ForcarGerarTagRejeicao938 although the names differ; changing a key would make files
// already written lose that setting. The CSC and its id go through their setters, so text from a
// file is normalised like text set by code.
constexpr std::array kCamposGeralNFe{
    confini::Texto<&TGeralConfNFe::IdCSC, &TGeralConfNFe::SetIdCSC>(TSecaoConf::DocumentoNFe, "IdCSC"),
    confini::Texto<&TGeralConfNFe::CSC, &TGeralConfNFe::SetCSC>(TSecaoConf::DocumentoNFe, "CSC"),
    confini::Enumeracao<&TGeralConfNFe::ModeloDF>(TSecaoConf::DocumentoNFe, "ModeloDF", TpcnModeloDF::moNFCe),
    confini::Enumeracao<&TGeralConfNFe::VersaoDF>(TSecaoConf::DocumentoNFe, "VersaoDF", TpcnVersaoDF::ve400),
    confini::Logico<&TGeralConfNFe::AtualizarXMLCancelado>(TSecaoConf::DocumentoNFe, "AtualizarXMLCancelado"),
    confini::Enumeracao<&TGeralConfNFe::VersaoQRCode>(TSecaoConf::DocumentoNFe, "VersaoQRCode",
                                                      TpcnVersaoQrCode::veqr200),
    confini::Logico<&TGeralConfNFe::CamposFatObrigatorios>(TSecaoConf::DocumentoNFe, "CamposFatObrigatorios"),
    confini::Enumeracao<&TGeralConfNFe::ForcarGerarTagRejeicao938>(TSecaoConf::DocumentoNFe, "TagNT2018005",
                                                                   TForcarGeracaoTag::fgtSempre),
    confini::Enumeracao<&TGeralConfNFe::ForcarGerarTagRejeicao906>(
        TSecaoConf::DocumentoNFe, "ForcarGerarTagRejeicao906", TForcarGeracaoTag::fgtSempre),
};

}  // namespace

// Only binds the reference, so the root must outlive the group. The starting back ends are not
// sent to the security layer from here.
TGeralConf::TGeralConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// Runs the setters of the matching row: libWinCrypt sets cryWinCrypt, httpWinHttp and xsLibXml2.
// libCustom matches no row, so the back ends stay as they are and only the name changes.
void TGeralConf::SetSSLLib(TSSLLib Value) {
    // The preset's three setters would each recompute the preset half-way through.
    struct TRecalculoSuspenso {
        bool& Flag;
        explicit TRecalculoSuspenso(bool& f) : Flag(f) { Flag = false; }
        // Runs also when a setter throws, so recomputing cannot stay switched off.
        ~TRecalculoSuspenso() { Flag = true; }
    } suspenso(FPodeRecalcularSSLLib);
    for (const auto& preset : kPresets) {
        if (preset.Lib != Value) continue;
        SetSSLCryptLib(preset.Crypt);
        SetSSLHttpLib(preset.Http);
        SetSSLXmlSignLib(preset.XmlSign);
    }
    // With recomputing off the setters leave this field alone, so it has to be written here.
    FSSLLib = Value;
}

// The layer is told before the field is written, so an exception from it leaves both the stored
// back end and the preset unchanged. An equal value is not filtered out and reaches the layer
// again.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib Value) {
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSSLCryptLib(Value);
    FSSLCryptLib = Value;
    RecalcularSSLLib();
}

// Changing one back end can leave the preset: from libOpenSSL, choosing httpWinHttp gives
// cryOpenSSL, httpWinHttp and xsXmlSec, which no row holds, so SSLLib becomes libCustom.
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
    // The starting answer when no row matches. The loop needs no early exit because the rows are
    // all different, so one at most can replace it.
    FSSLLib = TSSLLib::libCustom;
    for (const auto& preset : kPresets)
        if (preset.Crypt == FSSLCryptLib && preset.Http == FSSLHttpLib && preset.XmlSign == FSSLXmlSignLib)
            FSSLLib = preset.Lib;
}

int TGeralConf::FormaEmissaoCodigo() const { return StrToIntDef(TpEmisToStr(FormaEmissao), 0); }

// The stored text is left as it was set; the default is substituted on reading. "Erro" reads as
// the default, while "Erro: %MSG%" is returned unchanged.
std::string TGeralConf::FormatoAlerta() const {
    for (std::string_view marcador : kMarcadoresAlerta)
        if (FFormatoAlerta.find(marcador) != std::string::npos) return FFormatoAlerta;
    return std::string(kFormatoAlertaPadrao);
}

void TGeralConf::Assign(const TGeralConf& Source) {
    if (&Source == this) return;
    // The preset first, then the three back ends, so that a custom combination arrives exactly.
    SetSSLLib(Source.SSLLib());
    // These rows run with recomputing on, so the preset ends up derived from the three copied back
    // ends, whatever it was halfway through.
    confini::CopiarCampos(*this, Source, kCamposGeral);
}

// The preset has no key of its own: the file holds the three back ends, and the preset follows
// from them when they are read.
void TGeralConf::GravarIni(TMemIniFile& AIni) const {
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposGeral);
}

void TGeralConf::LerIni(const TMemIniFile& AIni) { confini::LerCampos(AIni, FConfiguracoes, *this, kCamposGeral); }

// ---- NF-e additions ---------------------------------------------------------------------------

int TGeralConfNFe::ModeloDFCodigo() const { return StrToIntDef(ModeloDFToStr(ModeloDF), 0); }

// Goes through a number, so leading zeros vanish before the cut to six digits: "0012345678"
// becomes 12345678 and is stored as "123456". "-5" is raised to 0 and stored as "000000".
void TGeralConfNFe::SetIdCSC(std::string_view Value) {
    // An id that was never set is empty, and setting an empty text then leaves it empty; once an
    // id is stored, an empty text turns it into "000000".
    if (Value == FIdCSC) return;
    // A negative id is no id at all.
    const std::int64_t numero = std::max<std::int64_t>(StrToInt64Def(Value, 0), 0);
    const std::string texto = std::to_string(numero);
    FIdCSC = texto.size() >= 6 ? texto.substr(0, 6) : IntToStrZero(numero, 6);
}

// The comparison uses the text before trimming, so " ABC " over a stored "ABC" passes it and is
// trimmed to the same value.
void TGeralConfNFe::SetCSC(std::string_view Value) {
    if (Value == FCSC) return;
    FCSC = Trim(Value);
}

void TGeralConfNFe::Assign(const TGeralConf& Source) {
    TGeralConf::Assign(Source);
    const auto* nfe = dynamic_cast<const TGeralConfNFe*>(&Source);
    // The base's self-check returns only from the base, so it is repeated here. The pointer is
    // null when Source is a plain general group; the NF-e settings then keep their values.
    if (nfe == nullptr || nfe == this) return;
    confini::CopiarCampos(*this, *nfe, kCamposGeralNFe);
}

void TGeralConfNFe::GravarIni(TMemIniFile& AIni) const {
    TGeralConf::GravarIni(AIni);
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposGeralNFe);
}

void TGeralConfNFe::LerIni(const TMemIniFile& AIni) {
    TGeralConf::LerIni(AIni);
    confini::LerCampos(AIni, FConfiguracoes, *this, kCamposGeralNFe);
}

}  // namespace zori
