#include "app/AmbienteDoMonitor.h"

#include "app/CadastroProduto.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/CopiasDoCupom.h"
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

std::string TAmbienteDoMonitor::GravarAutorizacao(int Sequencial, const TGravacaoAutorizacao& Autorizacao) {
    return quiravel::GravarAutorizacao(dm_, Sequencial, Autorizacao);
}

void TAmbienteDoMonitor::GravarCancelado() { quiravel::GravarCancelado(dm_); }

void TAmbienteDoMonitor::GravarInutilizado() { quiravel::GravarInutilizado(dm_); }

void TAmbienteDoMonitor::GravarRejeicao(int CStat, std::string_view Motivo) {
    quiravel::GravarRejeicao(dm_, CStat, Motivo);
}

void TAmbienteDoMonitor::GravarXMLNFe(std::string_view XML) { quiravel::GravarXMLNFe(dm_, XML); }

bool TAmbienteDoMonitor::GravarCanceladoComRegistro(const TRegistroCancelamento& Registro) {
    frm_.View().ProcessMessages();
    return quiravel::GravarCanceladoComRegistro(dm_, Registro);
}

bool TAmbienteDoMonitor::GravarInutilizadoComRegistro(const TRegistroInutilizacao& Registro) {
    return quiravel::GravarInutilizadoComRegistro(dm_, Registro);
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

void TAmbienteDoMonitor::DescartarEnviados(const std::string& Chave) { quiravel::DescartarEnviados(dm_.NFCE, Chave); }

std::string TAmbienteDoMonitor::EnviadoComDigest(const std::string& Chave, const std::string& Digest) {
    return quiravel::EnviadoComDigest(dm_.NFCE, Chave, Digest);
}

}  // namespace quiravel
