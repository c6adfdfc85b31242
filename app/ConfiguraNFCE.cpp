#include "app/ConfiguraNFCE.h"

#include "app/PastasDeGravacao.h"
#include "app/PermissoesDaInstalacao.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "platform/StrUtils.h"
#include "platform/http/CurlTransfer.h"
#include "platform/http/ServerTrust.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "security/DFeHttpOpenSSL.h"
#include "security/SSLTypes.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quiravel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaSchemasPadrao = "XSD404";
constexpr std::string_view kPastaDoRepositorio = "certstore";

// Another till's TLS version, for a till that names none.
constexpr std::string_view kSqlSSLTypeDeOutroCaixa =
    "SELECT SSLTYPE FROM MSAUT WHERE COALESCE(NULLIF(TRIM(SSLTYPE), ''), '') <> ''";

std::string Texto(zori::db::TFDQuery& Query, std::string_view Coluna) { return Query.FieldByName(Coluna).AsString(); }

// A folder name from the database may be written with Windows separators.
std::string PastaRelativa(std::string_view Nome) {
    std::string pasta = zori::Trim(zori::ReplaceAll(Nome, "\\", "/"));
    while (!pasta.empty() && pasta.front() == '/') pasta.erase(0, 1);
    return pasta;
}

// A folder that cannot be made or written is not told here: saving into it fails later, and
// the cycle's own check (VerificarPastasDeGravacao) has already said so.
void CriarPastasDeGravacao(const TPastasDeGravacao& Pastas, const fs::path& Programa, TFrmQuiravel& Frm) {
    for (const fs::path& pasta : Pastas.Todas()) {
        CriarPastaDeGravacao(Programa, pasta);
        Frm.View().ProcessMessages();
    }
}

// The name given in place of a refused file: never a regular file, so the component takes its
// built-in services table and the senders the system's roots alone.
constexpr std::string_view kNenhumArquivo = "/dev/null";

fs::path ArquivoConfiado(TDM& DM, const fs::path& Programa, const fs::path& Arquivo) {
    const std::optional<std::string> recusa = RecusaDoArquivoConfiado(Programa, Arquivo);
    if (!recusa) return Arquivo;
    DM.RecusarArquivo(Arquivo, *recusa);
    return fs::path(kNenhumArquivo);
}

std::string PastaDeSchemas(const fs::path& Programa, std::string_view PASTASCHEMAS) {
    const std::string nome = PastaRelativa(PASTASCHEMAS);
    std::error_code erro;
    if (!nome.empty() && fs::is_directory(Programa / nome, erro)) return (Programa / nome).string();
    return (Programa / kPastaSchemasPadrao).string();
}

// An empty PFX column holds no certificate: the till's serial number may still name one.
bool PFXNaLoja(zori::db::TFDQuery& Padrao) {
    const zori::db::TField& pfx = Padrao.FieldByName("CERTIFICADOA1");
    return !pfx.IsNull() && !pfx.AsBytes().empty();
}

void ConfigurarCertificado(zori::db::TFDQuery& Padrao, zori::db::TFDQuery& MsAut, zori::TCertificadosConf& Cert) {
    if (PFXNaLoja(Padrao)) {
        Cert.SetDadosPFX(Padrao.FieldByName("CERTIFICADOA1").AsBytes());
        Cert.SetSenha(Texto(Padrao, "SENHACERTIFICADO"));
        return;
    }
    const std::string numeroSerie = Texto(MsAut, "NFCECERTIFICADO");
    if (zori::Trim(numeroSerie).empty()) return;
    Cert.SetNumeroSerie(numeroSerie);
    Cert.SetSenha(Texto(MsAut, "NFCESENHACERTIFICADO"));
}

// The member named by a stored value, compared without regard to case: an empty value
// gives Padrao, a name that matches no member gives nothing (the setting stays).
template <class E>
std::optional<E> BackEndPeloNome(std::string_view Nome, std::optional<E> Padrao) {
    const std::string nome = zori::Trim(Nome);
    if (nome.empty()) return Padrao;
    return zori::EnumFromName<E>(nome);
}

std::optional<zori::TSSLType> SSLTypeDeOutroCaixa(TDM& DM) {
    zori::db::TFDQuery& consulta = DM.QExec;
    consulta.Close();
    consulta.SQL = kSqlSSLTypeDeOutroCaixa;
    consulta.Open();
    std::optional<zori::TSSLType> tipo;
    if (consulta.Eof())
        tipo = zori::TSSLType::LT_all;
    else
        tipo = BackEndPeloNome<zori::TSSLType>(Texto(consulta, "SSLTYPE"), std::nullopt);
    consulta.Close();
    return tipo;
}

// The senders never offer less than TLS 1.2: a setting that names an older version is
// served by TLS 1.2, and the log says so once a run.
void AvisarVersaoTlsAntiga(TFrmQuiravel& Frm, zori::TSSLType Tipo) {
    if (!zori::http::SoProtocolosAntigos(zori::ProtocolosDoSSLType(Tipo))) return;
    static std::once_flag avisado;
    std::call_once(avisado, [&] {
        Frm.DoSaveLog("SSLType " + std::string(zori::EnumName(Tipo)) +
                      " pede uma versão de TLS anterior à 1.2, que não é oferecida: usada a TLS 1.2");
    });
}

}  // namespace

fs::path PastaDoRepositorioDoPrograma(const fs::path& Programa) { return Programa / kPastaDoRepositorio; }

void AplicarConfiguracaoInicialNFCE(zori::TZORiNFe& NFCE) {
    auto& conf = NFCE.Configuracoes();
    conf.Geral().SetSSLLib(zori::TSSLLib::libNone);
    conf.Geral().SetFormatoAlerta(zori::kFormatoAlertaPadrao);
    // The digest in an authorisation reply is not compared with the document's.
    conf.Geral().ValidarDigest = false;
    conf.Geral().ModeloDF = zori::TpcnModeloDF::moNFCe;
    conf.Arquivos().OrdenacaoPath.Clear();
    conf.Arquivos().SalvarEvento = true;
    conf.Arquivos().SalvarApenasNFeProcessadas = true;
    conf.WebServices().SetUF("SP");
    conf.WebServices().AguardarConsultaRet = 0;
    conf.WebServices().QuebradeLinha = "|";
    conf.RespTec().IdCSRT = 0;
}

void ConfiguraNFCE(TDM& DM, TFrmQuiravel& Frm, zori::TZORiNFe& NFCE) {
    auto& conf = NFCE.Configuracoes();
    const fs::path programa = DM.Settings().ProgramFolder;
    zori::db::TFDQuery& padrao = DM.TBPadrao;
    zori::db::TFDQuery& msAut = DM.TBMsAut;

    conf.Geral().ModeloDF = zori::TpcnModeloDF::moNFCe;
    conf.Geral().VersaoDF = zori::TpcnVersaoDF::ve400;
    conf.Geral().VersaoQRCode = zori::TpcnVersaoQrCode::veqr200;

    conf.WebServices().Ambiente =
        DM.NFCeHomologacao() ? zori::TpcnTipoAmbiente::taHomologacao : zori::TpcnTipoAmbiente::taProducao;

    conf.Geral().SetIdCSC(Texto(msAut, "NFCEIDTOKEN"));
    conf.Geral().SetCSC(Texto(msAut, "NFCETOKEN"));
    if (conf.Geral().CSC().empty()) DM.RegistrarCscVazio();
    conf.Geral().ForcarGerarTagRejeicao938 = Texto(padrao, "REJEICAO938NFCE") == "S"
                                                 ? zori::TForcarGeracaoTag::fgtSempre
                                                 : zori::TForcarGeracaoTag::fgtNunca;

    ConfigurarCertificado(padrao, msAut, conf.Certificados());
    // A till's serial number names a certificate of the store kept beside the program.
    zori::wincrypt::DefinirPastaDoRepositorio(PastaDoRepositorioDoPrograma(programa));

    conf.WebServices().SetUF(zori::UpperCase(zori::Trim(Texto(padrao, "ESTADO"))));

    const TPastasDeGravacao pastas(programa);
    CriarPastasDeGravacao(pastas, programa, Frm);
    conf.Arquivos().SetPathSalvar(pastas.Outros.string());
    conf.Arquivos().PathInu = pastas.Inutilizacoes.string();
    conf.Arquivos().PathEvento = pastas.Eventos.string();
    conf.Arquivos().PathNFe = pastas.Documentos.string();
    conf.Arquivos().SetPathSchemas(PastaDeSchemas(programa, Texto(padrao, "PASTASCHEMAS")));
    // The file that replaces the embedded services table sits beside the program too (the
    // data module's program folder, which tests and the demonstration point elsewhere), and
    // so does the bundle of the authorities' roots that the HTTPS senders trust; one the
    // monitor may not trust is not used.
    conf.Arquivos().SetIniServicos(
        ArquivoConfiado(DM, programa, programa / (conf.WebServices().ResourceName + ".ini")).string());
    zori::http::TConfiancaServidor confianca = zori::http::ConfiancaServidor();
    confianca.ArquivoCAs = ArquivoConfiado(DM, programa, programa / kArquivoDeConfianca);
    zori::http::DefinirConfiancaServidor(confianca);

    conf.Arquivos().SepararPorAno = true;
    conf.Arquivos().SetSepararPorMes(true);
    conf.Arquivos().Salvar = true;
    conf.Arquivos().SalvarEvento = true;
    conf.Arquivos().SalvarApenasNFeProcessadas = true;

    ConfiguraSSLNFE(DM, Frm, NFCE);
}

void ConfiguraSSLNFE(TDM& DM, TFrmQuiravel& Frm, zori::TZORiNFe& NFCE) {
    zori::db::TFDQuery& msAut = DM.TBMsAut;
    msAut.Close();
    msAut.ParamByName("CAIXA").SetInteger(Frm.Caixa);
    msAut.Open();

    const std::string caixa = std::to_string(Frm.Caixa);
    const bool semLinha = msAut.Eof();
    if (PFXNaLoja(DM.TBPadrao) && (semLinha || zori::Trim(Texto(msAut, "CRYPTLIB_NFCE")).empty()))
        DM.RegistrarBackEndPadraoComPFX(semLinha
                                            ? "Caixa " + caixa + " sem linha na tabela MSAUT: certificado não carregado"
                                            : "Caixa " + caixa + " com CRYPTLIB_NFCE vazio: certificado não carregado");

    auto& geral = NFCE.Configuracoes().Geral();
    if (const auto crypt =
            BackEndPeloNome<zori::TSSLCryptLib>(Texto(msAut, "CRYPTLIB_NFCE"), zori::TSSLCryptLib::cryCapicom))
        geral.SetSSLCryptLib(*crypt);
    if (const auto http =
            BackEndPeloNome<zori::TSSLHttpLib>(Texto(msAut, "HTTPLIB_NFCE"), zori::TSSLHttpLib::httpWinHttp))
        geral.SetSSLHttpLib(*http);
    if (const auto xmlSign = BackEndPeloNome<zori::TSSLXmlSignLib>(Texto(msAut, "XMLSIGNLIB_NFCE"),
                                                                   zori::TSSLXmlSignLib::xsMsXmlCapicom))
        geral.SetSSLXmlSignLib(*xmlSign);

    const std::string sslTypeDoCaixa = Texto(msAut, "SSLTYPE_NFCE");
    const auto sslType = zori::Trim(sslTypeDoCaixa).empty()
                             ? SSLTypeDeOutroCaixa(DM)
                             : BackEndPeloNome<zori::TSSLType>(sslTypeDoCaixa, std::nullopt);
    if (sslType) {
        NFCE.Configuracoes().WebServices().SetSSLType(*sslType);
        AvisarVersaoTlsAntiga(Frm, *sslType);
    }
}

}  // namespace quiravel
