/*
 * Runs commands against the integrator: the caller names a component and method and sets
 * parameters, then Enviar draws a session number, turns that state into the XML envelope, hands it
 * to the command object and splits the answer. The state lives in members that stay set between
 * calls, so Clear and the settings must come before Enviar, which uses whatever they hold at that
 * moment. One generator is shared by FMetodo and FParametro, and GerarArquivo returns its text.
 * EIntegradorException is raised here through Falhar, which logs the message first.
 */
#include "webservices/integrador/ZORiIntegrador.h"

#include <fstream>

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"
#include "webservices/integrador/IntegradorException.h"

namespace zori {
namespace {

constexpr int kMaiorNumeroSessao = 999998;

// The entry of Nome in a name=value list, or the list's end.
template <class Lista>
auto Entrada(Lista& lista, std::string_view Nome) {
    // The "=" is part of the prefix, so "cUF" finds the entry "cUF=35" but not "cUFAutor=35".
    const std::string prefixo = std::string(Nome) + "=";
    for (auto it = lista.begin(); it != lista.end(); ++it)
        if (it->starts_with(prefixo)) return it;
    return lista.end();
}

}  // namespace

TZORiIntegrador::TZORiIntegrador() : TZORiIntegrador(TRelogioDoSistema::Instancia()) {}

TZORiIntegrador::TZORiIntegrador(TRelogioIntegrador& ARelogio)
    : FRelogio(ARelogio),
      FMetodo(FGerador),
      FParametro(FGerador),
      FComandoIntegrador(std::make_unique<TComandoIntegrador>(*this)),
      FSorteio(std::random_device{}()) {
    // Called from a constructor, this runs the class's own Clear, not an override in a derived
    // class.
    Clear();
}

TZORiIntegrador::~TZORiIntegrador() = default;

void TZORiIntegrador::Clear() {
    NumeroSessao = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    FParametros.clear();
}

void TZORiIntegrador::SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao) {
    NomeMetodo = (Homologacao ? "H" : "") + std::string(ANomeMetodo);
}

void TZORiIntegrador::SetParametro(std::string_view Nome, std::string_view Valor) {
    const std::string entrada = std::string(Nome) + "=" + std::string(Valor);
    const auto existente = Entrada(FParametros, Nome);
    if (existente != FParametros.end())
        *existente = entrada;
    else
        FParametros.push_back(entrada);
}

std::string TZORiIntegrador::Parametro(std::string_view Nome) const {
    const auto existente = Entrada(FParametros, Nome);
    // For "cUF" the entry "cUF=35" is cut at 3 + 1, which leaves "35". An absent name and an empty
    // value both give an empty text.
    return existente == FParametros.end() ? std::string() : existente->substr(Nome.size() + 1);
}

int TZORiIntegrador::GerarNumeroSessao() {
    // Never 0: an answer without a session number reads as 0 and must match no command.
    const int sorteado = std::uniform_int_distribution<int>(1, kMaiorNumeroSessao)(FSorteio);
    NumeroSessao = sorteado;
    if (OnGetNumeroSessao) OnGetNumeroSessao(NumeroSessao);
    if (NumeroSessao <= 0) NumeroSessao = sorteado;
    return NumeroSessao;
}

std::string TZORiIntegrador::GerarArquivo() {
    // The generator is kept from one command to the next, so its texts are reset before a new
    // envelope is written.
    FGerador.IniciarDocumento();
    FGerador.LayoutArquivoTXT.clear();
    FMetodo.GerarMetodo(NumeroSessao, NomeComponente, NomeMetodo);
    for (const std::string& entrada : FParametros) {
        // Only the first "=" separates: "dados=a=b" gives the name "dados" and the value "a=b".
        const auto igual = entrada.find('=');
        const std::string_view nome = std::string_view(entrada).substr(0, igual);
        const std::string_view valor =
            igual == std::string::npos ? std::string_view() : std::string_view(entrada).substr(igual + 1);
        // A value that brings its own CDATA section is already valid XML content.
        const bool filtrar = valor.find(kInicioCDATA) == std::string_view::npos;
        FParametro.GerarParametro(nome, valor, TpcnTipoCampo::tcStr, filtrar);
    }
    FMetodo.FinalizarMetodo();
    return FGerador.ArquivoFormatoXML;
}

std::string TZORiIntegrador::Enviar(bool AdicionarNumeroSessao) {
    // Emptied first, so that a failed exchange does not leave the previous answer's parts behind.
    Respostas.clear();
    FComandoIntegrador->Clear();
    GerarNumeroSessao();
    const std::string sessao = std::to_string(NumeroSessao);
    if (AdicionarNumeroSessao) FParametros.insert(FParametros.begin(), "numeroSessao=" + sessao);
    const std::string comando = GerarArquivo();
    // Checked before anything is sent, but after the session number was drawn: NumeroSessao has
    // already changed when this raises.
    if (NomeMetodo.empty()) Falhar("NomeMetodo não definido");

    const std::string nome = NomeMetodo + "-" + FRelogio.Agora().Format("YYYYMMDDHHnnss");
    DoLog("Sessão: " + sessao + ", Dados: " + comando);
    std::string resposta = FComandoIntegrador->EnviaComando(NumeroSessao, nome, 0, comando);
    DoLog("Sessão: " + sessao + ", Resposta: " + resposta);
    if (resposta.empty())
        Falhar(FComandoIntegrador->Erro().empty() ? "Sem resposta do Integrador" : FComandoIntegrador->Erro());

    // Removed before the split, so that the first element of Respostas is free of it too.
    if (resposta.starts_with("\\\"")) resposta.erase(0, 2);
    Respostas = Split(resposta, '|');
    return resposta;
}

// The query travels under a session number of its own: afterwards NumeroSessao holds the new
// number, not ANumeroSessao. Enviar gets false because "numeroSessao" is already set to the
// session asked about, and true would put the new number in front under the same name.
std::string TZORiIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
    DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
    Clear();
    NomeComponente = "ConsultaNumeroSessao";
    NomeMetodo = "numeroSessao";
    SetParametro("numeroSessao", std::to_string(ANumeroSessao));
    return Enviar(false);
}

void TZORiIntegrador::DoLog(const std::string& Linha) {
    // Starts as false, so without a handler, or with one that leaves it alone, the line goes on to
    // the file.
    bool tratado = false;
    if (OnGravarLog) OnGravarLog(Linha, tratado);
    if (tratado || ArqLOG.empty()) return;
    // Appended without creating folders; a log that cannot be written is no reason to fail.
    std::ofstream log(ArqLOG, std::ios::binary | std::ios::app);
    if (!log) return;
    // The line is converted from UTF-8 to Windows-1252. The stream is binary, so the "\r\n" is
    // written as it stands on every platform.
    log << Utf8ToWindows1252(FRelogio.Agora().Format("DD/MM/YY HH:nn:ss:zzz") + " - " + Linha + "\r\n");
}

void TZORiIntegrador::Falhar(const std::string& Msg) {
    DoLog("EIntegradorException: " + Msg);
    throw EIntegradorException(Msg);
}

}  // namespace zori
