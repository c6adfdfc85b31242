#pragma once
// TComandoIntegrador: one file exchange with the fiscal integrator program.
//
// The command goes into PastaInput as "<name in lower case>-<session>.xml", written first as
// ".tmp" and then renamed, so the integrator never sees half a file. The answer is the file of
// PastaOutput ("*.xml") whose <Identificador><Valor> is the session number; it is deleted once
// read. Files of other sessions are left alone, so several clients may share the folders.
// While no answer comes, the folder is polled about every 150 ms, and a command file the
// integrator has not taken after 5 seconds is replaced by "<name>-<session>-HHNNSS.xml".
//
// With PastaBackup set, every command file written and every answer are copied into
// PastaBackup/yyyymmdd/.
//
// Every step is logged through the owner's log. The exchange runs on the caller's thread and
// blocks it; its waits and times come from the owner's clock.
#include <chrono>
#include <string>
#include <string_view>

#include "collection/Leitor.h"
#include "webservices/integrador/IntegradorResposta.h"

namespace zori {

class TZORiIntegrador;

class TComandoIntegrador {
public:
    // AOwner must outlive the command object.
    explicit TComandoIntegrador(TZORiIntegrador& AOwner);

    // Folders end with the path separator: a new value is stored trimmed, with one added
    // when missing. Defaults "/Integrador/Input/" and "/Integrador/Output/".
    const std::string& PastaInput() const { return FPastaInput; }
    void SetPastaInput(std::string_view Value);
    const std::string& PastaOutput() const { return FPastaOutput; }
    void SetPastaOutput(std::string_view Value);
    // Root folder of the backups, stored as given; empty: no backup.
    std::string PastaBackup;
    // Seconds to wait for an answer when EnviaComando is given no time-out; any wait of 25
    // seconds or less becomes 25.
    int Timeout = 30;

    // Outcome of the last exchange (reset as each one starts).
    const std::string& Erro() const { return FErro; }          // the answer's <Erro> group, tags included
    bool ErroTimeout() const { return FErroTimeout; }          // no answer came in time
    const std::string& Resposta() const { return FResposta; }  // the raw answer, trimmed
    const TIntegradorResposta& IntegradorResposta() const { return FIntegradorResposta; }

    void Clear();

    // Runs one exchange of Comando under session numeroSessao; Nome names the command file.
    // TimeOutComando (seconds) above 0 replaces Timeout. Returns the whole answer when the
    // integrator's status code is "EE", else the content of its <retorno> (or <Resposta>)
    // group; an answer with neither, and without an <Erro> group, is returned whole; one with
    // only an <Erro> group gives "" (Erro holds it).
    // Raises EComandoIntegradorException "Erro ao criar o arquivo: <name>.tmp", "Erro ao
    // renomear o arquivo: <name>.tmp para: <name>.xml" or "Sem Resposta do Integrador" (then
    // ErroTimeout is true), and EZORiException when the command file cannot be written at
    // all (a missing input folder).
    std::string EnviaComando(int numeroSessao, std::string_view Nome, int TimeOutComando, std::string_view Comando);

private:
    // Writes the command as <NomeArquivo>.tmp, backs it up and renames it; the final name.
    std::string CriarXml(const std::string& NomeArquivo, std::string_view Comando);
    // One look into PastaOutput: the session's answer, trimmed (its file deleted), or "".
    std::string AguardaArqResposta(int numeroSessao);
    // The text of an answer file; a file that cannot be read is tried again 5 times, 500 ms
    // apart, and then reads as "".
    std::string LerArquivoResposta(const std::string& Arquivo);
    std::string PegaResposta(const std::string& Resp);
    void BackupArquivo(std::string_view ANomeArquivo, std::string_view AXML);
    // Logs "EComandoIntegradorException: " + Msg and raises it.
    [[noreturn]] void Falhar(const std::string& Msg);

    TZORiIntegrador& FOwner;
    TLeitor FLeitor;
    std::string FPastaInput;
    std::string FPastaOutput;
    std::string FErro;
    bool FErroTimeout = false;
    std::string FResposta;
    TIntegradorResposta FIntegradorResposta;
};

}  // namespace zori
