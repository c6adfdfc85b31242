#pragma once
// TConfiguracoes: the root of the fiscal component's settings, owning its five groups
// (general, web services, certificates, files, technical contact). A root owned by a
// component mirrors certificate, password, proxy, time-out, TLS and back-end changes into
// that component's security layer at once; a root without an owner only stores them.
// TConfiguracoesNFe is the root of the NF-e component, whose general and file groups carry
// the NF-e settings.
#include "component/config/ArquivosConf.h"
#include "component/config/CertificadosConf.h"
#include "component/config/GeralConf.h"
#include "component/config/RespTecConf.h"
#include "component/config/WebServicesConf.h"
#include "platform/IniFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zori {

class TDFeSSL;
class TZORiDFe;

class TConfiguracoes {
public:
    // AOwner may be null; when given it must outlive the root.
    explicit TConfiguracoes(TZORiDFe* AOwner = nullptr);
    // The same, with SessaoIni set.
    TConfiguracoes(TZORiDFe* AOwner, std::string_view ASessaoIni);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    TZORiDFe* Owner() const { return FOwner; }
    // The owner's security layer, or null when there is no owner or it has no layer yet:
    // the groups mirror their settings only when this is not null.
    TDFeSSL* SSLEspelho() const;

    TGeralConf& Geral() const { return *FGeral; }
    TWebServicesConf& WebServices() const { return *FWebServices; }
    TCertificadosConf& Certificados() const { return *FCertificados; }
    TArquivosConf& Arquivos() const { return *FArquivos; }
    TRespTecConf& RespTec() const { return *FRespTec; }

    // INI section of the document type's settings ("NFe" for the NF-e root).
    std::string SessaoIni;
    // Key under which passwords are scrambled in the INI file.
    std::string ChaveCryptINI;

    // Copies every group from Source, in the order general, web services, certificates,
    // files, technical contact; the NF-e settings too when both roots are NF-e roots.
    virtual void Assign(const TConfiguracoes& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);
    // Makes the lines of the file the services address table. A missing file raises
    // "Arquivo de Parâmetro não encontrado: " followed by the name.
    void LerParams(const std::filesystem::path& NomeArqParams);

protected:
    using TCriarGeral = std::unique_ptr<TGeralConf> (*)(TConfiguracoes&);
    using TCriarArquivos = std::unique_ptr<TArquivosConf> (*)(TConfiguracoes&);
    // Descendants name the general and file groups of their document type.
    TConfiguracoes(TZORiDFe* AOwner, TCriarGeral CreateGeralConf, TCriarArquivos CreateArquivosConf);

private:
    TZORiDFe* FOwner;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
    std::unique_ptr<TRespTecConf> FRespTec;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    // SessaoIni "NFe", services table resource "ZORiNFeServicos".
    explicit TConfiguracoesNFe(TZORiDFe* AOwner = nullptr);

    TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
};

}  // namespace zori
