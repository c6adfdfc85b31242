/*
 * Works out the folders where documents, events, voidings and downloads are stored, creates them,
 * and keeps the settings behind them. GetPath is the centre: it starts from a base folder and adds
 * one level for each entry of OrdenacaoPath, which is filled from the separation flags when it is
 * empty. The NF-e and download methods choose the base folder and the literal and pass them to it,
 * and event paths get one more level afterwards. Two field tables drive copying, writing and
 * reading of the settings, so the three stay in step.
 */
#include "component/config/ArquivosConf.h"

#include "component/ZORiDFe.h"
#include "component/config/CamposConf.h"
#include "component/config/Configuracoes.h"
#include "platform/Charset.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"
#include "security/DFeSSL.h"

#include <array>
#include <filesystem>

namespace zori {

namespace {

// Only the platform's own separator counts as a trailing one: '/' on POSIX systems, '\' on
// Windows.
constexpr char kSeparador = std::filesystem::path::preferred_separator;

bool TerminaComSeparador(std::string_view Pasta) { return !Pasta.empty() && Pasta.back() == kSeparador; }

// An empty folder would become a lone separator, the root on POSIX, so PastaNormalizada tests for
// empty before it calls this.
std::string ComSeparador(std::string Pasta) {
    if (!TerminaComSeparador(Pasta)) Pasta += kSeparador;
    return Pasta;
}

// Stops at one character so that a root folder such as "/" does not become empty.
std::string SemSeparadorFinal(std::string_view Pasta) {
    while (Pasta.size() > 1 && Pasta.back() == kSeparador) Pasta.remove_suffix(1);
    return std::string(Pasta);
}

// Puts a separator before the level but none after it: "/docs" and "NFe" give "/docs/NFe". A path
// that ends in an added level therefore has no trailing separator.
void AdicionarNivel(std::string& Pasta, std::string_view Nivel) {
    Pasta = ComSeparador(std::move(Pasta));
    Pasta += Nivel;
}

// A folder that cannot be created is not reported here: the write into it fails later
// with its own message.
void CriarPasta(const std::string& Pasta) {
    std::error_code erro;
    // An empty path is skipped, and the error code is there so that a failure does not throw.
    if (!Pasta.empty()) CreatePrivateFolders(Pasta, erro);
}

// Trimmed and with a trailing separator; empty stays empty.
std::string PastaNormalizada(std::string_view Pasta) {
    std::string resultado = Trim(Pasta);
    return resultado.empty() ? resultado : ComSeparador(resultado);
}

std::string NaPastaDoPrograma(std::string_view Nome) { return (ProgramFolder() / std::string(Nome)).string(); }

// The letters and digits of a party's name, as a folder name.
std::string LetrasEDigitos(std::string_view Texto) {
    std::string resultado;
    std::size_t pos = 0;
    while (pos < Texto.size()) {
        const char32_t c = NextCodePoint(Texto, pos);
        const bool ascii = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
        // Accepts accented Latin letters from U+00C0 to U+024F, except the signs × (D7) and ÷ (F7)
        // inside that range. "Açaí & Cia 2" becomes "AçaíCia2".
        const bool letraLatina = c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
        if (ascii || letraLatina) AppendUtf8(resultado, c);
    }
    return resultado;
}

}  // namespace

namespace {

using confini::TSecaoConf;

// The file settings in the order the INI form holds them (OrdenacaoPath is not stored). The
// folders are written as their getters give them and read with those as defaults; month and
// day go through their setters, which keep the two consistent.
constexpr std::array kCamposArquivos{
    confini::Texto<&TArquivosConf::PathSalvar, &TArquivosConf::SetPathSalvar>(TSecaoConf::Documento, "PathSalvar"),
    confini::Texto<&TArquivosConf::PathSchemas, &TArquivosConf::SetPathSchemas>(TSecaoConf::Documento, "PathSchemas"),
    confini::Texto<&TArquivosConf::IniServicos, &TArquivosConf::SetIniServicos>(TSecaoConf::Documento, "IniServicos"),
    confini::Logico<&TArquivosConf::Salvar>(TSecaoConf::Documento, "SalvarArq"),
    confini::Logico<&TArquivosConf::AdicionarLiteral>(TSecaoConf::Documento, "AdicionarLiteral"),
    confini::Logico<&TArquivosConf::SepararPorCNPJ>(TSecaoConf::Documento, "SepararPorCNPJ"),
    confini::Logico<&TArquivosConf::SepararPorIE>(TSecaoConf::Documento, "SepararPorIE"),
    confini::Logico<&TArquivosConf::SepararPorModelo>(TSecaoConf::Documento, "SepararPorModelo"),
    confini::Logico<&TArquivosConf::SepararPorAno>(TSecaoConf::Documento, "SepararPorAno"),
    confini::Logico<&TArquivosConf::SepararPorMes, &TArquivosConf::SetSepararPorMes>(TSecaoConf::Documento,
                                                                                     "SepararPorMes"),
    confini::Logico<&TArquivosConf::SepararPorDia, &TArquivosConf::SetSepararPorDia>(TSecaoConf::Documento,
                                                                                     "SepararPorDia"),
    confini::Texto<&TArquivosConf::DownloadDFe, &TDownloadConf::PathDownload>(TSecaoConf::Documento,
                                                                              "Download.PathDownload"),
    confini::Logico<&TArquivosConf::DownloadDFe, &TDownloadConf::SepararPorNome>(TSecaoConf::Documento,
                                                                                 "Download.SepararPorNome"),
};

// Assign, GravarIni and LerIni all go through this table, so an entry added here is copied,
// written and read without further code. The fields are bound directly, with no setter between.
constexpr std::array kCamposArquivosNFe{
    confini::Logico<&TArquivosConfNFe::SalvarEvento>(TSecaoConf::DocumentoNFe, "SalvarEvento"),
    confini::Logico<&TArquivosConfNFe::SalvarApenasNFeProcessadas>(TSecaoConf::DocumentoNFe,
                                                                   "SalvarApenasNFeProcessadas"),
    confini::Logico<&TArquivosConfNFe::EmissaoPathNFe>(TSecaoConf::DocumentoNFe, "EmissaoPathNFe"),
    confini::Logico<&TArquivosConfNFe::NormatizarMunicipios>(TSecaoConf::DocumentoNFe, "NormatizarMunicipios"),
    confini::Texto<&TArquivosConfNFe::PathNFe>(TSecaoConf::DocumentoNFe, "PathNFe"),
    confini::Texto<&TArquivosConfNFe::PathInu>(TSecaoConf::DocumentoNFe, "PathInu"),
    confini::Texto<&TArquivosConfNFe::PathEvento>(TSecaoConf::DocumentoNFe, "PathEvento"),
    confini::Texto<&TArquivosConfNFe::PathArquivoMunicipios>(TSecaoConf::DocumentoNFe, "PathArquivoMunicipios"),
};

}  // namespace

std::string TOrdenacaoPathItem::DisplayName() const {
    static constexpr std::array<std::string_view, 6> kNomes{"(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE"};
    // The enum value is the index, so the names must stay in the order of TTagOrdenacaoPath. A
    // value beyond the six names makes at() throw std::out_of_range.
    return std::string(kNomes.at(static_cast<std::size_t>(Item)));
}

TArquivosConf::TArquivosConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

std::string TArquivosConf::PathSalvar() const {
    // The default under the program folder needs an owning component; a configuration without one
    // keeps an empty path. Both the default and the normalised form are stored back, although the
    // getter is const.
    if (FPathSalvar.empty() && FConfiguracoes.Owner() != nullptr) FPathSalvar = NaPastaDoPrograma("Docs");
    FPathSalvar = PastaNormalizada(FPathSalvar);
    return FPathSalvar;
}

std::string TArquivosConf::PathSchemas() const {
    if (FPathSchemas.empty() && FConfiguracoes.Owner() != nullptr) FPathSchemas = NaPastaDoPrograma("Schemas");
    FPathSchemas = PastaNormalizada(FPathSchemas);
    return FPathSchemas;
}

std::string TArquivosConf::IniServicos() const {
    // Named after the web-service resource and placed beside the program. This is a file, not a
    // folder, so it gets no trailing separator.
    if (FIniServicos.empty() && FConfiguracoes.Owner() != nullptr)
        FIniServicos = NaPastaDoPrograma(FConfiguracoes.WebServices().ResourceName + ".ini");
    return FIniServicos;
}

void TArquivosConf::SetSepararPorMes(bool Value) {
    FSepararPorMes = Value;
    // The day level sits inside the month level, so it cannot stay on without it.
    if (!Value) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool Value) {
    FSepararPorDia = Value;
    // Turning the day on brings the month with it; turning it off leaves the month as it is.
    if (Value) FSepararPorMes = true;
}

// The order of this array is the order of the folders. The year, month and day flags share one
// opData entry, which GetPath splits again: with CNPJ and month on, the list becomes opCNPJ,
// opData.
void TArquivosConf::PreencherOrdenacaoPelasFlags() {
    const std::array<std::pair<bool, TTagOrdenacaoPath>, 5> niveis{{
        {SepararPorCNPJ, TTagOrdenacaoPath::opCNPJ},
        {SepararPorIE, TTagOrdenacaoPath::opIE},
        {SepararPorModelo, TTagOrdenacaoPath::opModelo},
        {SepararPorAno || FSepararPorMes || FSepararPorDia, TTagOrdenacaoPath::opData},
        {AdicionarLiteral, TTagOrdenacaoPath::opLiteral},
    }};
    for (const auto& [ligado, tag] : niveis)
        if (ligado) OrdenacaoPath.Add().Item = tag;
}

std::string TArquivosConf::GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ,
                                   std::string_view IE, TDateTime Data, std::string_view ModeloDescr) {
    std::string pasta = APath.empty() ? PathSalvar() : std::string(APath);
    // The flags fill the list only when it is empty, so an order set by the caller takes
    // precedence over them.
    if (OrdenacaoPath.Count() == 0) PreencherOrdenacaoPelasFlags();

    for (std::size_t i = 0; i < OrdenacaoPath.Count(); ++i) {
        switch (OrdenacaoPath.Items(i).Item) {
            case TTagOrdenacaoPath::opCNPJ: {
                std::string nivel = OnlyNumber(CNPJ);
                // With no digits in the CNPJ given, the one from the certificate is used, if a
                // security layer is there. If that is empty too, the level is left out.
                if (nivel.empty())
                    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) nivel = OnlyNumber(ssl->CertCNPJ());
                if (!nivel.empty()) AdicionarNivel(pasta, nivel);
                break;
            }
            case TTagOrdenacaoPath::opIE: {
                // Has no fallback: a registration without digits, such as "ISENTO", adds no level.
                const std::string nivel = OnlyNumber(IE);
                if (!nivel.empty()) AdicionarNivel(pasta, nivel);
                break;
            }
            case TTagOrdenacaoPath::opModelo: {
                std::string nivel(ModeloDescr);
                // An empty description falls back to the component's model name, "NFe" or "NFCe"
                // for this component.
                if (nivel.empty() && FConfiguracoes.Owner() != nullptr)
                    nivel = FConfiguracoes.Owner()->GetNomeModeloDFe();
                AdicionarNivel(pasta, nivel);
                break;
            }
            case TTagOrdenacaoPath::opData: {
                // An empty date means the current one. For 5 March 2024, year, month and day give
                // 2024/03/05, and without the year level 202403/05, where the year joins the month
                // so that months of different years stay apart.
                const TDateParts data = (Data.IsEmpty() ? TDateTime::Now() : Data).Decode();
                const std::string ano = IntToStrZero(data.year, 4);
                const std::string mes = IntToStrZero(data.month, 2);
                if (SepararPorAno) AdicionarNivel(pasta, ano);
                if (FSepararPorMes) {
                    AdicionarNivel(pasta, SepararPorAno ? mes : ano + mes);
                    if (FSepararPorDia) AdicionarNivel(pasta, IntToStrZero(data.day, 2));
                }
                break;
            }
            case TTagOrdenacaoPath::opLiteral:
                // A base folder that already ends in the literal gets no second one.
                if (!ALiteral.empty() && !SemSeparadorFinal(pasta).ends_with(ALiteral)) AdicionarNivel(pasta, ALiteral);
                break;
            case TTagOrdenacaoPath::opNenhum: break;
        }
    }
    // Asking for a path also creates it, so each caller gets a folder it can try to write into.
    CriarPasta(pasta);
    return pasta;
}

std::string TArquivosConf::ComNivelEvento(std::string Pasta, TpcnTpEvento tipoEvento) const {
    // GetPath has created only the folder above, so the one with the event's description needs its
    // own creation. With AdicionarLiteral off, the path stays as it came.
    if (AdicionarLiteral) AdicionarNivel(Pasta, TpEventoToDescStr(tipoEvento));
    CriarPasta(Pasta);
    return Pasta;
}

std::string TArquivosConf::BaseDownload(std::string_view xNome) {
    // The save folder is written into the download setting, not just used for this call, so later
    // calls find it already filled.
    if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
    std::string base = DownloadDFe.PathDownload;
    if (DownloadDFe.SepararPorNome && !xNome.empty()) AdicionarNivel(base, LetrasEDigitos(xNome));
    return base;
}

std::string TArquivosConf::GetPathDownload(std::string_view xNome, std::string_view CNPJ, std::string_view IE,
                                           TDateTime Data) {
    return GetPath(BaseDownload(xNome), "Down", CNPJ, IE, Data);
}

std::string TArquivosConf::GetPathDownloadEvento(TpcnTpEvento tipoEvento, std::string_view xNome, std::string_view CNPJ,
                                                 std::string_view IE, TDateTime Data) {
    // The inner GetPath builds the path with the "Evento" literal, and the event's description
    // then goes below it.
    return ComNivelEvento(GetPath(BaseDownload(xNome), "Evento", CNPJ, IE, Data), tipoEvento);
}

void TArquivosConf::Assign(const TArquivosConf& Source) {
    // Needed because OrdenacaoPath is cleared before it is copied: assigning an object to itself
    // would lose the list.
    if (&Source == this) return;
    confini::CopiarCampos(*this, Source, kCamposArquivos);
    // The folder order is not in the field table, so it is copied by hand, entry by entry and in
    // the same sequence.
    OrdenacaoPath.Clear();
    for (std::size_t i = 0; i < Source.OrdenacaoPath.Count(); ++i) OrdenacaoPath.Add() = Source.OrdenacaoPath.Items(i);
}

void TArquivosConf::GravarIni(TMemIniFile& AIni) const {
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposArquivos);
}

void TArquivosConf::LerIni(const TMemIniFile& AIni) {
    confini::LerCampos(AIni, FConfiguracoes, *this, kCamposArquivos);
}

// ---- NF-e additions ---------------------------------------------------------------------------

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, std::string_view CNPJ, std::string_view IE, int Modelo) {
    std::string modelo;
    switch (Modelo) {
        case 55: modelo = "NFe"; break;
        case 65: modelo = "NFCe"; break;
        // Model 0 means the one the component is configured for, or "NFe" without a component. Any
        // other unknown number leaves the name empty, so GetPath adds no literal and finds the
        // model level's name itself.
        case 0: modelo = FConfiguracoes.Owner() ? FConfiguracoes.Owner()->GetNomeModeloDFe() : "NFe"; break;
        default: break;
    }
    // The name serves both as literal and as model level. With only those two levels on, "/docs"
    // becomes "/docs/NFe": the model level adds the name, and the literal is skipped because the
    // path already ends in it.
    return GetPath(PathNFe, modelo, CNPJ, IE, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(std::string_view CNPJ, std::string_view IE) {
    // Passes neither date nor model, so GetPath's own defaults apply to those levels.
    return GetPath(PathInu, "Inu", CNPJ, IE);
}

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, std::string_view CNPJ, std::string_view IE,
                                            TDateTime Data) {
    return ComNivelEvento(GetPath(PathEvento, "Evento", CNPJ, IE, Data), tipoEvento);
}

void TArquivosConfNFe::Assign(const TArquivosConf& Source) {
    TArquivosConf::Assign(Source);
    // The source may be a plain TArquivosConf; then the common fields are copied and the NF-e ones
    // here keep their values.
    const auto* nfe = dynamic_cast<const TArquivosConfNFe*>(&Source);
    if (nfe == nullptr || nfe == this) return;
    confini::CopiarCampos(*this, *nfe, kCamposArquivosNFe);
}

void TArquivosConfNFe::GravarIni(TMemIniFile& AIni) const {
    // The common settings go first, then the NF-e ones under their own section; LerIni follows the
    // same order.
    TArquivosConf::GravarIni(AIni);
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposArquivosNFe);
}

void TArquivosConfNFe::LerIni(const TMemIniFile& AIni) {
    TArquivosConf::LerIni(AIni);
    confini::LerCampos(AIni, FConfiguracoes, *this, kCamposArquivosNFe);
}

}  // namespace zori
