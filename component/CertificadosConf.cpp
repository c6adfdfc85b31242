/*
 * Holds the certificate settings and keeps the security layer in step with them: a setter that
 * sees a changed value stores it, then passes it on if SSLEspelho() gives a layer. The password
 * stays encrypted in memory under a key of its own. Assign and LerIni go through the same setters,
 * so what they copy or load reaches the layer too, apart from VerificarValidade, a plain field.
 * GravarIni writes the section that LerIni reads.
 */
#include "component/CertificadosConf.h"

#include "component/ConfIni.h"
#include "component/Configuracoes.h"
#include "platform/Base64.h"
#include "platform/DateTime.h"
#include "platform/StrCrypt.h"
#include "platform/StrUtils.h"
#include "security/DFeSSL.h"

namespace zori {

namespace {

constexpr std::string_view kSecaoDFe = "DFe";

std::string SemBrancos(std::string_view Value) {
    std::string resultado;
    for (char c : Value)
        if (c != ' ' && c != '\t') resultado += c;
    return resultado;
}

}  // namespace

TCertificadosConf::TCertificadosConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

void TCertificadosConf::SetURLPFX(std::string_view Value) {
    if (Value == FURLPFX) return;
    FURLPFX = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetURLPFX(FURLPFX);
}

void TCertificadosConf::SetArquivoPFX(std::string_view Value) {
    if (Value == FArquivoPFX) return;
    FArquivoPFX = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetArquivoPFX(FArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(std::string_view Value) {
    if (Value == FDadosPFX) return;
    FDadosPFX = Value;
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetDadosPFX(FDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(std::string_view Value) {
    if (Value == FNumeroSerie) return;
    // Stored in capitals without spaces or tabs: "1a 2b" becomes "1A2B".
    FNumeroSerie = Trim(UpperCase(SemBrancos(Value)));
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetNumeroSerie(FNumeroSerie);
}

// StrCrypt undoes itself when run again with the same key, so this call decrypts.
std::string TCertificadosConf::Senha() const { return StrCrypt(FSenhaCifrada, FChave); }

void TCertificadosConf::SetSenha(std::string_view Value) {
    // Encrypting the new value under the current key shows whether it changed; an empty key means
    // no password was set yet.
    if (!FChave.empty() && StrCrypt(Value, FChave) == FSenhaCifrada) return;
    // The key changes with each new password, so key and cipher text must be replaced together.
    FChave = TDateTime::Now().Format("HHnnsszzz");
    FSenhaCifrada = StrCrypt(Value, FChave);
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSenha(Value);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source) {
    if (&Source == this) return;
    SetDadosPFX(Source.DadosPFX());
    // The cipher text belongs to the source's key, so the clear text is taken and encrypted anew
    // here.
    SetSenha(Source.Senha());
    SetNumeroSerie(Source.NumeroSerie());
    SetArquivoPFX(Source.ArquivoPFX());
    SetURLPFX(Source.URLPFX());
    VerificarValidade = Source.VerificarValidade;
}

void TCertificadosConf::GravarIni(TMemIniFile& AIni) const {
    const std::string& chave = FConfiguracoes.ChaveCryptINI;
    const std::string senha = Senha();
    AIni.WriteString(kSecaoDFe, "URLPFX", FURLPFX);
    AIni.WriteString(kSecaoDFe, "ArquivoPFX", FArquivoPFX);
    AIni.WriteString(kSecaoDFe, "DadosPFX", EncodeBase64(FDadosPFX));
    // FChave is not written, so the password is encrypted again under ChaveCryptINI, which must be
    // the same when LerIni runs.
    AIni.WriteString(kSecaoDFe, "Senha", EncodeBase64(chave.empty() ? senha : StrCrypt(senha, chave)));
    AIni.WriteString(kSecaoDFe, "NumeroSerie", FNumeroSerie);
    confini::WriteBool(AIni, kSecaoDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(const TMemIniFile& AIni) {
    const std::string& chave = FConfiguracoes.ChaveCryptINI;
    SetURLPFX(AIni.ReadString(kSecaoDFe, "URLPFX", FURLPFX));
    SetArquivoPFX(AIni.ReadString(kSecaoDFe, "ArquivoPFX", FArquivoPFX));
    // A missing or undecodable DadosPFX or Senha becomes empty, while the other keys fall back to
    // their current values.
    SetDadosPFX(DecodeBase64(AIni.ReadString(kSecaoDFe, "DadosPFX", "")).value_or(std::string()));
    const std::string senha = DecodeBase64(AIni.ReadString(kSecaoDFe, "Senha", "")).value_or(std::string());
    SetSenha(chave.empty() ? senha : StrCrypt(senha, chave));
    SetNumeroSerie(AIni.ReadString(kSecaoDFe, "NumeroSerie", FNumeroSerie));
    VerificarValidade = AIni.ReadBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

}  // namespace zori
