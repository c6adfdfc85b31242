#include "app/AmbienteDoMonitor.h"

#include "app/CadastroProduto.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/CopiasDoCupom.h"
#include "app/cupom/InutilizacoesGuardadas.h"
#include "app/cupom/TextosCupom.h"
#include "platform/StrUtils.h"

namespace quiravel {

zori::TDateTime TAmbienteDoMonitor::Agora() { return frm_.Agora(); }

void TAmbienteDoMonitor::DoSaveLog(std::string_view Msg) noexcept { frm_.DoSaveLog(Msg); }

void TAmbienteDoMonitor::AtivarDesativarContigencia(bool Ativar) { frm_.AtivarDesativarContigencia(Ativar); }

std::string TAmbienteDoMonitor::Coluna(std::string_view Nome) {
    return dm_.TBNotasPendentes.FieldByName(Nome).AsString();
}

int TAmbienteDoMonitor::ColunaInteira(std::string_view Nome) {
    return dm_.TBNotasPendentes.FieldByName(Nome).AsInteger();
}

zori::TDateTime TAmbienteDoMonitor::ColunaData(std::string_view Nome) {
    return dm_.TBNotasPendentes.FieldByName(Nome).AsDateTime();
}

zori::Currency TAmbienteDoMonitor::ColunaValor(std::string_view Nome) {
    return dm_.TBNotasPendentes.FieldByName(Nome).AsCurrency();
}

bool TAmbienteDoMonitor::ReabrirCupom(int Sequencial) { return quiravel::ReabrirCupom(dm_, Sequencial); }

void TAmbienteDoMonitor::IniciarTrabalho() { lido_ = CupomLido(dm_); }

void TAmbienteDoMonitor::LembrarGravacao() { lido_ = CupomLido(dm_); }

std::string TAmbienteDoMonitor::GravarAutorizacao(const TGravacaoAutorizacao& Autorizacao) {
    const std::string status = quiravel::GravarAutorizacao(dm_, lido_, Autorizacao);
    // What this write made of the row, not what another program may have made of it since.
    lido_.Status = status;
    lido_.Protocolo = Autorizacao.Protocolo;
    lido_.Chave = Autorizacao.Chave.ComPrefixo();
    return status;
}

bool TAmbienteDoMonitor::ReservarNumero(const TReservaDeNumero& Reserva) {
    if (!quiravel::ReservarNumero(dm_, lido_, Reserva)) return false;
    LembrarGravacao();
    return true;
}

void TAmbienteDoMonitor::GravarCancelado() {
    quiravel::GravarCancelado(dm_, lido_);
    LembrarGravacao();
}

void TAmbienteDoMonitor::GravarInutilizado() {
    quiravel::GravarInutilizado(dm_, lido_);
    LembrarGravacao();
}

void TAmbienteDoMonitor::GravarRejeicao(int CStat, std::string_view Motivo) {
    quiravel::GravarRejeicao(dm_, lido_, CStat, Motivo);
    LembrarGravacao();
}

void TAmbienteDoMonitor::GravarXMLNFe(std::string_view XML) { quiravel::GravarXMLNFe(dm_, lido_, XML); }

TRegistroGravado TAmbienteDoMonitor::LembrarRegistro(TRegistroGravado Gravado) {
    if (Gravado.CupomNaoMarcado.empty()) LembrarGravacao();
    return Gravado;
}

TRegistroGravado TAmbienteDoMonitor::GravarCanceladoComRegistro(const TRegistroCancelamento& Registro) {
    frm_.View().ProcessMessages();
    return LembrarRegistro(quiravel::GravarCanceladoComRegistro(dm_, lido_, Registro));
}

TRegistroGravado TAmbienteDoMonitor::GravarInutilizadoComRegistro(const TRegistroInutilizacao& Registro) {
    return LembrarRegistro(quiravel::GravarInutilizadoComRegistro(dm_, lido_, Registro));
}

TDadosLoja TAmbienteDoMonitor::LerDadosLoja() {
    zori::db::TFDQuery& padrao = dm_.TBPadrao;
    TDadosLoja loja;
    loja.Estado = zori::UpperCase(zori::Trim(padrao.FieldByName("ESTADO").AsString()));
    loja.CNPJ = ExtraiNumero(padrao.FieldByName("CGC").AsString());
    loja.InformarRespTec = padrao.FieldByName("INFORMARRESPTECNICA").AsString() == "Y";
    return loja;
}

void TAmbienteDoMonitor::GravarInformarRespTec() {
    dm_.TBPadrao.Edit();
    dm_.TBPadrao.FieldByName("INFORMARRESPTECNICA").SetString("Y");
    dm_.TBPadrao.Post();
}

TProdutoCadastro TAmbienteDoMonitor::BuscarProduto(std::string_view GTIN) {
    return quiravel::BuscarProduto(dm_.QExec, GTIN);
}

int TAmbienteDoMonitor::MaiorNumeroDaSerie(std::string_view Serie, std::optional<int> AntesDoSequencial) {
    return quiravel::MaiorNumeroDaSerie(dm_, Serie, AntesDoSequencial);
}

std::vector<TOutroCupom> TAmbienteDoMonitor::CuponsComChave(const zori::TChaveAcesso& Chave) {
    return quiravel::CuponsComChave(dm_, lido_.Sequencial, Chave);
}

std::vector<TEnvioGuardado> TAmbienteDoMonitor::EnviosGuardados(const TVenda& Venda) {
    return quiravel::EnviosGuardados(dm_.NFCE, lido_.Sequencial, Venda);
}

std::vector<TEnvioGuardado> TAmbienteDoMonitor::EnviosComChave(const zori::TChaveAcesso& Chave) {
    return quiravel::EnviosComChave(dm_.NFCE, Chave);
}

void TAmbienteDoMonitor::DescartarEnvio(const TEnvioGuardado& Envio) { quiravel::DescartarEnvio(Envio); }

void TAmbienteDoMonitor::AfastarEnvio(const TEnvioGuardado& Envio) { quiravel::AfastarEnvio(dm_.NFCE, Envio); }

std::optional<std::string> TAmbienteDoMonitor::EmissaoAutorizada(const zori::TChaveAcesso& Chave) {
    return quiravel::EmissaoAutorizada(dm_.NFCE, Chave);
}

void TAmbienteDoMonitor::GuardarEmissaoAutorizada(const zori::TChaveAcesso& Chave, const std::string& Emissao) {
    quiravel::GuardarEmissaoAutorizada(dm_.NFCE, Chave, Emissao);
}

std::optional<zori::TDateTime> TAmbienteDoMonitor::NumeroUsadoDesde(const TNumeroDaSerie& Numero) {
    return quiravel::NumeroUsadoDesde(dm_.NFCE, Numero);
}

void TAmbienteDoMonitor::GuardarNumeroUsado(const TNumeroDaSerie& Numero, zori::TDateTime Desde) {
    quiravel::GuardarNumeroUsado(dm_.NFCE, Numero, Desde);
}

std::string TAmbienteDoMonitor::InutilizacaoHomologadaGuardada(const std::string& ID) {
    return quiravel::InutilizacaoHomologadaGuardada(dm_.NFCE, ID);
}

std::string TAmbienteDoMonitor::InutilizacaoGuardadaDoNumero(const TNumeroInutilizado& Numero) {
    return quiravel::InutilizacaoGuardadaDoNumero(dm_.NFCE, Numero);
}

zori::TpcnTipoAmbiente TAmbienteDoMonitor::TipoAmbiente() { return dm_.NFCE.Configuracoes().WebServices().Ambiente; }

}  // namespace quiravel
