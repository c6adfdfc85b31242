/*
 * Carries each request of the coupon work to whatever serves it: the clock, log, contingency and
 * suspension of sends go to the window logic, while rows, store queries and kept files go to free
 * functions or to the data module itself. A job begins with IniciarTrabalho, and the TCupomLido it
 * returns is handed back to the calls that write that coupon. The object's own state is two sets
 * in memory, one of files that could not be moved and one of cancelled keys; nothing here removes
 * an entry, so both last as long as the object.
 */
#include "app/AmbienteDoMonitor.h"

#include "app/CadastroProduto.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "app/cupom/venda/CopiasDoCupom.h"
#include "platform/StrUtils.h"

namespace quiravel {

zori::TDateTime TAmbienteDoMonitor::Agora() { return frm_.Agora(); }

zori::TDateTime TAmbienteDoMonitor::AgoraNaAutoridade() { return frm_.AgoraNaAutoridade(); }

std::optional<std::int64_t> TAmbienteDoMonitor::DiferencaDoRelogio() { return frm_.DiferencaDoRelogio(); }

void TAmbienteDoMonitor::DoSaveLog(std::string_view Msg) noexcept { frm_.DoSaveLog(Msg); }

// The returned function captures this, so it must not be called once this object is gone.
TAvisoDeLeitura TAmbienteDoMonitor::Aviso() {
    return [this](const std::string& Texto) { frm_.DoSaveLog(Texto); };
}

void TAmbienteDoMonitor::AtivarDesativarContigencia(bool Ativar) { frm_.AtivarDesativarContigencia(Ativar); }

void TAmbienteDoMonitor::SuspenderEnvios(int CStat, std::string_view Motivo) noexcept {
    frm_.SuspenderEnvios(CStat, Motivo);
}

void TAmbienteDoMonitor::SuspenderEnviosPeloRelogio(int CStat) noexcept { frm_.SuspenderEnviosPeloRelogio(CStat); }

std::string TAmbienteDoMonitor::Coluna(std::string_view Nome) { return CampoDoCupom(dm_, Nome).AsString(); }

int TAmbienteDoMonitor::ColunaInteira(std::string_view Nome) { return CampoDoCupom(dm_, Nome).AsInteger(); }

zori::TDateTime TAmbienteDoMonitor::ColunaData(std::string_view Nome) { return CampoDoCupom(dm_, Nome).AsDateTime(); }

zori::Currency TAmbienteDoMonitor::ColunaValor(std::string_view Nome) { return CampoDoCupom(dm_, Nome).AsCurrency(); }

// The quiravel:: prefix is needed wherever a member shares its name with a free function: inside
// the class the bare name finds the member, whose parameters do not fit the call.
bool TAmbienteDoMonitor::ReabrirCupom(int Sequencial) { return quiravel::ReabrirCupom(dm_, Sequencial); }

TCupomLido TAmbienteDoMonitor::IniciarTrabalho() { return CupomLido(dm_); }

std::string TAmbienteDoMonitor::GravarAutorizacao(TCupomLido& Lido, const TGravacaoAutorizacao& Autorizacao) {
    return quiravel::GravarAutorizacao(dm_, Lido, Autorizacao);
}

bool TAmbienteDoMonitor::ReservarNumero(TCupomLido& Lido, const TReservaDeNumero& Reserva) {
    return quiravel::ReservarNumero(dm_, Lido, Reserva);
}

void TAmbienteDoMonitor::GravarCancelado(TCupomLido& Lido) { quiravel::GravarCancelado(dm_, Lido); }

void TAmbienteDoMonitor::GravarInutilizado(TCupomLido& Lido) { quiravel::GravarInutilizado(dm_, Lido); }

void TAmbienteDoMonitor::GravarRejeicao(TCupomLido& Lido, int CStat, std::string_view Motivo) {
    quiravel::GravarRejeicao(dm_, Lido, CStat, Motivo);
}

void TAmbienteDoMonitor::GravarXMLNFe(TCupomLido& Lido, std::string_view XML) {
    quiravel::GravarXMLNFe(dm_, Lido, XML);
}

TRegistroGravado TAmbienteDoMonitor::GravarCanceladoComRegistro(TCupomLido& Lido,
                                                                const TRegistroCancelamento& Registro) {
    frm_.View().ProcessMessages();
    return quiravel::GravarCanceladoComRegistro(dm_, Lido, Registro);
}

TRegistroGravado TAmbienteDoMonitor::GravarInutilizadoComRegistro(TCupomLido& Lido,
                                                                  const TRegistroInutilizacao& Registro) {
    return quiravel::GravarInutilizadoComRegistro(dm_, Lido, Registro);
}

// Reads the row TBPadrao currently stands on; the query is not opened here. The state is trimmed
// and upper-cased, so " sp " gives "SP". The flag is compared exactly: only "Y" sets it, and "y"
// or an empty column leaves it false.
TDadosLoja TAmbienteDoMonitor::LerDadosLoja() {
    zori::db::TFDQuery& padrao = dm_.TBPadrao;
    TDadosLoja loja;
    loja.Estado = zori::UpperCase(zori::Trim(padrao.FieldByName("ESTADO").AsString()));
    loja.CNPJ = ExtraiNumero(padrao.FieldByName("CGC").AsString());
    loja.InformarRespTec = padrao.FieldByName("INFORMARRESPTECNICA").AsString() == "Y";
    return loja;
}

// Stores the same "Y" that LerDadosLoja tests for; the two must change together.
void TAmbienteDoMonitor::GravarInformarRespTec() {
    dm_.TBPadrao.Edit();
    dm_.TBPadrao.FieldByName("INFORMARRESPTECNICA").SetString("Y");
    dm_.TBPadrao.Post();
}

// Runs on the shared QExec, whose text is replaced and whose result is closed, so a caller must
// not be in the middle of reading another result from it.
TProdutoCadastro TAmbienteDoMonitor::BuscarProduto(std::string_view GTIN) {
    return quiravel::BuscarProduto(dm_.QExec, GTIN);
}

int TAmbienteDoMonitor::MaiorNumeroDaSerie(std::string_view Serie, std::optional<int> AntesDoSequencial) {
    return quiravel::MaiorNumeroDaSerie(dm_, Serie, AntesDoSequencial);
}

std::vector<TOutroCupom> TAmbienteDoMonitor::CuponsComChave(const zori::TChaveAcesso& Chave) {
    return quiravel::CuponsComChave(dm_, CupomAberto(dm_), Chave);
}

std::vector<std::string> TAmbienteDoMonitor::PastasDosEnvios() { return quiravel::PastasDosEnvios(dm_.NFCE, Aviso()); }

TPastaDeEnvios TAmbienteDoMonitor::EnviosDaPasta(const std::string& Pasta) {
    return quiravel::EnviosDaPasta(dm_.NFCE, Pasta, Aviso());
}

// A copy that raises while being read is logged and reported as false, so one bad file does not
// stop the work. The caller cannot tell this false from one returned by LerEnvioGuardado, except
// by the log.
bool TAmbienteDoMonitor::LerEnvio(TEnvioGuardado& Envio) {
    try {
        return LerEnvioGuardado(Envio);
    } catch (const std::exception& e) {
        frm_.DoSaveLog(std::string(e.what()) + "; o trabalho seguiu sem ele.");
        return false;
    }
}

void TAmbienteDoMonitor::DescartarEnvio(const TEnvioGuardado& Envio) { quiravel::DescartarEnvio(Envio); }

// Whatever the failure, the file is noted before the exception goes on to the caller, so that
// EnvioQueNaoSaiDoLugar can answer for it afterwards. The set is keyed by path: the later question
// must carry the same Envio.Arquivo.
void TAmbienteDoMonitor::AfastarEnvio(const TEnvioGuardado& Envio) {
    try {
        quiravel::AfastarEnvio(dm_.NFCE, Envio);
    } catch (...) {
        naoSaemDoLugar_.insert(Envio.Arquivo);
        throw;
    }
}

bool TAmbienteDoMonitor::EnvioQueNaoSaiDoLugar(const TEnvioGuardado& Envio) {
    return naoSaemDoLugar_.count(Envio.Arquivo) > 0;
}

std::optional<std::string> TAmbienteDoMonitor::EmissaoAutorizada(const zori::TChaveAcesso& Chave) {
    return quiravel::EmissaoAutorizada(dm_.NFCE, Chave);
}

void TAmbienteDoMonitor::GuardarEmissaoAutorizada(const zori::TChaveAcesso& Chave, const std::string& Emissao) {
    quiravel::GuardarEmissaoAutorizada(dm_.NFCE, Chave, Emissao);
}

std::optional<TNumeroUsado> TAmbienteDoMonitor::NumeroUsadoDesde(const TNumeroDaSerie& Numero) {
    return quiravel::NumeroUsadoDesde(dm_.NFCE, Numero);
}

void TAmbienteDoMonitor::GuardarNumeroUsado(const TNumeroDaSerie& Numero, zori::TDateTime Desde) {
    quiravel::GuardarNumeroUsado(dm_.NFCE, Numero, Desde);
}

// Noting the same key twice is harmless, as the set keeps one entry. Both this method and the
// lookup go through Digitos(), so they compare the same form of the key.
void TAmbienteDoMonitor::LembrarCancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) {
    cancelamentosJaNaAutoridade_.insert(Chave.Digitos());
}

bool TAmbienteDoMonitor::CancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) {
    return cancelamentosJaNaAutoridade_.count(Chave.Digitos()) > 0;
}

std::string TAmbienteDoMonitor::InutilizacaoHomologadaGuardada(const std::string& ID) {
    return quiravel::InutilizacaoHomologadaGuardada(dm_.NFCE, ID, Aviso());
}

std::string TAmbienteDoMonitor::InutilizacaoGuardadaDoNumero(const TNumeroDaSerie& Numero) {
    return quiravel::InutilizacaoGuardadaDoNumero(dm_.NFCE, Numero, Aviso());
}

// Read from the component's settings at each call, not kept here, so a reconfiguration shows at
// once.
zori::TpcnTipoAmbiente TAmbienteDoMonitor::TipoAmbiente() { return dm_.NFCE.Configuracoes().WebServices().Ambiente; }

}  // namespace quiravel
