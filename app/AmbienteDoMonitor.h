#pragma once
// The coupon work's view of the monitor: the clock, the log and the contingency flag of the
// window logic, and the coupon row (DM.TBNotasPendentes), the store's queries and the kept
// copies of the data module.
#include "app/cupom/AmbienteDoCupom.h"

namespace quiravel {

class TDM;
class TFrmQuiravel;

class TAmbienteDoMonitor : public IAmbienteDoCupom {
public:
    // Both must outlive this object.
    TAmbienteDoMonitor(TDM& dm, TFrmQuiravel& frm) : dm_(dm), frm_(frm) {}

    zori::TDateTime Agora() override;
    void DoSaveLog(std::string_view Msg) noexcept override;
    void AtivarDesativarContigencia(bool Ativar) override;

    std::string Coluna(std::string_view Nome) override;
    int ColunaInteira(std::string_view Nome) override;
    zori::TDateTime ColunaData(std::string_view Nome) override;
    zori::Currency ColunaValor(std::string_view Nome) override;
    bool ReabrirCupom(int Sequencial) override;
    void IniciarTrabalho() override;

    std::string GravarAutorizacao(const TGravacaoAutorizacao& Autorizacao) override;
    bool ReservarNumero(const TReservaDeNumero& Reserva) override;
    void GravarCancelado() override;
    void GravarInutilizado() override;
    void GravarRejeicao(int CStat, std::string_view Motivo) override;
    void GravarXMLNFe(std::string_view XML) override;
    // The window handles its pending events first: the transaction may wait for another till.
    TRegistroGravado GravarCanceladoComRegistro(const TRegistroCancelamento& Registro) override;
    TRegistroGravado GravarInutilizadoComRegistro(const TRegistroInutilizacao& Registro) override;

    TDadosLoja LerDadosLoja() override;
    void GravarInformarRespTec() override;
    TProdutoCadastro BuscarProduto(std::string_view GTIN) override;
    int MaiorNumeroDaSerie(std::string_view Serie, std::optional<int> AntesDoSequencial) override;

    std::vector<TOutroCupom> CuponsComChave(const zori::TChaveAcesso& Chave) override;

    std::vector<TEnvioGuardado> EnviosGuardados(const TVenda& Venda) override;
    std::vector<TEnvioGuardado> EnviosComChave(const zori::TChaveAcesso& Chave) override;
    void DescartarEnvio(const TEnvioGuardado& Envio) override;
    void AfastarEnvio(const TEnvioGuardado& Envio) override;
    std::optional<std::string> EmissaoAutorizada(const zori::TChaveAcesso& Chave) override;
    void GuardarEmissaoAutorizada(const zori::TChaveAcesso& Chave, const std::string& Emissao) override;
    std::optional<zori::TDateTime> NumeroUsadoDesde(const TNumeroDaSerie& Numero) override;
    void GuardarNumeroUsado(const TNumeroDaSerie& Numero, zori::TDateTime Desde) override;

    std::string InutilizacaoHomologadaGuardada(const std::string& ID) override;
    std::string InutilizacaoGuardadaDoNumero(const TNumeroInutilizado& Numero) override;
    zori::TpcnTipoAmbiente TipoAmbiente() override;

private:
    // After a write of the work: the row as it now stands is what the next write requires.
    void LembrarGravacao();
    // After a record's write: the row as written, when the write marked it; otherwise the
    // next write of the work still requires the row as it was read, and so finds it changed.
    TRegistroGravado LembrarRegistro(TRegistroGravado Gravado);

    TDM& dm_;
    TFrmQuiravel& frm_;
    // The coupon row as the work read it (and then wrote it).
    TCupomLido lido_;
};

}  // namespace quiravel
