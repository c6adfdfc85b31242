/*
 * Checks the reading of dates and times from text, with the process set to a known time zone.
 * Accepted texts sit in a table with the order of their date parts and the expected local time. A
 * second test lists texts that must give no value, including well-formed ones that name a day the
 * calendar lacks.
 */
#include <gtest/gtest.h>

#include "platform/DateTimeText.h"
#include "tests/support/ProcessoNoFuso.h"

namespace zori {
namespace {

TEST(DateTimeText, ATimeWithAnOffsetIsThatInstantInLocalTimeAndOneWithoutIsTakenAsWritten) {
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    struct Caso {
        std::string_view texto;
        // Decides how an ambiguous date is read: "3.1.2024" with the day first and "01/03/2024"
        // with the month first are both 3 January.
        TOrdemData ordem;
        TDateTime esperado;
    };
    // The rows with an offset reach this value through UTC: 18:45 at +05:30 is 13:15 UTC, which is
    // 10:15 in São Paulo. The +11:00 row also goes back from the 13th to the 12th.
    const TDateTime dezDez = TDateTime::Encode(2026, 12, 12, 10, 15, 0);
    const Caso casos[] = {
        {"2026-12-12T10:15:00-03:00", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12T10:15:00-0300", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12T13:15:00Z", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12T18:45:00+05:30", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-13T00:15:00+11:00", TOrdemData::AnoMesDia, dezDez},
        {"2026/12/12T11:15:00.5-02:00", TOrdemData::AnoMesDia, TDateTime::Encode(2026, 12, 12, 10, 15, 0, 500)},
        // Summer time of 2018: the same offset is an hour later on the local clock.
        {"2018-12-12T10:15:00-03:00", TOrdemData::AnoMesDia, TDateTime::Encode(2018, 12, 12, 11, 15, 0)},
        {" 2026-12-12 10:15 ", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12", TOrdemData::AnoMesDia, TDateTime::Encode(2026, 12, 12)},
        {"12/12/2026 10:15:00", TOrdemData::DiaMesAno, dezDez},
        {"3.1.2024", TOrdemData::DiaMesAno, TDateTime::Encode(2024, 1, 3)},
        {"01/03/2024", TOrdemData::MesDiaAno, TDateTime::Encode(2024, 1, 3)},
    };
    for (const Caso& caso : casos) {
        const auto lido = LerDataHoraTexto(caso.texto, caso.ordem);
        ASSERT_TRUE(lido.has_value()) << caso.texto;
        // Comparing formatted text checks down to the millisecond and shows readable dates when a
        // row fails.
        EXPECT_EQ(lido->Format("YYYY-MM-DD hh:nn:ss.zzz"), caso.esperado.Format("YYYY-MM-DD hh:nn:ss.zzz"))
            << caso.texto;
    }
    // The zone changes while the first guard is still alive; the guards are destroyed in reverse
    // order. Manaus is at UTC-4, so the same instant reads 09:15.
    const quiravel::test::ProcessoNoFuso manaus("America/Manaus");
    EXPECT_EQ(*LerDataHoraTexto("2026-12-12T10:15:00-03:00"), TDateTime::Encode(2026, 12, 12, 9, 15, 0));
}

TEST(DateTimeText, RefusesTextsThatAreNoDateOrNameNoDay) {
    // "12/12/2026" fails only because no order is passed and the default expects the year first;
    // the test above reads such a date with the day first.
    for (std::string_view texto :
         {"", "2026", "2026-02-30", "2026-13-01", "2026-12-12T25:00:00", "2026-12-12T10:15:00-3",
          "2026-12-12T10:15:00 horas", "12/12/2026", "2026-12-12X10:15"}) {
        EXPECT_FALSE(LerDataHoraTexto(texto).has_value()) << texto;
    }
    EXPECT_TRUE(LerDataHoraTexto("2024-02-29").has_value());
    EXPECT_FALSE(LerDataHoraTexto("2023-02-29").has_value());
}

}  // namespace
}  // namespace zori
