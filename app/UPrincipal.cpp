/*
 * Works the pending coupons of one till and reports the progress to the window and the log.
 * EnviaNotasPendentes copies the pending rows into the data module's snapshot, then reopens each
 * coupon's row and sends it, consults it or leaves it alone according to its fresh status. The row
 * open in TBNotasPendentes and the component's document collection are shared by these steps, so
 * coupons are worked strictly one after another. Failures inside one coupon are logged under its
 * name and the loop goes on, while a refusal that concerns the whole till suspends the remaining
 * sends but not the consultations.
 */
#include "app/UPrincipal.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "app/ConfiguraNFCE.h"
#include "app/InutilizacoesSemRegistro.h"
#include "app/PastasDeGravacao.h"
#include "app/PermissoesDaInstalacao.h"
#include "app/PrimeiraLinha.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/cupom/autoridade/AutoridadeComponente.h"
#include "app/cupom/consulta/ConsultaCupom.h"
#include "app/cupom/contexto/AmbienteDoDocumento.h"
#include "app/cupom/contexto/ContextoCupom.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/envio/TransmissaoCupom.h"
#include "app/cupom/venda/CopiasDoCupom.h"
#include "platform/AtomicFileTemporaries.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"

#include <unistd.h>

namespace quiravel {
namespace {

// Statuses that lead to a send; they share no value with those of StatusDeConsulta, so a coupon
// takes one path or the other.
bool StatusDeTransmissao(std::string_view status) { return status == "G" || status == "C"; }
bool StatusDeConsulta(std::string_view status) { return status == "?" || status == "X" || status == "*"; }

// The environment the document of the row DM.TBNotasPendentes holds names, if it names one.
std::optional<zori::TpcnTipoAmbiente> AmbienteDoCupomAberto(TDM& DM) {
    // Reads whichever row is open at the moment, so the coupon must have been reopened before the
    // call.
    return AmbienteDoDocumento(DM.TBNotasPendentes.FieldByName("XMLNFE").AsString());
}

}  // namespace

// The cycle's steps are held as callables bound to this object and the data module, so both must
// outlive any call of them.
TFrmQuiravel::TFrmQuiravel(TDM& dm, IMonitorView& view)
    : Caixa(dm.Caixa), dm_(dm), view_(view), log_(dm.Settings().ProgramFolder) {
    dm_.FrmQuiravel = this;
    CertTipo = [this] { return dm_.NFCE.SSL().CertTipo(); };
    CertDataVenc = [this] { return dm_.NFCE.SSL().CertDataVenc(); };
    ConfiguraNFCE = [this] { quiravel::ConfiguraNFCE(dm_, *this, dm_.NFCE); };
    Autoridade = std::make_unique<TAutoridadeComponente>(dm_.NFCE);
    TransmitirCupom = [this] {
        // The context is built anew at each call because it describes the coupon open at that
        // moment; one kept from an earlier coupon would point the work at the wrong sale.
        TContextoCupom contexto = TContextoCupom::DoCupomAtual(ambiente_, dm_.NFCE.NotasFiscais(), comunicacao_);
        TTransmissaoCupom(contexto).Executar();
    };
    ConsultarCupom = [this] {
        TContextoCupom contexto = TContextoCupom::DoCupomAtual(ambiente_, dm_.NFCE.NotasFiscais(), comunicacao_);
        TConsultaCupom(contexto).Executar();
    };
    zori::wincrypt::DefinirAvisoDoRepositorio([this](const std::string& aviso) { DoSaveLog(aviso); });
}

// The notice set in the constructor captures this object, so it is withdrawn here; a later notice
// would otherwise call into a destroyed window.
TFrmQuiravel::~TFrmQuiravel() { zori::wincrypt::DefinirAvisoDoRepositorio(nullptr); }

// The leftovers are removed only after the folder check passes: a copy that fails it gives up the
// single-instance lock, and the temporaries could then belong to another copy's write in progress.
void TFrmQuiravel::FormCreate() {
    VerificarPermissoes();
    if (dm_.PastasGravaveisNoInicio()) {
        // The folders an earlier version left empty; one a cut write leaves holding only its
        // temporary stays, for the send made again.
        RemoverPastasVaziasDosEnvios(TPastasDeGravacao(dm_.Settings().ProgramFolder).Outros);
        RemoverTemporarios();
    }
    // Started even when the folder check failed, so that a later cycle can take the lock again and
    // work once the folders are writable.
    dm_.Timer1.SetEnabled(true);
}

void TFrmQuiravel::RemoverTemporarios() {
    const std::filesystem::path& programa = dm_.Settings().ProgramFolder;
    std::vector<std::filesystem::path> pastas = TPastasDeGravacao(programa).Todas();
    pastas.push_back(PastaDoRepositorioDoPrograma(programa));
    for (const std::filesystem::path& pasta : pastas)
        for (const zori::TAtomicTemporaryKept& mantido : zori::RemoveAtomicTemporaries(pasta))
            DoSaveLog("O arquivo temporário " + mantido.file.string() +
                      ", deixado por uma gravação interrompida, não pôde ser removido: " + mantido.reason);
}

void TFrmQuiravel::VerificarPermissoes() {
    TArquivosConfiados confiados;
    // The services table's file name follows the component's configured resource name, so the
    // permissions checked are those of the table it names.
    confiados.Servicos = dm_.NFCE.Configuracoes().WebServices().ResourceName + ".ini";
    for (const std::string& aviso : AvisosDePermissao(dm_.Settings().ProgramFolder, confiados, ::geteuid()))
        DoSaveLog(aviso);
}

// While a coupon is worked, its name and the last exchange, if there is one, go before the
// message: "Cupom 1/57, chave (sem chave): ..." for number 57 of series 1 without a key. The entry
// is built inside the try, so running out of memory there is also reported instead of leaving a
// noexcept function.
void TFrmQuiravel::DoSaveLog(std::string_view Msg) noexcept {
    try {
        if (cupomEmTrabalho_.empty()) {
            log_.Append(Msg, Agora());
        } else {
            std::string entrada = cupomEmTrabalho_;
            if (!trocas_.Ultima().empty()) entrada.append(", ").append(trocas_.Ultima());
            entrada.append(": ").append(Msg);
            log_.Append(entrada, Agora());
        }
        // A successful write rearms the warning, so each run of consecutive failures is told once
        // on standard error.
        falhaDoLogAvisada_ = false;
    } catch (const std::exception& e) {
        AvisarFalhaDoLog(e.what());
    } catch (...) {
        AvisarFalhaDoLog("falha desconhecida");
    }
}

void TFrmQuiravel::AvisarFalhaDoLog(const char* Motivo) noexcept {
    if (falhaDoLogAvisada_) return;
    falhaDoLogAvisada_ = true;
    std::fprintf(stderr, "Quiravel: o log não pôde ser gravado; o trabalho continua sem ele: %s\n", Motivo);
    std::fflush(stderr);
}

// Remembers the cycle's state at every call but writes to the database only when the value differs
// from the one last written.
void TFrmQuiravel::AtivarDesativarContigencia(bool Ativar) {
    contingenciaDoCiclo_ = Ativar;
    if (contingenciaGravada_ == Ativar) return;
    auto& contingencia = dm_.QContingencia;
    contingencia.ParamByName("VALOR").SetString(Ativar ? "Y" : "N");
    contingencia.ParamByName("CAIXA").SetInteger(Caixa);
    contingencia.ExecSQL();
    // Set only after the statement ran: if ExecSQL raises, the old value stays and the next call
    // tries the write again.
    contingenciaGravada_ = Ativar;
    if (contingencia.RowsAffected() == 0) return;
    // The till's row as it now stands.
    auto& msAut = dm_.TBMsAut;
    msAut.Close();
    msAut.ParamByName("CAIXA").SetInteger(Caixa);
    msAut.Open();
}

void TFrmQuiravel::SuspenderEnvios(int CStat, std::string_view Motivo) noexcept {
    // Raised before the banner is recorded, so the sends stop even if recording the refusal fails.
    enviosSuspensos_ = true;
    try {
        dm_.RegistrarEnviosRecusados(CStat, Motivo);
    } catch (const std::exception& e) {
        DoSaveLog(std::string("A recusa dos envios não pôde ser mostrada: ") + e.what());
    }
}

void TFrmQuiravel::SuspenderEnviosPeloRelogio(int CStat) noexcept {
    // As in SuspenderEnvios, the flag comes first; here the banner also gets the clock difference
    // last measured, which may be absent.
    enviosSuspensos_ = true;
    try {
        dm_.RegistrarRelogioRecusado(CStat, comunicacao_.DiferencaDoRelogio());
    } catch (const std::exception& e) {
        DoSaveLog(std::string("A recusa dos envios não pôde ser mostrada: ") + e.what());
    }
}

// One query serves both counters, so it is closed before its parameters change and opened again
// for each range.
int TFrmQuiravel::ContarCupons(int faixaInicial, int faixaFinal) {
    auto& numCupons = dm_.TBNumCupons;
    numCupons.Close();
    numCupons.ParamByName("SERIE").SetString(dm_.SerieDoCaixa());
    numCupons.ParamByName("FAIXAINICIAL").SetInteger(faixaInicial);
    numCupons.ParamByName("FAIXAFINAL").SetInteger(faixaFinal);
    numCupons.Open();
    return numCupons.FieldByName("QTDCUPONS").AsInteger();
}

// The two ranges overlap: five coupons with CSTAT 0 and two with 204 show 7 pending and 2 with
// error.
void TFrmQuiravel::AtualizaNumeroCupons() {
    // CSTAT 999 and above is in neither counter; 1..998 are coupons with a recorded error.
    view_.SetLblPendentes("Cupons Pendentes: " + std::to_string(ContarCupons(0, 998)));
    view_.SetLblErro("Cupons com Erro: " + std::to_string(ContarCupons(1, 998)));
    // Reached only when both counts succeeded; a query that raises leaves the flag as it was.
    contouNoCiclo_ = true;
}

// Question marks replace the last numbers, which could otherwise pass for a current count.
void TFrmQuiravel::MostrarContadoresDesconhecidos() {
    view_.SetLblPendentes("Cupons Pendentes: ?");
    view_.SetLblErro("Cupons com Erro: ?");
}

// The snapshot is emptied before the query runs, so a failure to open leaves no rows of the
// previous cycle to be worked. Copying the rows lets the loop go on independently of the query's
// cursor.
void TFrmQuiravel::PreencherCDSNotasPendentes() {
    dm_.CDSNotasPendentes.clear();
    auto& pendentes = dm_.TBTempNotasPendentes;
    pendentes.Close();
    pendentes.ParamByName("SERIE").SetString(dm_.SerieDoCaixa());
    pendentes.Open();
    AtualizaNumeroCupons();
    view_.ProcessMessages();
    for (; !pendentes.Eof(); pendentes.Next()) {
        TNotaPendente nota;
        nota.SEQUENCIAL = pendentes.FieldByName("SEQUENCIAL").AsInteger();
        nota.DATAEMISSAO = pendentes.FieldByName("DATAEMISSAO").AsDateTime();
        nota.MODELONOTAFISCAL = pendentes.FieldByName("MODELONOTAFISCAL").AsString();
        nota.SERIENOTAFISCAL = pendentes.FieldByName("SERIENOTAFISCAL").AsString();
        nota.NUMERONOTAFISCAL = pendentes.FieldByName("NUMERONOTAFISCAL").AsInteger();
        nota.CHAVENFE = pendentes.FieldByName("CHAVENFE").AsString();
        nota.STATUSNFE = pendentes.FieldByName("STATUSNFE").AsString();
        nota.TOTALGERALNOTA = pendentes.FieldByName("TOTALGERALNOTA").AsCurrency();
        dm_.CDSNotasPendentes.push_back(std::move(nota));
    }
}

void TFrmQuiravel::TrabalharCupomAtual() {
    // The decision follows the fresh row, not the snapshot: another till may have moved it.
    const std::string status = dm_.TBNotasPendentes.FieldByName("STATUSNFE").AsString();
    // The collection holds one coupon's document at a time; without this the previous coupon's
    // document would still be there for the next step.
    dm_.NFCE.NotasFiscais().Clear();
    if (StatusDeTransmissao(status)) {
        // Without the till's CSC no document can be sent; the cycle has said so once.
        if (dm_.SemCsc()) return;
        // A send of a document of the other environment is refused by the component itself,
        // which the log tells.
        if (OutroAmbienteDoCupom()) ++cuponsDeOutroAmbiente_;
        // After a refusal that is not the sale's, the next sale would meet it too.
        if (!enviosSuspensos_) TransmitirCupom();
    } else if (StatusDeConsulta(status)) {
        // Unlike a send, which goes on to the component after a mismatch is counted, a
        // consultation is skipped when the environments differ.
        if (DoAmbienteDoMonitor()) ConsultarCupom();
    }
    // Any other status is final ("E", "I") or the till's own: the row is left untouched.
}

// A document that names no environment is not counted as belonging to the other one.
bool TFrmQuiravel::OutroAmbienteDoCupom() {
    const std::optional<zori::TpcnTipoAmbiente> documento = AmbienteDoCupomAberto(dm_);
    return documento && *documento != dm_.NFCE.Configuracoes().WebServices().Ambiente;
}

bool TFrmQuiravel::DoAmbienteDoMonitor() {
    const std::optional<zori::TpcnTipoAmbiente> documento = AmbienteDoCupomAberto(dm_);
    const zori::TpcnTipoAmbiente monitor = dm_.NFCE.Configuracoes().WebServices().Ambiente;
    if (DoAmbiente(documento, monitor)) return true;
    ++cuponsDeOutroAmbiente_;
    DoSaveLog(TextoDeOutroAmbiente(documento, monitor));
    return false;
}

// Sets the name that DoSaveLog puts before each entry, works the open row and keeps its exceptions
// from ending the loop. Series and number come from the snapshot, the key from the fresh row.
void TFrmQuiravel::TrabalharCupomNomeado(const TNotaPendente& Nota) {
    const std::string chave = dm_.TBNotasPendentes.FieldByName("CHAVENFE").AsString();
    cupomEmTrabalho_ = "Cupom " + Nota.SERIENOTAFISCAL + "/" + std::to_string(Nota.NUMERONOTAFISCAL) + ", chave " +
                       (chave.empty() ? std::string("(sem chave)") : chave);
    // Otherwise the first entries of this coupon could carry the previous coupon's last exchange.
    trocas_.Esquecer();
    // Whatever gets out of the work (a log that cannot be written), later entries of the
    // cycle name no coupon.
    struct TEsquecerAoSair {
        std::string& cupom;
        // Runs when the function ends, after the catch blocks below, so the failures they log
        // still name the coupon.
        ~TEsquecerAoSair() { cupom.clear(); }
    } esquecer{cupomEmTrabalho_};
    try {
        TrabalharCupomAtual();
    } catch (const zori::db::EFDException& e) {
        // The till's sales program or another monitor holds the row: nothing of the coupon is
        // wrong, and the next cycle works it again.
        DoSaveLog(e.IsLockConflict() ? "O cupom está em uso por outra conexão do banco (o caixa ou outro monitor); "
                                       "fica para o próximo ciclo: " +
                                           PrimeiraLinha(e.what())
                                     : std::string(e.what()));
    } catch (const std::exception& e) {
        DoSaveLog(e.what());
    }
}

// Voidings still without a record are handled first, then the snapshot is taken and worked. With
// no pending coupon the gauge and label stay as they were.
void TFrmQuiravel::EnviaNotasPendentes() {
    TRegistrosDeInutilizacaoDaLoja registros(dm_);
    RegistrarInutilizacoesSemRegistro(dm_.NFCE, registros, [this](const std::string& Linha) { DoSaveLog(Linha); });
    PreencherCDSNotasPendentes();
    if (dm_.CDSNotasPendentes.empty()) return;
    view_.SetGaugeProgress(0);
    // The gauge counts snapshot rows, including those skipped below: with three rows it goes 1, 2,
    // 3 even if the second was deleted meanwhile.
    view_.SetGaugeMaxValue(static_cast<int>(dm_.CDSNotasPendentes.size()));
    int progresso = 0;
    for (const TNotaPendente& nota : dm_.CDSNotasPendentes) {
        // Checked between coupons only, so a row update is never cut in half.
        if (encerramentoPedido_) break;
        view_.SetLabel2("Enviando a nota " + nota.SERIENOTAFISCAL + "/" + std::to_string(nota.NUMERONOTAFISCAL));
        view_.ProcessMessages();
        // A row deleted since the snapshot has nothing left to work.
        if (ReabrirCupom(dm_, nota.SEQUENCIAL) && EhCodigoAindaTrabalhavel(CampoDoCupom(dm_, "CSTAT").AsInteger()))
            TrabalharCupomNomeado(nota);
        // Counted again after each coupon, since its work may have changed the CSTAT that the
        // counters select by.
        AtualizaNumeroCupons();
        view_.SetGaugeProgress(++progresso);
        view_.ProcessMessages();
    }
    // Reopened so that the query reflects the statuses the loop left; this also happens when a
    // request to close ended the loop early.
    auto& pendentes = dm_.TBTempNotasPendentes;
    pendentes.Close();
    pendentes.ParamByName("SERIE").SetString(dm_.SerieDoCaixa());
    pendentes.Open();
}

}  // namespace quiravel
