#include "component/config/CertificadosConf.h"

#include "component/config/CamposConf.h"
#include "component/config/Configuracoes.h"
#include "platform/Base64.h"
#include "platform/DateTime.h"
#include "platform/StrCrypt.h"
#include "platform/crypto/NumeroSerie.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "security/DFeSSL.h"

#include <array>

namespace zori {

namespace {

// Whether a source setting may skip a value equal to the stored one: only while the security
// layer still holds that value. A source set later clears the others in the layer, so the
// same value set again must reach it, or the layer keeps the later source.
bool MesmoValorNaCamada(const std::string& Armazenado, std::string_view Value, const TDFeSSL* Ssl,
                        std::string (TDFeSSL::*Getter)() const) {
    return Value == Armazenado && (Ssl == nullptr || (Ssl->*Getter)() == Armazenado);
}

// The PFX bytes in Base64; an absent or unreadable key reads as no bytes.
std::string EscreverDadosPFX(const TCertificadosConf& Grupo, const TConfiguracoes&) {
    return EncodeBase64(Grupo.DadosPFX());
}

void LerDadosPFX(TCertificadosConf& Grupo, const TConfiguracoes&, const TMemIniFile& Ini, std::string_view Secao,
                 const confini::TCampoConf<TCertificadosConf>& Campo) {
    Grupo.SetDadosPFX(DecodeBase64(Ini.ReadString(Secao, Campo.Chave, "")).value_or(std::string()));
}

// The password scrambled under the INI key when the root has one, then in Base64; an absent
// key reads as no password.
std::string EscreverSenha(const TCertificadosConf& Grupo, const TConfiguracoes& Raiz) {
    const std::string& chave = Raiz.ChaveCryptINI;
    const TSenhaEmClaro senha(Grupo.Senha());
    return EncodeBase64(chave.empty() ? std::string(senha.Texto()) : StrCrypt(senha.Texto(), chave));
}

void LerSenha(TCertificadosConf& Grupo, const TConfiguracoes& Raiz, const TMemIniFile& Ini, std::string_view Secao,
              const confini::TCampoConf<TCertificadosConf>& Campo) {
    const std::string& chave = Raiz.ChaveCryptINI;
    const TSenhaEmClaro lida(DecodeBase64(Ini.ReadString(Secao, Campo.Chave, "")).value_or(std::string()));
    if (chave.empty()) {
        Grupo.SetSenha(lida.Texto());
    } else {
        const TSenhaEmClaro senha(StrCrypt(lida.Texto(), chave));
        Grupo.SetSenha(senha.Texto());
    }
}

using confini::TSecaoConf;

// The certificate settings in the order the INI form holds them, all in "DFe" whatever the
// root's section. Assign copies them in an order of its own (below).
constexpr std::array kCamposCertificados{
    confini::Texto<&TCertificadosConf::URLPFX, &TCertificadosConf::SetURLPFX>(TSecaoConf::DFe, "URLPFX"),
    confini::Texto<&TCertificadosConf::ArquivoPFX, &TCertificadosConf::SetArquivoPFX>(TSecaoConf::DFe, "ArquivoPFX"),
    confini::TCampoConf<TCertificadosConf>{TSecaoConf::DFe, "DadosPFX", &EscreverDadosPFX, &LerDadosPFX},
    confini::TCampoConf<TCertificadosConf>{TSecaoConf::DFe, "Senha", &EscreverSenha, &LerSenha},
    confini::Texto<&TCertificadosConf::NumeroSerie, &TCertificadosConf::SetNumeroSerie>(TSecaoConf::DFe, "NumeroSerie"),
    confini::Logico<&TCertificadosConf::VerificarValidade>(TSecaoConf::DFe, "VerificarValidade"),
};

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
    FNumeroSerie = NormalizarNumeroSerie(Value);
    if (ssl) ssl->SetNumeroSerie(FNumeroSerie);
}

std::string TCertificadosConf::Senha() const { return StrCrypt(FSenhaCifrada, FChave); }

void TCertificadosConf::SetSenha(std::string_view Value) {
    if (!FChave.empty() && StrCrypt(Value, FChave) == FSenhaCifrada) return;
    FChave = TDateTime::Now().Format("HHnnsszzz");
    FSenhaCifrada = StrCrypt(Value, FChave);
    if (TDFeSSL* ssl = FConfiguracoes.SSLEspelho()) ssl->SetSenha(Value);
}

// The sources are copied in the layer's order rather than the INI form's: the one set last is
// the one the security layer loads.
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
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposCertificados);
}

void TCertificadosConf::LerIni(const TMemIniFile& AIni) {
    confini::LerCampos(AIni, FConfiguracoes, *this, kCamposCertificados);
}

}  // namespace zori
