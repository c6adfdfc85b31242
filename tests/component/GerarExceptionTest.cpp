/*
 * Checks how an error is offered to a log hook and then raised. The hook sees the text first and
 * may mark it as handled, which stops the exception; otherwise the same text is thrown, without
 * the log's prefix.
 */
#include "component/GerarException.h"

#include "platform/ZORiDFeException.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(GerarException, RaisesWithTheCauseOnASecondLineAndLogsIt) {
    std::string logged;
    const TZORiGravarLog log = [&](const std::string& line, bool&) { logged = line; };
    const std::runtime_error cause("disco cheio");
    try {
        GerarException(log, "Erro ao salvar.", &cause);
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Erro ao salvar.\r\ndisco cheio");
    }
    EXPECT_EQ(logged, "ERRO: Erro ao salvar.\r\ndisco cheio");
}

// The hook must run exactly once.
TEST(GerarException, HandledByTheLogHookReturnsNormally) {
    int calls = 0;
    const TZORiGravarLog log = [&](const std::string&, bool& tratado) {
        ++calls;
        tratado = true;
    };
    EXPECT_NO_THROW(GerarException(log, "Falha"));
    EXPECT_EQ(calls, 1);
}

TEST(GerarException, EmptyMessageWithCauseStillRaisesStartingWithTheLineBreak) {
    // A null hook is allowed, and the line break stays even with nothing before it.
    const std::runtime_error cause("motivo");
    try {
        GerarException(nullptr, "", &cause);
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "\r\nmotivo");
    }
}

TEST(FazerLog, EmptyMessageIsNotOffered) {
    bool called = false;
    const TZORiGravarLog log = [&](const std::string&, bool& tratado) {
        called = true;
        tratado = true;
    };
    // The hook would answer true, so false proves it was skipped.
    EXPECT_FALSE(FazerLog(log, ""));
    EXPECT_FALSE(called);
    EXPECT_TRUE(FazerLog(log, "x"));
}

}  // namespace
}  // namespace zori
