#pragma once
// The data module: the one connection to the store's Firebird database with its
// transactions and fixed queries, the in-memory snapshot of pending coupons, the two
// timers of the monitor and the cycle that they drive.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/FaixaDoCiclo.h"
#include "app/Timer.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/SingleInstance.h"
#include "platform/database/Database.h"
#include "webservices/ZORiNFeCompleto.h"

namespace quiravel {

class TFrmQuiravel;

// One row of the pending-coupon snapshot.
struct TNotaPendente {
    int SEQUENCIAL = 0;
    zori::TDateTime DATAEMISSAO;
    std::string MODELONOTAFISCAL;
    std::string SERIENOTAFISCAL;
    int NUMERONOTAFISCAL = 0;
    std::string CHAVENFE;
    std::string STATUSNFE;
    zori::Currency TOTALGERALNOTA;
};

// Where the data module finds its INI files: "Veldrix.ini" in the program's folder and
// "ConfCaixa.ini" in the root folder (the root of the program's drive on the till).
struct TDMSettings {
    std::filesystem::path ProgramFolder;
    std::filesystem::path RootFolder = "/";
    static TDMSettings Defaults();
};

class TDM {
public:
    explicit TDM(TDMSettings settings = TDMSettings::Defaults());
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The window logic that owns the cycle's coupon work; set once it is created.
    TFrmQuiravel* FrmQuiravel = nullptr;

    // The till number, read from "ConfCaixa.ini" at every connection (0 without the file).
    int Caixa = 0;
    // The till number as the series of its coupons, the text the SERIE parameters take.
    std::string SerieDoCaixa() const;

    const TDMSettings& Settings() const { return settings_; }

    zori::db::TFDConnection Conntessaline;
    zori::db::TFDTransaction TransReadOnly;
    zori::db::TFDTransaction TransReadWrite;
    zori::db::TFDTransaction TransQExec;

    zori::db::TFDQuery TBTempNotasPendentes;
    zori::db::TFDQuery TBNotasPendentes;
    zori::db::TFDQuery TBPadrao;
    zori::db::TFDQuery QExec;
    zori::db::TFDQuery TBXMLCancelamento;
    zori::db::TFDQuery TBXMLInutilizacao;
    zori::db::TFDQuery TBPesqNotasPendentes;
    zori::db::TFDQuery TBMsAut;
    zori::db::TFDQuery TBNumCupons;
    zori::db::TFDQuery QContingencia;
    // The generator values and record counts the coupon writes read inside the write
    // transaction; kept here, each text is prepared once per connection, not once per coupon.
    zori::db::TFDQuery QGerador;
    zori::db::TFDQuery QContagem;
    // Takes the coupon row for a write of the coupon work, inside the write transaction.
    zori::db::TFDQuery QGravacaoCupom;

    // The fiscal component the cycle configures and works through: its document collection
    // holds one coupon's document at a time, and its services talk to the authority.
    zori::TZORiNFeCompleto NFCE;

    std::vector<TNotaPendente> CDSNotasPendentes;

    TTimer Timer1;
    TTimer TimerContagemRegressiva;
    int TempoRestante = 0;

    // Reads the INI files, connects and opens the fixed queries; a failure to connect is
    // logged and gives false (the banner's words for it tell a database file the server could
    // not open from a server not reached). A missing "Veldrix.ini" leaves the defaults
    // (localhost, the program folder's VELDRIX.FDB, production) and a missing "ConfCaixa.ini"
    // till 0; either file that exists but cannot be read raises zori::EFileReadError, and a
    // "Veldrix.ini" the monitor may not trust (RecusaDoArquivoConfiado) EImpedimento, before
    // anything is connected (never the defaults in their place).
    bool ConectarBanco();
    // "Veldrix.ini"'s NFCeHomologacao as the last ConectarBanco read it: the environment the
    // cycle works in.
    bool NFCeHomologacao() const { return nfceHomologacao_; }
    // Why the last cycle (or the start-up check) worked nothing although it ran, ending "; nenhum
    // cupom foi trabalhado": a folder the monitor saves into that it cannot write
    // (PastasDeGravacao.h), a file it needs (either INI file, an entry of the certificate store)
    // that exists but cannot be read, a "Veldrix.ini" it may not trust, or another copy holding
    // the single-instance lock after this one gave it up. Logged, said on standard error (the log may be what cannot be
    // written) and shown on the banner; empty when nothing of the installation stood in the way.
    const std::optional<std::string>& ImpedimentoDoCiclo() const { return impedimento_; }

    // The single-instance lock this program took before it started (the monitor's and the
    // headless cycle's; none in tests). A copy that cannot work gives it up, so that a copy of
    // a user who can work may start; it works again only after it has taken the lock again,
    // at the start of a later cycle, and has then removed the leftovers of writes cut short.
    void DefinirTrava(zori::TNamedMutex* Trava) { trava_ = Trava; }
    // The start-up check of the folders the monitor saves into: false, with the impediment
    // recorded as a cycle records it, when they cannot be written.
    bool PastasGravaveisNoInicio();
    // What the configuration of this cycle (ConfiguraNFCE) found in the installation and the
    // till's settings, for the banner. What is logged here is logged when first met, not again
    // at every cycle while it stands.
    //
    // A file the monitor trusts was refused and is not used (the trust file, the services
    // table): logged, and "Arquivo recusado: <file>".
    void RecusarArquivo(const std::filesystem::path& Arquivo, const std::string& Linha);
    // The till's CSC is empty: no document can be sent, so this cycle sends none (SemCsc);
    // consultations, cancellations and voidings go on. Logged.
    void RegistrarCscVazio();
    bool SemCsc() const { return semCsc_; }
    // The authority refused a send of this cycle for a cause that is not the sale's (its
    // throttle, the store's certificate, the till's CSC): FaixaDosEnviosRecusados
    // (EnviosRecusados).
    void RegistrarEnviosRecusados(int CStat, std::string_view Motivo);
    // The banner's words for that refusal: "Envio recusado pela SEFAZ (<code> - <reason's first
    // line>): nenhum outro cupom é enviado neste ciclo".
    static std::string FaixaDosEnviosRecusados(int CStat, std::string_view Motivo);
    // The authority refused again a date the monitor made anew on its clock (CStat), with the
    // gap last measured: "Confira o relógio deste computador: ..." (RelogioDoComputador).
    void RegistrarRelogioRecusado(int CStat, std::optional<std::int64_t> Diferenca);
    // The till's cryptographic back end is the default one, which cannot load the store's
    // certificate held as PFX bytes: `Faixa` names why (no MSAUT row, an empty CRYPTLIB_NFCE),
    // and the banner says it in place of the component's message should the certificate fail.
    void RegistrarBackEndPadraoComPFX(std::string Faixa);
    // Closes every query and the connection; never throws.
    void DesconectarBanco();
    // Next value of a database generator. Only generator names made of letters, digits,
    // "_" and "$" are accepted, since the name becomes part of the statement.
    int AutoIncremento(std::string_view Generator);

    void TBXMLCancelamentoBeforePost(zori::db::TFDQuery& DataSet);
    void TBXMLInutilizacaoBeforePost(zori::db::TFDQuery& DataSet);

    // One send cycle, and one second of the countdown between cycles.
    void Timer1Timer();
    void TimerContagemRegressivaTimer();

    // Seconds of the countdown at the start of every cycle.
    static constexpr int kSegundosEntreCiclos = 300;

    // The banner's texts for a cycle that could not reach the store database, or after which
    // the authority could not be reached (the till's contingency flag raised).
    static constexpr std::string_view kFaixaSemBanco = "Sem comunicação com o banco de dados";
    // The server answered but could not open the database file "Veldrix.ini" names (a copy
    // dropped after homologation, a path mistyped): the server and the file follow, as
    // "<servidor>: <caminho>".
    static constexpr std::string_view kFaixaBancoNaoAberto = "Banco de dados não pôde ser aberto no servidor ";
    static constexpr std::string_view kFaixaSemSefaz = "Sem comunicação com a SEFAZ";
    // The authority answered, but its server's certificate could not be verified: the trust
    // file beside the program (its path follows) lacks its roots, or is missing.
    static constexpr std::string_view kFaixaSefazNaoVerificada = "Certificado da SEFAZ não verificado: confira ";
    // The environment as the window shows it.
    static constexpr std::string_view kAmbienteProducao = "Ambiente: Produção";
    static constexpr std::string_view kAmbienteHomologacao = "Ambiente: Homologação";
    // Every cycle of a monitor in homologation says so on the banner, whatever else it met: no
    // sale goes to production while the window looks as a healthy one would. Shown at every
    // cycle, it is kept to the banner's one line, above the status line.
    static constexpr std::string_view kFaixaEmHomologacao = "Monitor em homologação: nenhuma venda vai à produção";

private:
    std::vector<zori::db::TFDQuery*> Queries();
    void AtualizarConsultaPendentes();
    // Connects, configures, checks the certificate and works the coupons; what it meets is
    // recorded (Encontrar), and an impediment or any other failure raises.
    void TrabalharCiclo();
    void VerificarCertificadoETrabalhar();
    // Counts the pending coupons afresh and records the cause: nothing is sent this cycle.
    void ContarEEncontrar(TCausaDaFaixa causa, std::string texto);
    void EnviarEJulgarASefaz();
    // Records a cause this cycle met (FaixaDoCiclo.h).
    void Encontrar(TCausaDaFaixa causa, std::string texto);
    // Shows what the banner names (TFaixaDoCiclo::Mostrada), or hides it when it names nothing.
    void MostrarFaixaDoCiclo(bool comVereditoDaSefaz = true);
    // Logs `Linha` unless the last cycle met it too (a setting that stands is told once).
    void AvisarSeNovo(const std::string& Linha);
    // Logs once, at the first connection, that the till's INI file is missing.
    void AvisarSemConfCaixa();
    std::string TextoSemConfCaixa() const;
    // Takes the lock again when this copy gave it up; false (an impediment) while another copy
    // holds it.
    bool ComATrava();
    // Records and logs an impediment, says it on standard error, and gives the lock up.
    void Impedir(const std::string& Linha, const std::string& Faixa);
    // A failure that ended the cycle after it had connected: logged, counted, recorded.
    void RegistrarFalhaDoCiclo(const std::string& Motivo);

    TDMSettings settings_;
    // What this cycle met and the authority's verdict as the last send left it.
    TFaixaDoCiclo faixa_;
    bool semConfCaixaAvisado_ = false;
    // The till's INI file was missing at this cycle's connection: the till is 0.
    bool semConfCaixa_ = false;
    bool nfceHomologacao_ = false;
    // The banner's words for the last connection that failed.
    std::string faixaSemBanco_;
    bool semCsc_ = false;
    // What the configuration noted of the till's default back end, for the certificate's banner.
    std::optional<std::string> backEndPadraoComPFX_;
    std::optional<std::string> impedimento_;
    zori::TNamedMutex* trava_ = nullptr;
    // The lines told once (AvisarSeNovo) this cycle and the last one.
    std::set<std::string> avisos_;
    std::set<std::string> avisosAnteriores_;
};

}  // namespace quiravel
