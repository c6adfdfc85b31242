// Runs one send cycle of the monitor without a window and prints what happened: every coupon
// row of the store database before and after, the till's contingency flag and the record
// tables, the window's texts and the log lines the cycle wrote. Used by the demonstration; the monitor itself takes no options.
//
//   quiravel-cycle --program-folder DIR [--root-folder DIR]
//
// DIR holds "Veldrix.ini" (database server and file) and receives the log; the root folder
// holds "ConfCaixa.ini" (the till number).
//
// Like the monitor, it works only while it holds the monitor's single-instance lock.
//
// Exit codes (the README lists them too):
//   0  the cycle ran; what it did to each coupon is in the report
//   1  an unexpected failure outside the cycle, said on standard error
//   2  the options are wrong
//   3  the monitor (or another cycle) runs, or the lock could not be checked: nothing worked
//   4  the installation keeps the cycle from working: a folder it saves into cannot be written,
//      a file it needs exists but cannot be read ("Veldrix.ini", "ConfCaixa.ini", an entry of
//      the certificate store), or "Veldrix.ini" may not be trusted (in the till package's
//      shared folder, one that is not root's or that others may change): nothing worked; the
//      folder or file is named on standard error, in the log and on the report's banner
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/PrimeiraLinha.h"
#include "app/TravaDoMonitor.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "platform/Charset.h"
#include "platform/FileReading.h"

namespace {

using quiravel::TDM;
using quiravel::TDMSettings;
using quiravel::TFrmQuiravel;
using quiravel::TRecordingView;

int Usage() {
    std::cerr << "usage: quiravel-cycle --program-folder DIR [--root-folder DIR]\n";
    return 2;
}

std::string Text(zori::db::TFDQuery& query, const char* column) {
    const zori::db::TField& field = query.FieldByName(column);
    return field.IsNull() ? "-" : field.AsString();
}

void PrintCoupons(TDM& dm) {
    zori::db::TFDQuery query(dm.Conntessaline, dm.TransReadOnly, dm.TransReadWrite);
    query.SQL =
        "SELECT SEQUENCIAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, DATAEMISSAO, STATUSNFE, CANCELADO, CSTAT, PROTOCOLO, "
        "CHAVENFE, MOTIVO FROM NOTASENTRADASESAIDAS WHERE MODELONOTAFISCAL = '65' ORDER BY SEQUENCIAL";
    query.Open();
    std::printf("%-4s %-9s %-10s %-6s %-4s %-5s %-15s %-47s %s\n", "seq", "serie/num", "emissao", "status", "canc",
                "cstat", "protocolo", "chave", "motivo");
    for (; !query.Eof(); query.Next()) {
        const std::string serieNumero = Text(query, "SERIENOTAFISCAL") + "/" + Text(query, "NUMERONOTAFISCAL");
        std::printf("%-4d %-9s %-10s %-6s %-4s %-5s %-15s %-47s %s\n", query.FieldByName("SEQUENCIAL").AsInteger(),
                    serieNumero.c_str(), query.FieldByName("DATAEMISSAO").AsDateTime().Format("DD/MM/YYYY").c_str(),
                    Text(query, "STATUSNFE").c_str(), Text(query, "CANCELADO").c_str(), Text(query, "CSTAT").c_str(),
                    Text(query, "PROTOCOLO").c_str(), Text(query, "CHAVENFE").c_str(),
                    // One line per coupon; the log has the reason whole.
                    quiravel::PrimeiraLinha(Text(query, "MOTIVO"), " (...)").c_str());
    }
}

void PrintStore(TDM& dm, int caixa) {
    zori::db::TFDQuery query(dm.Conntessaline, dm.TransReadOnly, dm.TransReadWrite);
    query.SQL = "SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = :CAIXA";
    query.ParamByName("CAIXA").SetInteger(caixa);
    query.Open();
    std::printf("Contingência do caixa %d (MSAUT.EMITIRCONTIGENCIA): %s\n", caixa,
                query.Eof() ? "-" : Text(query, "EMITIRCONTIGENCIA").c_str());
    for (const char* table : {"XML_CANCELAMENTO", "XML_INUTILIZACAO"}) {
        // The table name is one of the two above, never data.
        query.SQL = std::string("SELECT COUNT(*) AS N FROM ") + table;
        query.Open();
        std::printf("Registros em %s: %s\n", table, Text(query, "N").c_str());
    }
}

// Lists the store as it stands, on a connection of its own; a failure is printed, not logged.
void PrintDatabase(TDM& dm, int caixa) {
    try {
        dm.Conntessaline.Open();
        PrintCoupons(dm);
        PrintStore(dm, caixa);
    } catch (const std::exception& e) {
        std::cout << "(não foi possível listar os cupons: " << e.what() << ")\n";
    }
    dm.DesconectarBanco();
}

// The month's log as it stands; one that cannot be read is said on standard error and the
// report goes on without its lines.
std::optional<std::string> LerLog(const std::filesystem::path& arquivo) {
    try {
        return zori::ReadFileIfPresent(arquivo).value_or("");
    } catch (const zori::EFileReadError& e) {
        std::cerr << "quiravel-cycle: " << e.what() << "\n";
        return std::nullopt;
    }
}

void PrintLinhasDoLog(const std::optional<std::string>& antes, const std::optional<std::string>& depois) {
    if (!antes || !depois) {
        std::cout << "(o log não pôde ser lido)\n";
        return;
    }
    const std::string added = depois->size() >= antes->size() ? depois->substr(antes->size()) : *depois;
    std::cout << (added.empty() ? "(nenhuma)\n" : zori::Windows1252ToUtf8(added));
}

int Executar(int argc, char** argv) {
    TDMSettings settings = TDMSettings::Defaults();
    bool haveFolder = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--program-folder") {
            settings.ProgramFolder = argv[i + 1];
            haveFolder = true;
        } else if (option == "--root-folder") {
            settings.RootFolder = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if (!haveFolder || argc % 2 == 0) return Usage();

    zori::TNamedMutex trava = quiravel::TravaDoMonitor();
    switch (trava.TryAcquire()) {
        case zori::TNamedMutex::TResult::Acquired: break;
        case zori::TNamedMutex::TResult::HeldByAnother:
            std::cerr << "quiravel-cycle: o monitor (ou outro ciclo) está em execução; nenhum cupom foi trabalhado.\n";
            return 3;
        case zori::TNamedMutex::TResult::Failed:
            std::cerr << "quiravel-cycle: não foi possível verificar se o monitor está em execução (" << trava.Error()
                      << "); nenhum cupom foi trabalhado.\n";
            return 3;
    }

    TDM dm(settings);
    dm.DefinirTrava(&trava);
    TRecordingView view;
    TFrmQuiravel form(dm, view);
    const zori::TDateTime inicio = form.Agora();
    const auto logFile = form.Log().FileFor(inicio);
    const std::optional<std::string> logBefore = LerLog(logFile);
    // The connection parameters and till number the cycle itself will use; whatever keeps them
    // from being read (a file that cannot be read or may not be trusted) is the cycle's to tell.
    try {
        if (dm.ConectarBanco()) {
            const int caixa = dm.Caixa;
            dm.DesconectarBanco();
            std::cout << "== Cupons no banco antes do ciclo\n";
            PrintDatabase(dm, caixa);
            std::cout << "\n";
        }
    } catch (const std::exception&) {
        dm.DesconectarBanco();
    }

    form.FormCreate();
    try {
        dm.Timer1.Tick();  // one cycle, as the first tick of the cycle timer runs it
    } catch (const std::exception& e) {
        // Nothing is expected to get out of a cycle; said here should it ever happen.
        std::cout << "Falha fora do ciclo: " << e.what() << "\n";
    }

    std::cout << "== Janela\n"
              << view.LblPendentes << "\n"
              << view.LblErro << "\n"
              << "Status: " << view.Label2 << "\n"
              << "Faixa: " << (view.Panel2Visible ? view.Panel2Caption : "(oculta)") << "\n"
              << (view.LblAmbiente.empty() ? "Ambiente: (não lido)" : view.LblAmbiente) << "\n"
              << "Progresso: " << view.GaugeProgress << "/" << view.GaugeMaxValue << "\n"
              << "Próximo ciclo em: " << dm.TempoRestante << " s (contagem "
              << (dm.TimerContagemRegressiva.Enabled() ? "ligada" : "desligada") << ")\n";

    const std::optional<std::string>& impedimento = dm.ImpedimentoDoCiclo();
    if (!impedimento) {
        std::cout << "\n== Cupons no banco após o ciclo\n";
        PrintDatabase(dm, dm.Caixa);
    }

    std::cout << "\n== Linhas gravadas no log " << logFile.filename().string() << "\n";
    PrintLinhasDoLog(logBefore, LerLog(logFile));
    std::cout.flush();
    if (impedimento) {
        std::cerr << "quiravel-cycle: " << *impedimento << ".\n";
        return 4;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Executar(argc, argv);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "quiravel-cycle: falha inesperada: " << e.what() << "\n";
        return 1;
    }
}
