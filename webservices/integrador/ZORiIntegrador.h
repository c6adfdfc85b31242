#pragma once
// TZORiIntegrador: the client of a local fiscal integrator program. Commands travel as XML
// files through the integrator's folders (TComandoIntegrador); each carries a session
// number, by which its answer is recognised.
//
// Two kinds of caller use it:
//  - the web services, when the client is attached to the fiscal component: they Clear it,
//    set their parameters by name ("versaoDados", "cUF", "dados", ...), NomeComponente and the
//    method (SetNomeMetodo), call Enviar(true) and read Respostas by position;
//  - a point of sale talking to the integrator's payment validator through the four
//    payment operations.
//
// Every step is logged: through OnGravarLog, else appended to ArqLOG. Every failure is
// logged before it is raised. The client runs on the caller's thread and blocks it for the
// whole exchange.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/Gerador.h"
#include "webservices/integrador/ComandoIntegrador.h"
#include "webservices/integrador/IntegradorEnvelope.h"
#include "webservices/integrador/RelogioIntegrador.h"
#include "webservices/integrador/ValidadorPagamentoMensagens.h"

namespace zori {

class TZORiIntegrador {
public:
    // Receives one log line; setting Tratado keeps it out of ArqLOG.
    using TGravarLog = std::function<void(const std::string& Linha, bool& Tratado)>;
    // May replace the drawn session number; a result of 0 or less keeps the drawn one.
    using TGetNumeroSessao = std::function<void(int& NumeroSessao)>;

    // Uses the machine's clock.
    TZORiIntegrador();
    // ARelogio must outlive the client.
    explicit TZORiIntegrador(TRelogioIntegrador& ARelogio);
    virtual ~TZORiIntegrador();
    TZORiIntegrador(const TZORiIntegrador&) = delete;
    TZORiIntegrador& operator=(const TZORiIntegrador&) = delete;

    // Sets NumeroSessao to 0 and empties NomeMetodo, NomeComponente and Parametros (not
    // Respostas).
    virtual void Clear();
    // NomeMetodo becomes the name, with "H" in front for the test environment.
    virtual void SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao);
    // Runs one command with the parameters set, under a new session number (first among the
    // parameters as "numeroSessao" when AdicionarNumeroSessao). Returns the answer (without
    // a leading backslash and double quote, when it has them) and leaves it split at every
    // "|" in Respostas. Raises EIntegradorException "NomeMetodo não definido" and, for an
    // empty answer, the answer's <Erro> group or "Sem resposta do Integrador"; the exchange's
    // failures come as EComandoIntegradorException (see TComandoIntegrador::EnviaComando).
    virtual std::string Enviar(bool AdicionarNumeroSessao);

    // Asks the integrator about a session ("ConsultaNumeroSessao" / "numeroSessao"); what
    // Enviar returns. Clears the client first.
    std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);

    // The payment validator's operations. Each writes the request's session number, sends
    // its envelope and reads the integrator's raw answer into a new reply. Failures of the
    // exchange are raised as in Enviar.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(TVerificarStatusValidador& Verificar);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& Resposta);

    // Draws a session number in 1..999998 and offers it to OnGetNumeroSessao; the result is
    // also NumeroSessao.
    int GerarNumeroSessao();
    // Offers the line to OnGravarLog; unless handled, appends "dd/mm/yy hh:nn:ss:zzz - " and
    // the line to ArqLOG (when set). A log that cannot be written is skipped silently.
    void DoLog(const std::string& Linha);

    // Sets a parameter (name=value, in order of first setting); setting a name again
    // replaces its value in place.
    void SetParametro(std::string_view Nome, std::string_view Valor);
    // The value of a parameter, or empty.
    std::string Parametro(std::string_view Nome) const;
    const std::vector<std::string>& Parametros() const { return FParametros; }

    std::string NomeComponente;
    std::string NomeMetodo;  // also the stem of the command file's name
    int NumeroSessao = 0;
    std::vector<std::string> Respostas;  // the last answer split at each "|"
    std::string ArqLOG;                  // log file; empty: none
    TGravarLog OnGravarLog;
    TGetNumeroSessao OnGetNumeroSessao;

    TComandoIntegrador& ComandoIntegrador() { return *FComandoIntegrador; }
    const TComandoIntegrador& ComandoIntegrador() const { return *FComandoIntegrador; }
    TRelogioIntegrador& Relogio() const { return FRelogio; }

    // The command object's settings and outcome.
    const std::string& PastaInput() const { return FComandoIntegrador->PastaInput(); }
    void SetPastaInput(std::string_view Value) { FComandoIntegrador->SetPastaInput(Value); }
    const std::string& PastaOutput() const { return FComandoIntegrador->PastaOutput(); }
    void SetPastaOutput(std::string_view Value) { FComandoIntegrador->SetPastaOutput(Value); }
    const std::string& PastaBackup() const { return FComandoIntegrador->PastaBackup; }
    void SetPastaBackup(std::string_view Value) { FComandoIntegrador->PastaBackup = Value; }
    int Timeout() const { return FComandoIntegrador->Timeout; }
    void SetTimeout(int Value) { FComandoIntegrador->Timeout = Value; }
    bool ErroTimeout() const { return FComandoIntegrador->ErroTimeout(); }
    const std::string& ErroResposta() const { return FComandoIntegrador->Erro(); }
    const std::string& UltimaResposta() const { return FComandoIntegrador->Resposta(); }

private:
    // The command envelope of NomeComponente, NomeMetodo, NumeroSessao and Parametros.
    std::string GerarArquivo();
    // Sends a payment request's envelope under a new session and reads the raw answer into
    // a new reply.
    template <class TResposta, class TRequisicao>
    std::unique_ptr<TResposta> EnviarAoValidador(std::string_view Operacao, TRequisicao& Requisicao);
    // Logs "EIntegradorException: " + Msg and raises it.
    [[noreturn]] void Falhar(const std::string& Msg);

    TRelogioIntegrador& FRelogio;
    std::vector<std::string> FParametros;
    TGerador FGerador;
    TMetodo FMetodo;
    TParametro FParametro;
    std::unique_ptr<TComandoIntegrador> FComandoIntegrador;
    std::mt19937 FSorteio;
};

}  // namespace zori
