#pragma once
// TZORiDFe: the base of the fiscal document component. It owns the configuration tree and
// the security layer, keeps the services address table and the list of installed schema
// files, and gives the rest of the system its three common services: saving an XML text as
// a file (Gravar), the error convention (GerarException with its log hook), and sending an
// e-mail through a linked mail sender.
#include "component/GerarException.h"
#include "component/ZORiMail.h"
#include "component/config/Configuracoes.h"
#include "model/ConversaoGeral.h"
#include "platform/IniFile.h"
#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TZORiIntegrador;

// Carries a web-service exchange in place of the security layer's sender.
using TZORiDFeOnTransmit = std::function<void(const std::string& Dados, const std::string& URL,
                                              const std::string& SoapAction, const std::string& MimeType,
                                              std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
// Told of a failed exchange; may ask for a retry or declare the failure handled.
using TZORiDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;

class TZORiDFe {
public:
    // A component with a plain configuration root.
    TZORiDFe();
    virtual ~TZORiDFe();
    TZORiDFe(const TZORiDFe&) = delete;
    TZORiDFe& operator=(const TZORiDFe&) = delete;

    TDFeSSL& SSL() const { return *FSSL; }
    TConfiguracoes& Configuracoes() const { return *FConfiguracoes; }

    // Log lines, and failures offered before they raise (see GerarException).
    TZORiGravarLog OnGerarLog;
    TZORiDFeOnTransmit OnTransmit;
    TZORiDFeOnTransmitError OnTransmitError;
    // Fired by the document component on every status change.
    std::function<void()> OnStatusChange;
    // Shows a text to the user (a message box of the window layer). Without it, texts the
    // web services ask to show are only logged.
    std::function<void(const std::string& Texto)> OnExibirMensagem;
    // Kept in the security layer, which calls it before every signature.
    const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar Value) { FSSL->AntesDeAssinar = std::move(Value); }

    // Linked, not owned: a link becomes empty by itself when its target is destroyed.
    std::shared_ptr<TZORiMail> MAIL() const { return FMAIL.lock(); }
    void SetMAIL(const std::shared_ptr<TZORiMail>& Value) { FMAIL = Value; }
    std::shared_ptr<TZORiIntegrador> Integrador() const { return FIntegrador.lock(); }
    void SetIntegrador(const std::shared_ptr<TZORiIntegrador>& Value) { FIntegrador = Value; }

    // Writes ConteudoXML as the file NomeArquivo, in its own folder, else in aPath, else in
    // Arquivos.PathSalvar (created when missing); the file always starts with exactly one
    // UTF-8 XML declaration. Failures go through GerarException as "Erro ao salvar." with the
    // cause; returns false only when the log hook declared that failure handled.
    // ConteudoEhUTF8 false admits text that may still be Windows-1252.
    bool Gravar(std::string_view NomeArquivo, std::string_view ConteudoXML, std::string_view aPath = {},
                bool ConteudoEhUTF8 = true);
    // Writes Texto as it is, in the folder and with the failures of Gravar: for files that are
    // not XML (the text layout), which must not start with a declaration.
    bool GravarTexto(std::string_view NomeArquivo, std::string_view Texto, std::string_view aPath = {});
    // Offers Msg to OnGerarLog; Tratado tells whether the hook declared it handled.
    void FazerLog(const std::string& Msg, bool& Tratado) const;
    // Logs "ERRO: " + Msg (+ CR LF + the cause's message) and raises EZORiDFeException with
    // the text, unless the log hook declared it handled: then it returns.
    void GerarException(std::string_view Msg, const std::exception* E = nullptr) const;
    // Sends one e-mail through MAIL; without a linked sender raises "Componente ZORiMail não
    // associado". Anexos are file paths; DadosNFe, when not empty, is attached as NomeArq.
    virtual void EnviarEmail(std::string_view sPara, std::string_view sAssunto,
                             const std::vector<std::string>& sMensagem = {}, const std::vector<std::string>& sCC = {},
                             const std::vector<std::string>& Anexos = {}, std::string_view DadosNFe = {},
                             std::string_view NomeArq = {}, const std::vector<std::string>& sReplyTo = {},
                             const std::vector<std::string>& sBCC = {});

    // The model's name in the services table and in file names ("NFe", "NFCe"); empty here.
    virtual std::string GetNomeModeloDFe() const;
    // The layout namespace used when signing; empty here.
    virtual std::string GetNameSpaceURI() const;

    // ---- Services address table --------------------------------------------------------
    // Loads the table from WebServices.Params (filled first when empty); with
    // ApenasSeNaoLido, only when it was not loaded yet.
    void LerParamsIni(bool ApenasSeNaoLido);
    // The address of a service, with its SOAP service name and action: the section
    // ModeloDFe_UF_P (production) or _H, following "Usar" redirections; Versao goes in as the
    // wanted version and comes out as the version offered (the schema file's when there is
    // one). Raises EZORiDFeException for an empty model or state, a missing section, a
    // circular redirection or a service found nowhere.
    void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                            std::string_view NomeServico, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                            std::string_view NomeServico, double& Versao, std::string& URL);
    virtual double LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                     std::string_view NomeServico, double VersaoBase);
    virtual std::string LerURLDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                       std::string_view NomeServico, double VersaoBase);

    // ---- Schema files --------------------------------------------------------------------
    // The schema of a service's messages, or empty; empty here.
    virtual std::string NomeServicoToNomeSchema(std::string_view NomeServico) const;
    // The version text of a schema file name: after the first "_v", up to ".xsd".
    virtual std::string ExtrairVersaoNomeArquivoSchema(std::string_view NomeArquivo) const;
    // "4.00" for 4; empty for 0 or less.
    virtual std::string VersaoSchemaDoubleToString(double AVersao) const;
    // "4.00" or "4,00" gives 4; a text that is no number gives 0.
    virtual double VersaoSchemaStringToDouble(std::string_view AVersao) const;
    // The full path of the schema file NomeSchema at AVersao (NomeSchema.xsd for 0), or at
    // the closest lower version; AVersao becomes the version found (0 when none). File
    // names are matched without regard to case. The folder's list is read once per
    // PathSchemas; a folder without any ".xsd" raises "Nenhum arquivo de Schema encontrado
    // na pasta: " + CR LF + folder.
    virtual std::string AchaArquivoSchema(std::string_view NomeSchema, double& AVersao);

protected:
    using TCriadorConfiguracoes = std::unique_ptr<TConfiguracoes> (*)(TZORiDFe& Owner);
    // Descendants pass the creator of their document type's configuration root.
    explicit TZORiDFe(TCriadorConfiguracoes CreateConfiguracoes);
    static std::unique_ptr<TConfiguracoes> CreateConfiguracoes(TZORiDFe& Owner);

private:
    friend class TConfiguracoes;  // mirrors settings into the layer once it exists

    void CopiarConfiguracaoParaSSL();
    // The file's folder (its own, else aPath, else PathSalvar) is created when missing, and
    // the bytes replace the file whole.
    bool GravarNaPasta(std::string_view NomeArquivo, std::string_view aPath, const std::function<std::string()>& Bytes);
    std::string LerChaveServico(std::string_view Sessao, std::string_view NomeServico, double& Versao) const;
    std::string LerNomeSOAP(std::string_view Sessao, std::string_view ChaveSecao, std::string_view NomeServico,
                            double& Versao) const;

    // Declared so that destruction frees the security layer first, then the schema list,
    // the configuration root and the services table.
    TMemIniFile FIniParams;
    bool FIniParamsCarregado = false;
    std::unique_ptr<TConfiguracoes> FConfiguracoes;
    std::vector<std::string> FListaDeArquivosSchema;
    std::string FPathDeArquivosSchema;
    std::unique_ptr<TDFeSSL> FSSL;
    std::weak_ptr<TZORiMail> FMAIL;
    std::weak_ptr<TZORiIntegrador> FIntegrador;
};

}  // namespace zori
