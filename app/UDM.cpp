/*
 * Runs the monitor's work as cycles over the store's database, driven by two timers that switch
 * each other on. A tick of Timer1 takes the machine's lock, checks the folders, reads the ini
 * files, connects, checks the certificate and sends the coupons; then the connection is dropped
 * and the countdown runs until it switches Timer1 on again. What a cycle meets is gathered in
 * faixa_, from which the banner is drawn when the cycle ends. FrmQuiravel must be set before a
 * cycle runs, since the log, the counters and the window are reached through it.
 */
#include "app/UDM.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "app/AdminPassword.h"
#include "app/ConfiguraNFCE.h"
#include "app/Consultas.h"
#include "app/Countdown.h"
#include "app/Impedimento.h"
#include "app/PastasDeGravacao.h"
#include "app/PermissoesDaInstalacao.h"
#include "app/PrimeiraLinha.h"
#include "app/UPrincipal.h"
#include "platform/FileNames.h"
#include "platform/FileReading.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/database/EFDException.h"

namespace quiravel {
namespace {

// Runs `action` when the scope ends, also when it ends by an exception.
template <typename F>
class Finally {
public:
    explicit Finally(F action) : action_(std::move(action)) {}
    // The action must not throw: a destructor is noexcept by default, so an exception leaving it
    // would end the program.
    ~Finally() { action_(); }
    // A copy would run the action a second time, when its own scope ends.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F action_;
};

// The banner's words for a connection that failed: a database file the server answered it
// could not open is named with its server, since only the technician mends it; anything else
// is a server the monitor could not reach.
std::string FaixaDaFalhaDoBanco(const std::exception& falha, const std::string& servidor, const std::string& caminho) {
    // The cast gives null for an exception that is not the data layer's, which then gets the
    // general banner.
    const auto* doBanco = dynamic_cast<const zori::db::EFDException*>(&falha);
    if (doBanco != nullptr && doBanco->IsDatabaseFileNotOpened())
        return std::string(TDM::kFaixaBancoNaoAberto) + servidor + ": " + caminho;
    return std::string(TDM::kFaixaSemBanco);
}

// Accepts ASCII letters, digits, "_" and "$" only. AutoIncremento joins the name into its SQL
// text, since an identifier cannot be a parameter: "GEN_XML_CANCELAMENTO_ID" passes, while "A,1"
// stops at the comma.
bool IsGeneratorName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

TDMSettings TDMSettings::Defaults() {
    TDMSettings settings;
    settings.ProgramFolder = zori::ProgramFolder();
    return settings;
}

// Nothing is connected here: the queries only get their text, keys and handlers. Members are built
// in the order the class declares them, whatever the order of this list, so Conntessaline and the
// transactions must stay declared before the queries that take them.
TDM::TDM(TDMSettings settings)
    : TransReadOnly(Conntessaline, /*readOnly=*/true),
      TransReadWrite(Conntessaline, /*readOnly=*/false),
      TransQExec(Conntessaline, /*readOnly=*/false),
      TBTempNotasPendentes(Conntessaline, TransReadOnly, TransReadWrite),
      TBNotasPendentes(Conntessaline, TransReadOnly, TransReadWrite),
      TBPadrao(Conntessaline, TransReadOnly, TransReadWrite),
      QExec(Conntessaline, TransQExec, TransQExec),
      TBXMLCancelamento(Conntessaline, TransReadOnly, TransReadWrite),
      TBXMLInutilizacao(Conntessaline, TransReadOnly, TransReadWrite),
      TBPesqNotasPendentes(Conntessaline, TransReadOnly, TransReadWrite),
      TBMsAut(Conntessaline, TransReadOnly, TransReadWrite),
      TBNumCupons(Conntessaline, TransReadOnly, TransReadWrite),
      QContingencia(Conntessaline, TransReadWrite, TransReadWrite),
      QGerador(Conntessaline, TransReadWrite, TransReadWrite),
      QContagem(Conntessaline, TransReadWrite, TransReadWrite),
      QGravacaoCupom(Conntessaline, TransReadWrite, TransReadWrite),
      settings_(std::move(settings)) {
    Conntessaline.LoginPrompt = false;
    AplicarConfiguracaoInicialNFCE(NFCE);

    TBTempNotasPendentes.SQL = sql::TBTempNotasPendentes;
    TBNotasPendentes.SQL = sql::TBNotasPendentes;
    TBNotasPendentes.KeyFields = {"SEQUENCIAL"};
    // The authority's reason may exceed the column; cutting it loses no fiscal value.
    TBNotasPendentes.TrimmableFields = {"MOTIVO"};
    TBPadrao.SQL = sql::TBPadrao;
    TBPadrao.KeyFields = {"CODIGO"};
    TBXMLCancelamento.SQL = sql::TBXMLCancelamento;
    TBXMLCancelamento.KeyFields = {"SEQUENCIAL"};
    // The handlers set in this constructor capture this, so the object must stay at the same
    // address while they can be called.
    TBXMLCancelamento.BeforePost = [this](zori::db::TFDQuery& q) { TBXMLCancelamentoBeforePost(q); };
    TBXMLInutilizacao.SQL = sql::TBXMLInutilizacao;
    TBXMLInutilizacao.KeyFields = {"SEQUENCIAL"};
    TBXMLInutilizacao.BeforePost = [this](zori::db::TFDQuery& q) { TBXMLInutilizacaoBeforePost(q); };
    TBPesqNotasPendentes.SQL = sql::TBPesqNotasPendentes;
    TBPesqNotasPendentes.KeyFields = {"SEQUENCIAL"};
    TBMsAut.SQL = sql::TBMsAut;
    TBMsAut.KeyFields = {"CAIXA"};
    TBNumCupons.SQL = sql::TBNumCupons;
    QContingencia.SQL = sql::QContingencia;

    Timer1.OnTimer = [this] { Timer1Timer(); };
    TimerContagemRegressiva.OnTimer = [this] { TimerContagemRegressivaTimer(); };
}

// DesconectarBanco closes and unprepares what is listed here. A query added to the class must be
// added to this list too, or it would be left open when the connection is closed.
std::vector<zori::db::TFDQuery*> TDM::Queries() {
    return {
        &TBTempNotasPendentes, &TBNotasPendentes, &TBPadrao,    &QExec,         &TBXMLCancelamento, &TBXMLInutilizacao,
        &TBPesqNotasPendentes, &TBMsAut,          &TBNumCupons, &QContingencia, &QGerador,          &QContagem,
        &QGravacaoCupom};
}

// The till's number in plain decimal, without padding: till 7 gives "7", and the till 0 of a
// missing ConfCaixa.ini gives "0".
std::string TDM::SerieDoCaixa() const { return std::to_string(Caixa); }

// A connection that fails is not raised: it is logged, its banner text is kept in faixaSemBanco_
// and false is returned, for TrabalharCiclo to show. The files are read again in each cycle, so a
// change to them takes effect without a restart.
bool TDM::ConectarBanco() {
    // Both files are read before anything is connected: one that cannot be read, or a
    // Veldrix.ini the monitor may not trust, raises here.
    const std::filesystem::path arquivoVeldrix = zori::FindFileIgnoringCase(settings_.ProgramFolder, "Veldrix.ini");
    // The check comes before the file's settings are read, so a refused file never chooses the
    // server the connection logs in to.
    if (const std::optional<std::string> recusa = RecusaDoArquivoConfiado(settings_.ProgramFolder, arquivoVeldrix))
        throw EImpedimento(*recusa, "Arquivo recusado: " + arquivoVeldrix.string());
    // A missing file reads as empty text, so each setting takes its default: localhost,
    // VELDRIX.FDB in the program's folder, and production.
    const zori::TMemIniFile veldrix(zori::ReadFileIfPresent(arquivoVeldrix).value_or(""));
    const std::string servidor = veldrix.ReadString("Veldrix", "Servidor", "localhost");
    const std::string caminho =
        veldrix.ReadString("Veldrix", "Caminho", (settings_.ProgramFolder / "VELDRIX.FDB").string());
    nfceHomologacao_ = veldrix.ReadBool("Veldrix", "NFCeHomologacao", false);
    FrmQuiravel->View().SetLblAmbiente(std::string(nfceHomologacao_ ? kAmbienteHomologacao : kAmbienteProducao));
    // Lets the window show the environment before the connection attempt, which may block for a
    // while.
    FrmQuiravel->View().ProcessMessages();

    const std::optional<std::string> confCaixa =
        zori::ReadFileIfPresent(zori::FindFileIgnoringCase(settings_.RootFolder, "ConfCaixa.ini"));
    // Kept apart from Caixa, because a file that is there may also give 0; TrabalharCiclo shows
    // the banner from this flag.
    semConfCaixa_ = !confCaixa;
    if (!confCaixa) AvisarSemConfCaixa();
    Caixa = zori::TMemIniFile(confCaixa.value_or("")).ReadInteger("Caixa", "IdCaixa", 0);

    Conntessaline.Close();
    Conntessaline.LoginPrompt = false;
    Conntessaline.Params = {
        "DriverID=FB",
        "Pooled=false",
        "Database=" + caminho,
        "User_Name=USUARIO",
        "Password=" + std::string(kSenhaBanco),
        "Protocol=TCPIP",
        "Server=" + servidor,
        "Port=3050",
        "SQLDialect=3",
        "CharacterSet=ISO8859_1",
        "ExtendedMetaData=False",
        "OpenMode=Open",
    };
    // Set before the attempt, so that there is a text to show even if Open returns without raising
    // and the connection is still not up.
    faixaSemBanco_ = std::string(kFaixaSemBanco);
    try {
        Conntessaline.Open();
    } catch (const std::exception& e) {
        FrmQuiravel->DoSaveLog(e.what());
        faixaSemBanco_ = FaixaDaFalhaDoBanco(e, servidor, caminho);
    }
    if (Conntessaline.Connected()) {
        TBPadrao.Open();
        TBXMLCancelamento.Open();
        TBXMLInutilizacao.Open();
        // The till was read again above and may differ from the last cycle's, so the query is
        // closed and run with the new number.
        TBMsAut.Close();
        TBMsAut.ParamByName("CAIXA").SetInteger(Caixa);
        TBMsAut.Open();
    }
    return Conntessaline.Connected();
}

void TDM::DesconectarBanco() {
    // The queries go before the connection, because their prepared statements belong to it.
    for (zori::db::TFDQuery* query : Queries()) {
        query->Close();
        query->Unprepare();
    }
    CDSNotasPendentes.clear();
    Conntessaline.Close();
}

// Takes the next number of a generator: one standing at 41 moves to 42, and 42 is returned.
// Firebird keeps generators outside transactions, so a number taken is not given back by a
// rollback; gaps are normal, and two programs asking at once get different numbers.
int TDM::AutoIncremento(std::string_view Generator) {
    if (!IsGeneratorName(Generator))
        throw zori::db::EFDException("Nome de gerador inválido: " + std::string(Generator));
    QGerador.Close();
    // RDB$DATABASE holds exactly one row, so GEN_ID runs once and the number advances by one.
    QGerador.SQL = "SELECT GEN_ID(" + std::string(Generator) + ",1) AS NUMERO FROM RDB$DATABASE";
    QGerador.Open();
    const int numero = QGerador.FieldByName("NUMERO").AsInteger();
    // No cursor is left open in the write transaction: its statements commit at once.
    QGerador.Close();
    return numero;
}

void TDM::TBXMLCancelamentoBeforePost(zori::db::TFDQuery& DataSet) {
    // Only a new record draws a number; an edited one keeps the SEQUENCIAL by which its row is
    // found.
    if (DataSet.State() == zori::db::TDataSetState::dsInsert)
        DataSet.FieldByName("SEQUENCIAL").SetInteger(AutoIncremento("GEN_XML_CANCELAMENTO_ID"));
}

void TDM::TBXMLInutilizacaoBeforePost(zori::db::TFDQuery& DataSet) {
    if (DataSet.State() == zori::db::TDataSetState::dsInsert)
        DataSet.FieldByName("SEQUENCIAL").SetInteger(AutoIncremento("GEN_XML_INUTILIZACAO_ID"));
}

void TDM::AtualizarConsultaPendentes() {
    // Closing first makes the query run again, with the current till and the rows as they now
    // stand.
    TBTempNotasPendentes.Close();
    TBTempNotasPendentes.ParamByName("SERIE").SetString(SerieDoCaixa());
    TBTempNotasPendentes.Open();
}

// Goes on to the sends only with an A1 certificate that has not expired. Each refusal here still
// refreshes the counters, names its cause for the banner and returns normally, so the cycle ends
// without being recorded as a failure.
void TDM::VerificarCertificadoETrabalhar() {
    zori::TSSLTipoCertificado tipo = zori::TSSLTipoCertificado::tpcDesconhecido;
    zori::TDateTime vencimento;
    try {
        // Reading them loads the certificate: a wrong password, a certificate the store does not
        // hold, none configured.
        tipo = FrmQuiravel->CertTipo();
        // Read for A1 alone; for another type the date stays at its default and is never compared,
        // because the type check below returns first.
        if (tipo == zori::TSSLTipoCertificado::tpcA1) vencimento = FrmQuiravel->CertDataVenc();
    } catch (const EImpedimento&) {
        throw;  // the installation's, not the certificate's: the cycle tells it
    } catch (const zori::EFileReadError&) {
        // Left to Timer1Timer, which names the file in the banner. These two handlers must stay
        // ahead of the general one, which would report the error as a certificate failure.
        throw;
    } catch (const std::exception& e) {
        // The component's own reason stays in the log; the banner names what the technician
        // must mend, which is the till's row when its default back end met the store's PFX.
        FrmQuiravel->DoSaveLog(e.what());
        ContarEEncontrar(TCausaDaFaixa::Certificado,
                         backEndPadraoComPFX_.value_or(FaixaDaFalhaDoCertificado(e.what())));
        return;
    }
    if (tipo != zori::TSSLTipoCertificado::tpcA1) {
        ContarEEncontrar(TCausaDaFaixa::Certificado, "Rotina de Envio desativada por não ser certificado A1");
        return;
    }
    // Against the current time: a certificate that expired earlier today would sign every
    // coupon with an expired certificate, and their refusals would be recorded.
    if (vencimento <= FrmQuiravel->Agora()) {
        ContarEEncontrar(TCausaDaFaixa::Certificado, "Certificado vencido: " + vencimento.Format("DD/MM/YYYY"));
        return;
    }
    EnviarEJulgarASefaz();
}

void TDM::ContarEEncontrar(TCausaDaFaixa causa, std::string texto) {
    AtualizarConsultaPendentes();
    FrmQuiravel->AtualizaNumeroCupons();
    FrmQuiravel->View().ProcessMessages();
    Encontrar(causa, std::move(texto));
}

void TDM::EnviarEJulgarASefaz() {
    // While the coupons go, the banner names what this cycle met so far; the sends decide the
    // authority's verdict.
    MostrarFaixaDoCiclo(/*comVereditoDaSefaz=*/false);
    FrmQuiravel->EnviaNotasPendentes();
    if (const int outros = FrmQuiravel->CuponsDeOutroAmbiente(); outros > 0)
        Encontrar(TCausaDaFaixa::OutroAmbiente, FaixaDosCuponsDeOutroAmbiente(outros, nfceHomologacao_));
    // The flag's last switch of this cycle tells whether the authority was reached; a cycle
    // that sent nothing leaves the verdict as the last send left it.
    const std::optional<bool> contingencia = FrmQuiravel->ContingenciaDoCiclo();
    // Three outcomes: no value means nothing was judged and the earlier verdict stays; false means
    // the authority was reached and the verdict is cleared; true sets a new one, with a separate
    // cause when the server could not be verified.
    if (!contingencia) return;
    if (!*contingencia) {
        faixa_.JulgarSefaz(std::nullopt);
    } else if (FrmQuiravel->ServidorDaSefazNaoVerificado()) {
        faixa_.JulgarSefaz(TCausaMostrada{TCausaDaFaixa::SefazNaoVerificada,
                                          std::string(kFaixaSefazNaoVerificada) +
                                              (settings_.ProgramFolder / kArquivoDeConfianca).string()});
    } else {
        faixa_.JulgarSefaz(TCausaMostrada{TCausaDaFaixa::SemSefaz, std::string(kFaixaSemSefaz)});
    }
}

void TDM::Encontrar(TCausaDaFaixa causa, std::string texto) { faixa_.Encontrar(causa, std::move(texto)); }

// Without the verdict, only what was met in this cycle can be shown; with no cause at all the
// panel is hidden.
void TDM::MostrarFaixaDoCiclo(bool comVereditoDaSefaz) {
    const std::optional<TCausaMostrada> mostrada = faixa_.Mostrada(comVereditoDaSefaz);
    IMonitorView& view = FrmQuiravel->View();
    if (!mostrada) {
        view.SetPanel2Visible(false);
        return;
    }
    // The text is set before the panel is shown, so an older caption does not appear first.
    view.SetPanel2Caption(mostrada->Texto);
    view.SetPanel2Visible(true);
}

// Logs a line only if neither the last cycle nor this one has it. It is inserted even when not
// logged, so a lasting condition stays quiet: one met in cycles 1, 2 and 4 is logged in 1 and 4.
void TDM::AvisarSeNovo(const std::string& Linha) {
    if (avisosAnteriores_.count(Linha) == 0 && avisos_.count(Linha) == 0) FrmQuiravel->DoSaveLog(Linha);
    avisos_.insert(Linha);
}

std::string TDM::TextoSemConfCaixa() const {
    return "Arquivo " + (settings_.RootFolder / "ConfCaixa.ini").string() + " não encontrado: caixa 0";
}

void TDM::AvisarSemConfCaixa() {
    // Unlike the lines of AvisarSeNovo, this one is not logged again when the condition goes and
    // returns, since no cycle clears the flag.
    if (semConfCaixaAvisado_) return;
    semConfCaixaAvisado_ = true;
    FrmQuiravel->DoSaveLog(TextoSemConfCaixa());
}

void TDM::Impedir(const std::string& Linha, const std::string& Faixa) {
    impedimento_ = Linha + "; nenhum cupom foi trabalhado";
    std::fprintf(stderr, "Quiravel: %s\n", impedimento_->c_str());
    std::fflush(stderr);
    FrmQuiravel->DoSaveLog(*impedimento_);
    Encontrar(TCausaDaFaixa::Impedimento, Faixa);
    // Lets another monitor work while this one cannot; ComATrava tries to take the lock again in
    // the next cycle. This is also reached when the lock was not obtained.
    if (trava_ != nullptr) trava_->Release();
}

bool TDM::ComATrava() {
    // With no lock given, the cycle works without one; a lock still held from the last cycle is
    // kept.
    if (trava_ == nullptr || trava_->Held()) return true;
    const zori::TNamedMutex::TResult resultado = trava_->TryAcquire();
    if (resultado == zori::TNamedMutex::TResult::Acquired) return true;
    const std::string faixa = "Outro monitor está em execução nesta máquina";
    // A lock that cannot be checked stops the cycle just as one held by another does; only the
    // logged reason differs.
    Impedir(resultado == zori::TNamedMutex::TResult::HeldByAnother
                ? faixa + " (" + trava_->LockFile().string() + ")"
                : "Não foi possível verificar se outro monitor está em execução (" + trava_->Error() + ")",
            faixa);
    return false;
}

void TDM::RecusarArquivo(const std::filesystem::path& Arquivo, const std::string& Linha) {
    // Unlike Impedir, this neither raises nor releases the lock: the refusal is only logged and
    // put forward for the banner.
    AvisarSeNovo(Linha);
    Encontrar(TCausaDaFaixa::ArquivoRecusado, "Arquivo recusado: " + Arquivo.string());
}

void TDM::RegistrarCscVazio() {
    // Timer1Timer clears this at the start of each cycle, so it must be registered again while the
    // token is still empty.
    semCsc_ = true;
    const std::string caixa = SerieDoCaixa();
    AvisarSeNovo("O CSC do caixa " + caixa +
                 " (MSAUT.NFCETOKEN) está vazio: nenhum cupom é enviado até que seja gravado; consultas, "
                 "cancelamentos e inutilizações continuam");
    Encontrar(TCausaDaFaixa::SemCsc, "CSC vazio no caixa " + caixa + ": nenhum cupom é enviado");
}

void TDM::RegistrarEnviosRecusados(int CStat, std::string_view Motivo) {
    Encontrar(TCausaDaFaixa::EnviosRecusados, FaixaDosEnviosRecusados(CStat, Motivo));
}

std::string TDM::FaixaDosEnviosRecusados(int CStat, std::string_view Motivo) {
    return "Envio recusado pela SEFAZ (" + std::to_string(CStat) + " - " + PrimeiraLinha(Motivo) +
           "): nenhum outro cupom é enviado neste ciclo";
}

void TDM::RegistrarRelogioRecusado(int CStat, std::optional<std::int64_t> Diferenca) {
    Encontrar(TCausaDaFaixa::RelogioDoComputador, FaixaDoRelogio(CStat, Diferenca));
}

// Only kept, not yet a cause for the banner: VerificarCertificadoETrabalhar uses it if reading the
// certificate then fails, and otherwise it is never shown.
void TDM::RegistrarBackEndPadraoComPFX(std::string Faixa) { backEndPadraoComPFX_ = std::move(Faixa); }

// The reason is logged before the recount, and a failure of the recount is dropped, so that the
// first failure is the one told.
void TDM::RegistrarFalhaDoCiclo(const std::string& Motivo) {
    FrmQuiravel->DoSaveLog(Motivo);
    if (Conntessaline.Connected()) {
        // The counters as they stand, when the store still answers.
        try {
            AtualizarConsultaPendentes();
            FrmQuiravel->AtualizaNumeroCupons();
        } catch (const std::exception&) {
        }
    }
    Encontrar(TCausaDaFaixa::Falha, "Falha no ciclo: " + PrimeiraLinha(Motivo));
}

bool TDM::PastasGravaveisNoInicio() {
    // The banner after this check names what it met, as after a cycle.
    faixa_.IniciarCiclo();
    try {
        VerificarPastasDeGravacao(settings_.ProgramFolder);
        return true;
    } catch (const EImpedimento& e) {
        // Only an impediment is turned into false, with the lock released; another exception
        // passes to the caller.
        Impedir(e.what(), e.Faixa());
        FrmQuiravel->MostrarContadoresDesconhecidos();
        MostrarFaixaDoCiclo();
        return false;
    }
}

void TDM::TrabalharCiclo() {
    // Must be read before ComATrava, which takes the lock and would make it false.
    const bool retomada = trava_ != nullptr && !trava_->Held();
    if (!ComATrava()) return;
    VerificarPastasDeGravacao(settings_.ProgramFolder);
    // Taken again: what another copy's writes left behind is this copy's to remove.
    if (retomada) FrmQuiravel->RemoverTemporarios();
    const bool conectado = ConectarBanco();
    // Noted before the connection's result is looked at, so both causes are known even in a cycle
    // that has no database.
    if (nfceHomologacao_) Encontrar(TCausaDaFaixa::EmHomologacao, std::string(kFaixaEmHomologacao));
    if (semConfCaixa_) Encontrar(TCausaDaFaixa::SemConfCaixa, TextoSemConfCaixa());
    if (!conectado) {
        Encontrar(TCausaDaFaixa::SemBanco, faixaSemBanco_);
        return;
    }
    FrmQuiravel->ConfiguraNFCE();
    VerificarCertificadoETrabalhar();
}

void TDM::Timer1Timer() {
    // Switched off first: the cycle lets the window process its messages, and a tick arriving then
    // would start a second cycle inside this one.
    Timer1.SetEnabled(false);
    TempoRestante = kSegundosEntreCiclos;
    // Whatever happens in the cycle, the connection is dropped and the countdown restarts.
    Finally fim([this] {
        // Runs when the function is left, after the handlers below, so RegistrarFalhaDoCiclo can
        // still count over the open connection.
        DesconectarBanco();
        TimerContagemRegressiva.SetEnabled(true);
    });
    FrmQuiravel->IniciarCiclo();
    impedimento_.reset();
    faixa_.IniciarCiclo();
    semCsc_ = false;
    backEndPadraoComPFX_.reset();
    // This cycle's warnings become the previous ones and a new set starts empty, which is what
    // AvisarSeNovo compares against.
    avisosAnteriores_ = std::exchange(avisos_, {});
    try {
        TrabalharCiclo();
    } catch (const EImpedimento& e) {
        // The specific types come before std::exception. They go through Impedir, which releases
        // the lock, while an ordinary failure keeps it for the next cycle.
        Impedir(e.what(), e.Faixa());
    } catch (const zori::EFileReadError& e) {
        Impedir(e.what(), "Não foi possível ler o arquivo " + e.File().string());
    } catch (const std::exception& e) {
        RegistrarFalhaDoCiclo(e.what());
    }
    // A count this cycle could not make is unknown, never the last one's nor zero.
    if (!FrmQuiravel->ContouNoCiclo()) FrmQuiravel->MostrarContadoresDesconhecidos();
    MostrarFaixaDoCiclo();
}

void TDM::TimerContagemRegressivaTimer() {
    // The time is shown before it is reduced: from 3 the label reads 3, 2, 1, 0 over four ticks,
    // and the fourth switches Timer1 on, whose own tick then starts the cycle.
    FrmQuiravel->View().SetLabel2("Próxima verificação em: " + ConverteSegundosemMinutos(TempoRestante));
    if (TempoRestante == 0) {
        TimerContagemRegressiva.SetEnabled(false);
        Timer1.SetEnabled(true);
    } else {
        --TempoRestante;
    }
}

}  // namespace quiravel
