/*
 * Builds and drives the configuration tree: a root owns five setting groups, each holding a
 * reference back to it. Copying, writing and reading go through the groups in one fixed order,
 * while certificate changes reach the owner's security layer through SSLEspelho.
 */
#include "component/config/Configuracoes.h"

#include "component/ZORiDFe.h"
#include "platform/FileReading.h"
#include "platform/IniFile.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/ZORiDFeException.h"

#include <filesystem>

namespace zori {

namespace {

std::unique_ptr<TGeralConf> CriarGeral(TConfiguracoes& Root) { return std::make_unique<TGeralConf>(Root); }
std::unique_ptr<TArquivosConf> CriarArquivos(TConfiguracoes& Root) { return std::make_unique<TArquivosConf>(Root); }
std::unique_ptr<TGeralConf> CriarGeralNFe(TConfiguracoes& Root) { return std::make_unique<TGeralConfNFe>(Root); }
std::unique_ptr<TArquivosConf> CriarArquivosNFe(TConfiguracoes& Root) {
    return std::make_unique<TArquivosConfNFe>(Root);
}

}  // namespace

TConfiguracoes::TConfiguracoes(TZORiDFe* AOwner) : TConfiguracoes(AOwner, &CriarGeral, &CriarArquivos) {}

TConfiguracoes::TConfiguracoes(TZORiDFe* AOwner, std::string_view ASessaoIni) : TConfiguracoes(AOwner) {
    SessaoIni = ASessaoIni;
}

// The group types come in as functions because a virtual call here would not reach a derived
// class. FOwner is set first, so SSLEspelho already works while the groups are built; SessaoIni
// gets its value only afterwards.
TConfiguracoes::TConfiguracoes(TZORiDFe* AOwner, TCriarGeral CreateGeralConf, TCriarArquivos CreateArquivosConf)
    : FOwner(AOwner) {
    FGeral = CreateGeralConf(*this);
    FWebServices = std::make_unique<TWebServicesConf>(*this);
    FCertificados = std::make_unique<TCertificadosConf>(*this);
    FArquivos = CreateArquivosConf(*this);
    FRespTec = std::make_unique<TRespTecConf>(*this);
}

// Destroys the groups while the root's own members still exist, keeping their back references
// valid.
TConfiguracoes::~TConfiguracoes() {
    FGeral.reset();
    FWebServices.reset();
    FCertificados.reset();
    FArquivos.reset();
    FRespTec.reset();
}

// Null without an owner; the certificate setters then only store the value.
TDFeSSL* TConfiguracoes::SSLEspelho() const { return FOwner ? FOwner->FSSL.get() : nullptr; }

// Only the groups are copied: owner, SessaoIni and ChaveCryptINI stay the destination's own.
void TConfiguracoes::Assign(const TConfiguracoes& Source) {
    if (&Source == this) return;
    FGeral->Assign(Source.Geral());
    FWebServices->Assign(Source.WebServices());
    FCertificados->Assign(Source.Certificados());
    FArquivos->Assign(Source.Arquivos());
    FRespTec->Assign(Source.RespTec());
}

void TConfiguracoes::GravarIni(TMemIniFile& AIni) const {
    FGeral->GravarIni(AIni);
    FWebServices->GravarIni(AIni);
    FCertificados->GravarIni(AIni);
    FArquivos->GravarIni(AIni);
    FRespTec->GravarIni(AIni);
}

// SessaoIni and ChaveCryptINI must already match those used by GravarIni, or document rows are
// missed and the password unscrambles wrongly.
void TConfiguracoes::LerIni(const TMemIniFile& AIni) {
    FGeral->LerIni(AIni);
    FWebServices->LerIni(AIni);
    FCertificados->LerIni(AIni);
    FArquivos->LerIni(AIni);
    FRespTec->LerIni(AIni);
}

void TConfiguracoes::LerParams(const std::filesystem::path& NomeArqParams) {
    std::error_code erro;
    // With the error code, an inaccessible path yields false and ends in the exception below.
    if (!std::filesystem::is_regular_file(NomeArqParams, erro))
        throw EZORiDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams.string());
    // The named file's lines become the table (an empty list would make the next lookup
    // fall back to the default table without a word).
    FWebServices->Params = LinhasDeTexto(TextFileToUtf8(ReadFileBytes(NomeArqParams)));
}

TConfiguracoesNFe::TConfiguracoesNFe(TZORiDFe* AOwner) : TConfiguracoes(AOwner, &CriarGeralNFe, &CriarArquivosNFe) {
    SessaoIni = "NFe";
    // With no services file set, IniServicos defaults to "ZORiNFeServicos.ini" in the program's
    // folder.
    WebServices().ResourceName = "ZORiNFeServicos";
}

}  // namespace zori
