#pragma once
// The monitor's main window as the cycle sees it: the till number, the coupon loop, the
// counters, the contingency flag and the log. The widgets themselves live behind
// IMonitorView, so all of this runs without a window library.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AmbienteDoMonitor.h"
#include "app/ComunicacaoDoCiclo.h"
#include "app/MonitorView.h"
#include "app/MonthlyLog.h"
#include "app/cupom/autoridade/AutoridadeNFCe.h"
#include "app/cupom/autoridade/TrocasDoCupom.h"
#include "platform/DateTime.h"
#include "security/SSLTypes.h"

namespace quiravel {

class TDM;
struct TNotaPendente;

class TFrmQuiravel {
public:
    TFrmQuiravel(TDM& dm, IMonitorView& view);
    // Warnings of the certificate store reach this form's log while it lives.
    ~TFrmQuiravel();
    TFrmQuiravel(const TFrmQuiravel&) = delete;
    TFrmQuiravel& operator=(const TFrmQuiravel&) = delete;

    // The till number the data module reads from "ConfCaixa.ini" at every connection
    // (TDM::Caixa, which owns it); also the series of this till's coupons.
    int& Caixa;

    TDM& DM() { return dm_; }
    IMonitorView& View() { return view_; }

    // The clock of the cycle and the log (tests move it to a month's edge).
    std::function<zori::TDateTime()> Agora = [] { return zori::TDateTime::Now(); };
    // The authority's clock as the monitor last measured it against Agora (see
    // TComunicacaoDoCiclo::AgoraNaAutoridade).
    zori::TDateTime AgoraNaAutoridade() { return comunicacao_.AgoraNaAutoridade(); }
    // The gap measured: the authority's clock less Agora, in seconds.
    std::optional<std::int64_t> DiferencaDoRelogio() const { return comunicacao_.DiferencaDoRelogio(); }

    // The certificate gate: type and expiry of the configured certificate, by default those
    // of DM.NFCE's security layer. Reading them loads the certificate; a failure raises and
    // is logged by the cycle. Tests put other answers in their place.
    std::function<zori::TSSLTipoCertificado()> CertTipo;
    std::function<zori::TDateTime()> CertDataVenc;

    // Configures DM.NFCE at the start of every cycle (by default from the INI file and the
    // store's and till's rows).
    std::function<void()> ConfiguraNFCE;
    // The authority's exchanges of the coupon work, by default over DM.NFCE's services.
    // Tests put a wrapper around it.
    std::unique_ptr<IAutoridadeNFCe> Autoridade;

    // The work on the coupon row that DM.TBNotasPendentes holds, with the document
    // collection empty: transmission for the statuses "G" and "C", consultation for "?",
    // "X" and "*".
    std::function<void()> TransmitirCupom;
    std::function<void()> ConsultarCupom;

    // Logs a warning for each file the monitor trusts that others could change (see
    // PermissoesDaInstalacao.h), checks that the folders the monitor saves into can be written
    // (TDM::PastasGravaveisNoInicio; when they cannot, the banner says so and the lock is given
    // up), removes the temporary files a write cut short by a crash left in them
    // (RemoverTemporarios), then switches the cycle timer on: the first cycle starts a second
    // later. Called once, while this copy holds the monitor's single-instance lock.
    void FormCreate();
    // Removes the temporary files of the atomic writer (AtomicFileTemporaries.h) in the folders
    // the monitor writes; one it may not remove is named in the log. Only while this copy holds
    // the single-instance lock.
    void RemoverTemporarios();

    // The operating system is ending the program: the coupon being worked is finished, no
    // further coupon of this cycle is started, and the cycle ends as usual (disconnecting).
    void PedirEncerramento() { encerramentoPedido_ = true; }

    // Raises ("Y") or lowers ("N") the till's contingency flag in MSAUT, writing (and
    // committing) only when the stored value differs; TBMsAut is then opened afresh. The
    // cycle is the flag's only writer: a value already written or found stored since
    // IniciarCiclo is not asked of the database again.
    void AtivarDesativarContigencia(bool Ativar);
    // The flag's last switch since IniciarCiclo: raised (the authority could not be reached
    // or answered a transient fault) or lowered; nothing when no send decided it.
    std::optional<bool> ContingenciaDoCiclo() const { return contingenciaDoCiclo_; }
    // Whether the exchange that failed last since IniciarCiclo failed because the authority's
    // server certificate could not be verified.
    bool ServidorDaSefazNaoVerificado() const { return comunicacao_.ServidorNaoVerificado(); }
    // The authority refused a send for a cause that is not the sale's: no further coupon of
    // this cycle is sent (its consultations, cancellations and voidings go on), and the banner
    // names the code and the reason. Never raises.
    void SuspenderEnvios(int CStat, std::string_view Motivo) noexcept;
    // The same for a date the authority refused again once the monitor made it anew on the
    // authority's clock: the banner names this computer's clock and the gap measured.
    void SuspenderEnviosPeloRelogio(int CStat) noexcept;
    void IniciarCiclo() {
        contingenciaDoCiclo_.reset();
        contingenciaGravada_.reset();
        contouNoCiclo_ = false;
        enviosSuspensos_ = false;
        cuponsDeOutroAmbiente_ = 0;
        comunicacao_.Esquecer();
    }
    // The coupons worked since IniciarCiclo whose document is of the other environment than
    // this monitor's: each was left alone with one log line (for a coupon to send, the
    // component's refusal).
    int CuponsDeOutroAmbiente() const { return cuponsDeOutroAmbiente_; }
    void EnviaNotasPendentes();
    void PreencherCDSNotasPendentes();
    void AtualizaNumeroCupons();
    // Whether AtualizaNumeroCupons counted both counters since IniciarCiclo.
    bool ContouNoCiclo() const { return contouNoCiclo_; }
    // Counters the monitor could not count ("Cupons Pendentes: ?"): never shown as zero, which
    // reads as nothing to do, nor as an earlier count.
    void MostrarContadoresDesconhecidos();
    // Appends one entry to the current month's log. While a coupon is worked the entry names
    // it (series, number, key) and the last exchange with the authority:
    // "Cupom 1/201, chave NFe..., autorização: " + Msg. A log that cannot be written (a full
    // disk) never stops the work: the failure is told once on standard error, and again only
    // after the log was written in between.
    void DoSaveLog(std::string_view Msg) noexcept;

    TMonthlyLog& Log() { return log_; }

private:
    void VerificarPermissoes();
    void TrabalharCupomAtual();
    // Whether the document of the row DM.TBNotasPendentes holds is of the environment this
    // monitor works in (a production monitor also works a row whose document names none); one
    // log line names a coupon left alone, which is counted.
    bool DoAmbienteDoMonitor();
    // Whether that document is of the other environment.
    bool OutroAmbienteDoCupom();
    // Tells a failed log write on standard error, once until the log is written again.
    void AvisarFalhaDoLog(const char* Motivo) noexcept;
    // Works the row DM.TBNotasPendentes holds, with every log entry naming it; a failure that
    // escapes the work is logged.
    void TrabalharCupomNomeado(const TNotaPendente& Nota);
    int ContarCupons(int faixaInicial, int faixaFinal);

    TDM& dm_;
    IMonitorView& view_;
    TMonthlyLog log_;
    bool encerramentoPedido_ = false;
    bool falhaDoLogAvisada_ = false;
    std::optional<bool> contingenciaDoCiclo_;
    // The flag's value in MSAUT as this cycle last wrote or found it.
    std::optional<bool> contingenciaGravada_;
    bool contouNoCiclo_ = false;
    // A send of this cycle was refused for a cause that is not the sale's (SuspenderEnvios).
    bool enviosSuspensos_ = false;
    int cuponsDeOutroAmbiente_ = 0;
    // The coupon being worked, as log entries name it; empty between coupons.
    std::string cupomEmTrabalho_;
    TTrocasDoCupom trocas_{Autoridade};
    TComunicacaoDoCiclo comunicacao_{trocas_, [this] { return Agora(); },
                                     [this](const std::string& Linha) { DoSaveLog(Linha); }};
    // What the coupon work reaches of this form and of the data module.
    TAmbienteDoMonitor ambiente_{dm_, *this};
};

}  // namespace quiravel
