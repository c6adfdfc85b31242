/*
 * Exercises the monthly log by writing entries into a temporary folder and comparing the file's
 * raw bytes. Each entry's own time picks the month's file and supplies the stamp, so fixed dates
 * make the expected bytes exact. The last test instead uses the current time, because the README's
 * command looks for the current month.
 */
#include "app/MonthlyLog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/FileReading.h"
#include "tests/support/BlocoDoReadme.h"
#include "tests/support/TempFolder.h"

namespace quiravel {
namespace {

using zori::TDateTime;

TEST(TMonthlyLog, FileNameCarriesMonthAndYear) {
    TMonthlyLog log("/opt/quiravel");
    EXPECT_EQ(log.FileFor(TDateTime::Encode(2024, 7, 5)), "/opt/quiravel/Quiravel_072024.LOG");
}

TEST(TMonthlyLog, AppendsWindowsLinesAndStampsOnlyTheFirstLineOfAnEntry) {
    test::TempFolder folder;
    TMonthlyLog log(folder.Path());
    const TDateTime when = TDateTime::Encode(2024, 7, 5, 14, 3, 9);
    log.Append("Falha na conexão", when);
    log.Append("Erro Interno: 12029\r\nErro HTTP: 0\nURL: https://x", when.AddSeconds(1));
    // The ã comes out as the single byte E3, not UTF-8's two. The mixed CR LF and LF of the input
    // both end as one CR LF.
    EXPECT_EQ(zori::ReadFileBytes(log.FileFor(when)),
              "05/07/2024 14:03:09 - Falha na conex\xE3o\r\n"
              "05/07/2024 14:03:10 - Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://x\r\n");
}

TEST(TMonthlyLog, NewMonthStartsANewFileAndKeepsTheOld) {
    test::TempFolder folder;
    TMonthlyLog log(folder.Path());
    const TDateTime lastOfJune = TDateTime::Encode(2024, 6, 30, 23, 59, 59);
    log.Append("junho", lastOfJune);
    log.Append("julho", lastOfJune.AddSeconds(1));
    EXPECT_EQ(zori::ReadFileBytes(log.FileFor(lastOfJune)), "30/06/2024 23:59:59 - junho\r\n");
    // The name is spelled out rather than taken from FileFor, so the switch to July is checked
    // independently.
    EXPECT_EQ(zori::ReadFileBytes(folder.Path() / "Quiravel_072024.LOG"), "01/07/2024 00:00:00 - julho\r\n");
}

TEST(TMonthlyLog, EarlierBytesOfTheFileStayExactlyAsTheyWere) {
    test::TempFolder folder;
    TMonthlyLog log(folder.Path());
    const TDateTime when = TDateTime::Encode(2024, 7, 5, 8, 0, 0);
    // Whatever the file held before (odd line ends, a NUL from a crash) is never rewritten.
    const std::string earlier("linha antiga\n\0lixo", 18);
    // The explicit length 18 carries the text past the NUL (12 letters, LF, NUL, 4 letters). The
    // temporary stream closes at the end of this statement, before Append opens the file.
    std::ofstream(log.FileFor(when), std::ios::binary) << earlier;
    log.Append("nova", when);
    EXPECT_EQ(zori::ReadFileBytes(log.FileFor(when)), earlier + "05/07/2024 08:00:00 - nova\r\n");
}

TEST(TMonthlyLog, AFolderThatCannotBeWrittenRaises) {
    TMonthlyLog log("/nonexistent/folder");
    EXPECT_THROW(log.Append("x", TDateTime::Encode(2024, 7, 5)), std::runtime_error);
}

// The README's command for reading this month's log on Linux, as written.
TEST(TMonthlyLog, TheReadmesCommandShowsThisMonthsLogInUtf8) {
    test::TempFolder folder;
    TMonthlyLog log(folder.Path());
    const TDateTime agora = TDateTime::Now();
    log.Append("Conexão recusada: não há permissão", agora);

    const test::TResultadoPrograma leitura =
        test::ExecutarBloco(test::ComValores(test::BlocoDoReadme("# this month's log, in the terminal's UTF-8"),
                                             {{"PASTA", folder.Path().string()}}),
                            folder.Path().string());

    ASSERT_EQ(leitura.codigo, 0) << leitura.erros;
    // The expected line ends in a bare LF, so the CR stored in the file must be gone by now.
    EXPECT_EQ(leitura.saida, agora.Format("DD/MM/YYYY HH:nn:ss") + " - Conexão recusada: não há permissão\n");
}

}  // namespace
}  // namespace quiravel
