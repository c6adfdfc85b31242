/*
 * Exchanges commands with the integrator through two folders: a command is written as a file into
 * the input folder, and the output folder is polled until a file with the same session number
 * appears. EnviaComando drives the whole exchange: it clears the last result, writes the command,
 * waits, hands it over again when it is left lying, and then parses the answer. The error text,
 * the timeout flag and the parsed answer stay in the object until the next command, and the
 * searches and the parsing share one reader, so an object serves one exchange at a time. Time and
 * waiting come from the owner's clock.
 */
#include "webservices/integrador/ComandoIntegrador.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Charset.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "webservices/integrador/IntegradorException.h"
#include "webservices/integrador/RelogioIntegrador.h"
#include "webservices/integrador/ZORiIntegrador.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kIntervaloReenvio = 5s;
constexpr auto kEsperaEntreBuscas = 100ms;
constexpr auto kEsperaAposListar = 50ms;
constexpr auto kEsperaReleitura = 500ms;
// Rereads after the first attempt: six attempts in all, with five waits of 500 ms, so an
// unreadable file holds up a search for about 2.5 s.
constexpr int kReleituras = 5;
constexpr int kTimeoutMinimo = 25;

// File names are appended to the folder by plain concatenation, so the separator must be there: on
// Linux " /tmp/in " becomes "/tmp/in/".
std::string ComSeparadorFinal(std::string_view Pasta) {
    std::string pasta = Trim(Pasta);
    if (pasta.empty() || pasta.back() != fs::path::preferred_separator) pasta += fs::path::preferred_separator;
    return pasta;
}

std::string TrocarExtensao(std::string_view Arquivo, std::string_view Extensao) {
    return fs::path(Arquivo).replace_extension(Extensao).string();
}

// Writes the text as the integrator reads it (Windows-1252, no line break added), replacing
// a file of that name. Raises when the file cannot be created.
void GravarTexto8Bits(const fs::path& Arquivo, std::string_view Texto) {
    std::ofstream saida(Arquivo, std::ios::binary | std::ios::trunc);
    if (!saida)
        throw EZORiException("Não foi possível criar o arquivo \"" + Arquivo.string() + "\": " + std::strerror(errno));
    saida << Utf8ToWindows1252(Texto);
    // Closing flushes the buffer, so a failed write, such as on a full disk, shows in the stream's
    // state only after this; hence the second check.
    saida.close();
    if (!saida) throw EZORiException("Não foi possível gravar o arquivo \"" + Arquivo.string() + "\"");
}

// The ".xml" files of a folder (extension in any case), by name; none when the folder
// cannot be listed.
std::vector<std::string> ArquivosXml(const std::string& Pasta) {
    std::vector<std::string> arquivos;
    std::error_code erro;
    // The error_code forms keep a file that vanishes during the listing from raising. Each
    // increment sets the code anew, so one failed file check does not end the loop.
    for (fs::directory_iterator it(Pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        if (it->is_regular_file(erro) && SameText(it->path().extension().string(), ".xml"))
            arquivos.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the choice repeatable when several files could
    // match.
    std::sort(arquivos.begin(), arquivos.end());
    return arquivos;
}

}  // namespace

TComandoIntegrador::TComandoIntegrador(TZORiIntegrador& AOwner)
    : FOwner(AOwner), FPastaInput("/Integrador/Input/"), FPastaOutput("/Integrador/Output/") {}

void TComandoIntegrador::SetPastaInput(std::string_view Value) {
    if (Value != FPastaInput) FPastaInput = ComSeparadorFinal(Value);
}

void TComandoIntegrador::SetPastaOutput(std::string_view Value) {
    if (Value != FPastaOutput) FPastaOutput = ComSeparadorFinal(Value);
}

// Resets only the results of the last command; the folders stay as configured.
void TComandoIntegrador::Clear() {
    FErro.clear();
    FResposta.clear();
    FErroTimeout = false;
    FIntegradorResposta.Clear();
}

// For Nome "NFe" and session 123 the command goes out as nfe-123.xml; a repeat at 10:15:30 is
// named nfe-123-101530.xml. Returns the content taken from the answer and raises
// EComandoIntegradorException when none comes in time or the command file cannot be put in place.
std::string TComandoIntegrador::EnviaComando(int numeroSessao, std::string_view Nome, int TimeOutComando,
                                             std::string_view Comando) {
    Clear();
    TRelogioIntegrador& relogio = FOwner.Relogio();
    const std::string sessao = std::to_string(numeroSessao);
    const std::string base = FPastaInput + LowerCase(Nome) + "-" + sessao;
    std::string arquivoComando = CriarXml(base + ".xml", Comando);

    const auto inicio = relogio.Decorrido();
    auto reenvio = inicio + kIntervaloReenvio;
    // A command's own timeout goes before the general one, and neither goes below 25 s: 0 with
    // Timeout 40 gives 40, 10 gives 25.
    const int segundos = std::max(TimeOutComando > 0 ? TimeOutComando : Timeout, kTimeoutMinimo);
    const auto limite = inicio + std::chrono::seconds(segundos);

    auto agora = inicio;
    std::string resposta = AguardaArqResposta(numeroSessao);
    // The limit is checked only between searches, so slow rereads of a file can carry the wait
    // somewhat past it.
    while (resposta.empty() && limite > agora) {
        relogio.Esperar(kEsperaEntreBuscas);
        resposta = AguardaArqResposta(numeroSessao);
        agora = relogio.Decorrido();
        // A command still lying in the input folder is handed over again under a new name;
        // never once the answer is here, or the integrator would run it twice.
        if (resposta.empty() && agora > reenvio) {
            // Moved on even when the file is gone, so the input folder is looked at no more than
            // once every 5 s.
            reenvio = agora + kIntervaloReenvio;
            if (fs::exists(arquivoComando)) {
                FOwner.DoLog("Apagando arquivo não processado: " + arquivoComando);
                std::error_code ignorado;
                fs::remove(arquivoComando, ignorado);
                arquivoComando = CriarXml(base + "-" + relogio.Agora().Format("HHnnss") + ".xml", Comando);
            }
        }
    }

    // Also reached after a timeout: a command given up must not lie there to be run later.
    if (fs::exists(arquivoComando)) {
        FOwner.DoLog("Apagando arquivo: " + arquivoComando);
        std::error_code ignorado;
        fs::remove(arquivoComando, ignorado);
    }

    if (resposta.empty()) {
        // Set before the raise, so that a caller catching the exception can tell a timeout from
        // other failures.
        FErroTimeout = true;
        Falhar("Sem Resposta do Integrador");
    }

    // Saved before parsing, because the output file has already been deleted and this text may be
    // the only one left.
    BackupArquivo(std::string(Nome) + "-resposta-" + sessao + ".xml", resposta);
    FOwner.DoLog("RespostaIntegrador: " + resposta);
    FResposta = resposta;
    FIntegradorResposta.LerResposta(resposta);
    // With code "EE" the whole answer goes back and PegaResposta is not run, so FErro stays empty.
    return FIntegradorResposta.Codigo == "EE" ? resposta : PegaResposta(resposta);
}

// The text is written under .tmp and renamed only when complete, so whoever looks for .xml files
// never meets a half-written command. Returns the final name, which EnviaComando needs to find and
// delete the file.
std::string TComandoIntegrador::CriarXml(const std::string& NomeArquivo, std::string_view Comando) {
    const std::string temporario = TrocarExtensao(NomeArquivo, ".tmp");
    FOwner.DoLog("Criando arquivo: " + temporario);
    GravarTexto8Bits(temporario, Comando);
    if (!fs::exists(temporario)) Falhar("Erro ao criar o arquivo: " + temporario);
    BackupArquivo(temporario, Comando);

    const std::string final = TrocarExtensao(temporario, ".xml");
    FOwner.DoLog("Renomeando arquivo: " + temporario + " para: " + final);
    std::error_code erro;
    fs::rename(temporario, final, erro);
    if (erro) Falhar("Erro ao renomear o arquivo: " + temporario + " para: " + final);
    return final;
}

// Makes a single pass over the output folder and returns an empty text when this session has no
// answer yet; the repeating is up to EnviaComando. Files of other sessions are left where they
// are.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
    TRelogioIntegrador& relogio = FOwner.Relogio();
    FOwner.DoLog(relogio.Agora().Format("DD/MM/YYYY HH:nn:ss") +
                 " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
    const std::vector<std::string> arquivos = ArquivosXml(FPastaOutput);
    relogio.Esperar(kEsperaAposListar);
    for (const std::string& arquivo : arquivos) {
        FLeitor.Arquivo = LerArquivoResposta(arquivo);
        // A file that could not be read arrives as an empty text and is skipped here; the next
        // search tries it again.
        if (FLeitor.rExtrai(1, "Identificador").empty()) continue;
        if (FLeitor.rCampo(TpcnTipoCampo::tcInt, "Valor").Inteiro() != numeroSessao) continue;
        std::string resposta = Trim(FLeitor.Arquivo);
        std::error_code ignorado;
        // Deleting the file keeps the answer from being found again by a later command with the
        // same session number. A failed delete does not cost the answer, already copied.
        fs::remove(arquivo, ignorado);
        return resposta;
    }
    return {};
}

std::string TComandoIntegrador::LerArquivoResposta(const std::string& Arquivo) {
    for (int tentativa = 0;; ++tentativa) {
        try {
            TLeitor leitor;
            leitor.CarregarArquivo(Arquivo);
            return leitor.Arquivo;
        } catch (const EZORiException&) {
            // The last attempt gives up without another wait. Only EZORiException is retried;
            // other exceptions pass through.
            if (tentativa == kReleituras) return {};
            FOwner.Relogio().Esperar(kEsperaReleitura);
        }
    }
}

// Prefers "retorno" to "Resposta" and keeps an "Erro" group in FErro besides.
std::string TComandoIntegrador::PegaResposta(const std::string& Resp) {
    FLeitor.Arquivo = Resp;
    std::string resultado;
    if (!FLeitor.rExtrai(1, "retorno").empty())
        resultado = FLeitor.rCampo(TpcnTipoCampo::tcStr, "retorno").Texto();
    else if (!FLeitor.rExtrai(1, "Resposta").empty())
        resultado = FLeitor.rCampo(TpcnTipoCampo::tcStr, "Resposta").Texto();
    if (const std::string erro = FLeitor.rExtrai(1, "Erro"); !erro.empty()) FErro = erro;
    // The whole answer is returned only when neither content nor error was found; with an error
    // alone the result is empty and the caller has to look at FErro.
    return resultado.empty() && FErro.empty() ? Resp : resultado;
}

void TComandoIntegrador::BackupArquivo(std::string_view ANomeArquivo, std::string_view AXML) {
    if (PastaBackup.empty()) return;
    const fs::path pasta = fs::path(PastaBackup) / FOwner.Relogio().Agora().Format("YYYYMMDD");
    const fs::path arquivo = pasta / fs::path(TrocarExtensao(ANomeArquivo, ".xml")).filename();
    // A copy that cannot be written must not cost the exchange, least of all an answer
    // already taken out of the output folder.
    try {
        fs::create_directories(pasta);
        GravarTexto8Bits(arquivo, AXML);
    } catch (const std::exception& E) {
        FOwner.DoLog("Erro ao gravar a cópia de segurança " + arquivo.string() + ": " + E.what());
    }
}

// Does not return: EnviaComando and CriarXml rely on the raise to stop.
void TComandoIntegrador::Falhar(const std::string& Msg) {
    FOwner.DoLog("EComandoIntegradorException: " + Msg);
    throw EComandoIntegradorException(Msg);
}

}  // namespace zori
