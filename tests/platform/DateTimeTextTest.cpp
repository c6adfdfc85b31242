#include <gtest/gtest.h>

#include "platform/DateTimeText.h"

namespace zori {
namespace {

TEST(DateTimeText, ReadsTheFormsRepliesCarryAsTheWallClockWritten) {
    struct Caso {
        std::string_view texto;
        TOrdemData ordem;
        TDateTime esperado;
    };
    const TDateTime dezDez = TDateTime::Encode(2026, 12, 12, 10, 15, 0);
    const Caso casos[] = {
        {"2026-12-12T10:15:00-03:00", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12T10:15:00+0530", TOrdemData::AnoMesDia, dezDez},
        {"2026-12-12T10:15:00Z", TOrdemData::AnoMesDia, dezDez},
        {" 2026-12-12 10:15 ", TOrdemData::AnoMesDia, dezDez},
        {"2026/12/12T10:15:00.5-02:00", TOrdemData::AnoMesDia, TDateTime::Encode(2026, 12, 12, 10, 15, 0, 500)},
        {"2026-12-12", TOrdemData::AnoMesDia, TDateTime::Encode(2026, 12, 12)},
        {"12/12/2026 10:15:00", TOrdemData::DiaMesAno, dezDez},
        {"3.1.2024", TOrdemData::DiaMesAno, TDateTime::Encode(2024, 1, 3)},
        {"01/03/2024", TOrdemData::MesDiaAno, TDateTime::Encode(2024, 1, 3)},
    };
    for (const Caso& caso : casos) {
        const auto lido = LerDataHoraTexto(caso.texto, caso.ordem);
        ASSERT_TRUE(lido.has_value()) << caso.texto;
        EXPECT_EQ(*lido, caso.esperado) << caso.texto;
    }
}

TEST(DateTimeText, RefusesTextsThatAreNoDateOrNameNoDay) {
    for (std::string_view texto : {"", "2026", "2026-02-30", "2026-13-01", "2026-12-12T25:00:00", "2026-12-12T10:15:00-3",
                                   "2026-12-12T10:15:00 horas", "12/12/2026", "2026-12-12X10:15"}) {
        EXPECT_FALSE(LerDataHoraTexto(texto).has_value()) << texto;
    }
    EXPECT_TRUE(LerDataHoraTexto("2024-02-29").has_value());
    EXPECT_FALSE(LerDataHoraTexto("2023-02-29").has_value());
}

}  // namespace
}  // namespace zori
