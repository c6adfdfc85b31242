#include "component/ZORiDFe.h"

#include "platform/AtomicFile.h"
#include "platform/Charset.h"
#include "platform/PrivateFiles.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/crypto/SenhaEmClaro.h"

#include <filesystem>

namespace zori {

namespace {

std::string ConteudoDoArquivo(std::string_view ConteudoXML, bool ConteudoEhUTF8) {
    const std::string texto = ReplaceAll(ConteudoXML, "<-><->", "");
    if (XmlEhUTF8(texto)) return texto;
    const std::string corpo = RemoverDeclaracaoXML(texto);
    // Text that is not marked as UTF-8 may still hold the Windows code page of a file read
    // from a till; it must not reach the file as bytes a UTF-8 reader rejects.
    const bool converter = !ConteudoEhUTF8 && !IsValidUtf8(corpo);
    return std::string(kDeclaracaoUTF8) + (converter ? Windows1252ToUtf8(corpo) : corpo);
}

// Whole or not at all: a full disk or a killed process never leaves a truncated or empty
// document under the file's name (the previous file, if any, stays as it was).
void GravarBytes(const std::filesystem::path& Arquivo, std::string_view Bytes) {
    try {
        WriteFileAtomically(Arquivo, Bytes);
    } catch (const EAtomicFileError& e) {
        throw EZORiDFeException(e.what());
    }
}

}  // namespace

TZORiDFe::TZORiDFe() : TZORiDFe(&TZORiDFe::CreateConfiguracoes) {}

TZORiDFe::TZORiDFe(TCriadorConfiguracoes CreateConfiguracoes) {
    FConfiguracoes = CreateConfiguracoes(*this);
    FSSL = std::make_unique<TDFeSSL>();
    CopiarConfiguracaoParaSSL();
}

TZORiDFe::~TZORiDFe() = default;

std::unique_ptr<TConfiguracoes> TZORiDFe::CreateConfiguracoes(TZORiDFe& Owner) {
    return std::make_unique<TConfiguracoes>(&Owner);
}

void TZORiDFe::CopiarConfiguracaoParaSSL() {
    const TCertificadosConf& certificados = FConfiguracoes->Certificados();
    const TWebServicesConf& webServices = FConfiguracoes->WebServices();
    const TGeralConf& geral = FConfiguracoes->Geral();
    FSSL->SetURLPFX(certificados.URLPFX());
    FSSL->SetArquivoPFX(certificados.ArquivoPFX());
    FSSL->SetDadosPFX(certificados.DadosPFX());
    // Virtual calls do not reach a descendant during construction: a document component
    // sets its own namespace once it is constructed.
    FSSL->SetNameSpaceURI(GetNameSpaceURI());
    FSSL->SetNumeroSerie(certificados.NumeroSerie());
    const TSenhaEmClaro senha(certificados.Senha());  // the clear copy lives for this call only
    FSSL->SetSenha(senha.Texto());
    FSSL->SetProxy(webServices.Proxy());
    FSSL->SetTimeOut(webServices.TimeOut());
    FSSL->SetTimeOutPorThread(webServices.TimeOutPorThread());
    FSSL->SetSSLType(webServices.SSLType());
    FSSL->SetSSLCryptLib(geral.SSLCryptLib());
    FSSL->SetSSLHttpLib(geral.SSLHttpLib());
    FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());
}

std::string TZORiDFe::GetNomeModeloDFe() const { return {}; }

std::string TZORiDFe::GetNameSpaceURI() const { return {}; }

void TZORiDFe::FazerLog(const std::string& Msg, bool& Tratado) const { Tratado = ::zori::FazerLog(OnGerarLog, Msg); }

void TZORiDFe::GerarException(std::string_view Msg, const std::exception* E) const {
    ::zori::GerarException(OnGerarLog, Msg, E);
}

bool TZORiDFe::Gravar(std::string_view NomeArquivo, std::string_view ConteudoXML, std::string_view aPath,
                      bool ConteudoEhUTF8) {
    return GravarNaPasta(NomeArquivo, aPath, [&] { return ConteudoDoArquivo(ConteudoXML, ConteudoEhUTF8); });
}

bool TZORiDFe::GravarTexto(std::string_view NomeArquivo, std::string_view Texto, std::string_view aPath) {
    return GravarNaPasta(NomeArquivo, aPath, [&] { return std::string(Texto); });
}

bool TZORiDFe::GravarNaPasta(std::string_view NomeArquivo, std::string_view aPath,
                             const std::function<std::string()>& Bytes) {
    try {
        const std::filesystem::path nome{std::string(NomeArquivo)};
        if (nome.filename().empty()) throw EZORiDFeException("Nome de arquivo não informado");
        std::filesystem::path pasta = nome.parent_path();
        if (pasta.empty()) pasta = std::string(aPath);
        if (pasta.empty()) pasta = FConfiguracoes->Arquivos().PathSalvar();
        std::error_code erro;
        CreatePrivateFolders(pasta, erro);  // a failure shows when writing
        GravarBytes(pasta / nome.filename(), Bytes());
        return true;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

void TZORiDFe::EnviarEmail(std::string_view sPara, std::string_view sAssunto, const std::vector<std::string>& sMensagem,
                           const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos,
                           std::string_view DadosNFe, std::string_view NomeArq,
                           const std::vector<std::string>& sReplyTo, const std::vector<std::string>& sBCC) {
    const std::shared_ptr<TZORiMail> mail = MAIL();
    if (!mail) throw EZORiDFeException("Componente ZORiMail não associado");
    mail->Clear();
    mail->AddAddress(sPara);
    mail->SetSubject(sAssunto);
    if (!sMensagem.empty()) {
        std::string corpo;
        for (const auto& linha : sMensagem) corpo += linha + "\r\n";
        mail->SetBody(corpo);
        mail->SetAltBody(StripHTML(corpo));
    }
    mail->ClearAttachments();
    if (!DadosNFe.empty()) mail->AddAttachmentData(DadosNFe, NomeArq);
    for (const auto& anexo : Anexos) mail->AddAttachmentFile(anexo);
    for (const auto& cc : sCC) mail->AddCC(cc);
    for (const auto& bcc : sBCC) mail->AddBCC(bcc);
    for (const auto& replyTo : sReplyTo) mail->AddReplyTo(replyTo);
    mail->Send();
}

}  // namespace zori
