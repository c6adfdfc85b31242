#pragma once
// The coupon work's view of the monitor: the clock, the log and the contingency flag of the
// window logic; the coupon row and its writes through the row's register (RegistroCupom.h),
// which holds no row of its own: each write is given the row the work read; and the store's
// other queries and the kept copies of the data module.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"

namespace quiravel {

class TDM;
class TFrmQuiravel;

class TAmbienteDoMonitor : public IAmbienteDoCupom {
public:
    // Both must outlive this object.
    TAmbienteDoMonitor(TDM& dm, TFrmQuiravel& frm) : dm_(dm), frm_(frm) {}

    zori::TDateTime Agora() override;
    zori::TDateTime AgoraNaAutoridade() override;
    std::optional<std::int64_t> DiferencaDoRelogio() override;
    void DoSaveLog(std::string_view Msg) noexcept override;
    void AtivarDesativarContigencia(bool Ativar) override;
    void SuspenderEnvios(int CStat, std::string_view Motivo) noexcept override;
    void SuspenderEnviosPeloRelogio(int CStat) noexcept override;

    std::string Coluna(std::string_view Nome) override;
    int ColunaInteira(std::string_view Nome) override;
    zori::TDateTime ColunaData(std::string_view Nome) override;
    zori::Currency ColunaValor(std::string_view Nome) override;
    bool ReabrirCupom(int Sequencial) override;
    TCupomLido IniciarTrabalho() override;

    std::string GravarAutorizacao(TCupomLido& Lido, const TGravacaoAutorizacao& Autorizacao) override;
    bool ReservarNumero(TCupomLido& Lido, const TReservaDeNumero& Reserva) override;
    void GravarCancelado(TCupomLido& Lido) override;
    void GravarInutilizado(TCupomLido& Lido) override;
    void GravarRejeicao(TCupomLido& Lido, int CStat, std::string_view Motivo) override;
    void GravarXMLNFe(TCupomLido& Lido, std::string_view XML) override;
    // The window handles its pending events first: the transaction may wait for another till.
    TRegistroGravado GravarCanceladoComRegistro(TCupomLido& Lido, const TRegistroCancelamento& Registro) override;
    TRegistroGravado GravarInutilizadoComRegistro(TCupomLido& Lido, const TRegistroInutilizacao& Registro) override;

    TDadosLoja LerDadosLoja() override;
    void GravarInformarRespTec() override;
    TProdutoCadastro BuscarProduto(std::string_view GTIN) override;
    int MaiorNumeroDaSerie(std::string_view Serie, std::optional<int> AntesDoSequencial) override;

    std::vector<TOutroCupom> CuponsComChave(const zori::TChaveAcesso& Chave) override;

    std::vector<std::string> PastasDosEnvios() override;
    TPastaDeEnvios EnviosDaPasta(const std::string& Pasta) override;
    bool LerEnvio(TEnvioGuardado& Envio) override;
    void DescartarEnvio(const TEnvioGuardado& Envio) override;
    void AfastarEnvio(const TEnvioGuardado& Envio) override;
    bool EnvioQueNaoSaiDoLugar(const TEnvioGuardado& Envio) override;
    std::optional<std::string> EmissaoAutorizada(const zori::TChaveAcesso& Chave) override;
    void GuardarEmissaoAutorizada(const zori::TChaveAcesso& Chave, const std::string& Emissao) override;
    std::optional<TNumeroUsado> NumeroUsadoDesde(const TNumeroDaSerie& Numero) override;
    void GuardarNumeroUsado(const TNumeroDaSerie& Numero, zori::TDateTime Desde) override;
    void LembrarCancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) override;
    bool CancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) override;

    std::string InutilizacaoHomologadaGuardada(const std::string& ID) override;
    std::string InutilizacaoGuardadaDoNumero(const TNumeroDaSerie& Numero) override;
    zori::TpcnTipoAmbiente TipoAmbiente() override;

private:
    // The log, for the searches of the kept files.
    TAvisoDeLeitura Aviso();

    TDM& dm_;
    TFrmQuiravel& frm_;
    // The copies AfastarEnvio could not move since the monitor started.
    std::set<std::filesystem::path> naoSaemDoLugar_;
    // The keys whose cancellation the authority holds already, as this monitor learnt since it
    // started (LembrarCancelamentoJaNaAutoridade), by their digits.
    std::set<std::string> cancelamentosJaNaAutoridade_;
};

}  // namespace quiravel
