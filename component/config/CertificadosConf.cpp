#include "component/config/CertificadosConf.h"

#include "component/config/ConfIni.h"
#include "component/config/Configuracoes.h"
#include "platform/Base64.h"
#include "platform/DateTime.h"
#include "platform/StrCrypt.h"
#include "platform/StrUtils.h"
#include "platform/crypto/SenhaEmClaro.h"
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

// Whether a source setting may skip a value equal to the stored one: only while the security
// layer still holds that value. A source set later clears the others in the layer, so the
// same value set again must reach it, or the layer keeps the later source.
bool MesmoValorNaCamada(const std::string& Armazenado, std::string_view Value, const TDFeSSL* Ssl,
                        std::string (TDFeSSL::*Getter)() const) {
    return Value == Armazenado && (Ssl == nullptr || (Ssl->*Getter)() == Armazenado);
}

}  // namespace

TCertificadosConf::TCertificadosConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

void TCertificadosConf::SetURLPFX(std::string_view Value) {
    TDFeSSL* ssl = FConfiguracoes.SSLEspelho();
    if (MesmoValorNaCamada(FURLPFX, Value, ssl, &TDFeSSL::URLPFX)) return;
    FURLPFX = Value;
    if (ssl) ssl->SetURLPFX(FURLPFX);
}

void TCertificadosConf::SetArquivoPFX(std::string_view Value) {
    TDFeSSL* ssl = FConfiguracoes.SSLEspelho();
    if (MesmoValorNaCamada(FArquivoPFX, Value, ssl, &TDFeSSL::ArquivoPFX)) return;
    FArquivoPFX = Value;
    if (ssl) ssl->SetArquivoPFX(FArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(std::string_view Value) {
    TDFeSSL* ssl = FConfiguracoes.SSLEspelho();
    if (MesmoValorNaCamada(FDadosPFX, Value, ssl, &TDFeSSL::DadosPFX)) return;
    FDadosPFX = Value;
    if (ssl) ssl->SetDadosPFX(FDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(std::string_view Value) {
    TDFeSSL* ssl = FConfiguracoes.SSLEspelho();
    if (MesmoValorNaCamada(FNumeroSerie, Value, ssl, &TDFeSSL::NumeroSerie)) return;
    FNumeroSerie = Trim(UpperCase(SemBrancos(Value)));
    if (ssl) ssl->SetNumeroSerie(FNumeroSerie);
}

std::string TCertificadosConf::Senha() const { return StrCrypt(FSenhaCifrada, FChave); }

void TCertificadosConf::SetSenha(std::string_view Value) {
    if (!FChave.empty() && StrCrypt(Value, FChave) == FSenhaCifrada) return;
    FChave = TDateTime::Now().Format("HHnnsszzz");
    FSenhaCifrada = StrCrypt(Value, FChave);
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSenha(Value);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source) {
    if (&Source == this) return;
    SetDadosPFX(Source.DadosPFX());
    const TSenhaEmClaro senha(Source.Senha());
    SetSenha(senha.Texto());
    SetNumeroSerie(Source.NumeroSerie());
    SetArquivoPFX(Source.ArquivoPFX());
    SetURLPFX(Source.URLPFX());
    VerificarValidade = Source.VerificarValidade;
}

void TCertificadosConf::GravarIni(TMemIniFile& AIni) const {
    const std::string& chave = FConfiguracoes.ChaveCryptINI;
    const TSenhaEmClaro senha(Senha());
    AIni.WriteString(kSecaoDFe, "URLPFX", FURLPFX);
    AIni.WriteString(kSecaoDFe, "ArquivoPFX", FArquivoPFX);
    AIni.WriteString(kSecaoDFe, "DadosPFX", EncodeBase64(FDadosPFX));
    AIni.WriteString(kSecaoDFe, "Senha", EncodeBase64(chave.empty() ? std::string(senha.Texto()) : StrCrypt(senha.Texto(), chave)));
    AIni.WriteString(kSecaoDFe, "NumeroSerie", FNumeroSerie);
    confini::WriteBool(AIni, kSecaoDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(const TMemIniFile& AIni) {
    const std::string& chave = FConfiguracoes.ChaveCryptINI;
    SetURLPFX(AIni.ReadString(kSecaoDFe, "URLPFX", FURLPFX));
    SetArquivoPFX(AIni.ReadString(kSecaoDFe, "ArquivoPFX", FArquivoPFX));
    SetDadosPFX(DecodeBase64(AIni.ReadString(kSecaoDFe, "DadosPFX", "")).value_or(std::string()));
    const TSenhaEmClaro lida(DecodeBase64(AIni.ReadString(kSecaoDFe, "Senha", "")).value_or(std::string()));
    if (chave.empty()) {
        SetSenha(lida.Texto());
    } else {
        const TSenhaEmClaro senha(StrCrypt(lida.Texto(), chave));
        SetSenha(senha.Texto());
    }
    SetNumeroSerie(AIni.ReadString(kSecaoDFe, "NumeroSerie", FNumeroSerie));
    VerificarValidade = AIni.ReadBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

}  // namespace zori
