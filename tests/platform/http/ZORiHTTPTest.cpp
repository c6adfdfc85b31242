/*
 * Drives TZORiHTTP against a local server whose routes each provoke one behaviour: plain replies,
 * differing charsets, redirections and a failing status. The fixture registers the routes before
 * each test, and the /dados route also records the request headers it receives. Tests can
 * therefore check what was sent as well as what the client reports about the reply.
 */
#include "platform/http/ZORiHTTP.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "tests/support/ServidorHttpLocal.h"

namespace zori::http {
namespace {

using quiravel::test::ServidorHttpLocal;

class ZORiHTTPTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = local_.Servidor();
        s.Get("/dados", [this](const httplib::Request& req, httplib::Response& res) {
            Registrar(req);
            res.set_content("ok", "text/plain; charset=ISO-8859-1");
        });
        s.Get("/json",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
        // The charset value is quoted and in capitals, so detecting it cannot depend on the bare
        // lower-case spelling.
        s.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("x", "text/plain; charset=\"UTF-8\"");
        });
        s.Get("/mudou", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/pasta/relativo"); });
        // The Location here has no leading slash, so it must be resolved against the folder of the
        // current address: /pasta/relativo leads to /pasta/final. Resolved against the root it
        // would give /final, which has no route.
        s.Get("/pasta/relativo", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "final");
        });
        s.Get("/pasta/final",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("chegou", "text/plain"); });
        s.Get("/ciclo", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ciclo"); });
        s.Get("/falha", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("fora do ar", "text/plain");
        });
    }

    // Handlers run on the server's threads, hence the lock. The /dados route calls this before
    // filling in its reply, so the headers are already recorded when HTTPGet returns.
    void Registrar(const httplib::Request& req) {
        std::lock_guard guard(trava_);
        cabecalhos_.push_back(req.headers);
    }

    ServidorHttpLocal local_;
    std::mutex trava_;
    std::vector<httplib::Headers> cabecalhos_;
    TZORiHTTP http_;
};

TEST_F(ZORiHTTPTest, RequestLinesGoOutOnEveryCallAndNeverTheRepliesOwn) {
    http_.CabecalhosRequisicao.push_back("Accept-Encoding: deflate, gzip");
    http_.HTTPGet(local_.Base() + "/dados");
    http_.HTTPGet(local_.Base() + "/dados");
    // LimparHTTP drops the caller's request lines, so the third request goes out without the
    // Accept-Encoding given above.
    http_.LimparHTTP();
    http_.HTTPGet(local_.Base() + "/dados");

    ASSERT_EQ(cabecalhos_.size(), 3u);
    EXPECT_EQ(cabecalhos_[1].find("Accept-Encoding")->second, "deflate, gzip");
    // The first reply's Content-Type and status line did not travel with the second request.
    EXPECT_EQ(cabecalhos_[1].count("Content-Type"), 0u);
    EXPECT_EQ(cabecalhos_[2].count("Accept-Encoding"), 0u);
    EXPECT_EQ(http_.RespHTTP(), "ok");
    EXPECT_EQ(http_.HTTPResultCode(), 200);
    EXPECT_EQ(http_.RespHeader("content-type"), "text/plain; charset=ISO-8859-1");
}

TEST_F(ZORiHTTPTest, TellsAUtf8Reply) {
    http_.HTTPGet(local_.Base() + "/dados");
    EXPECT_FALSE(http_.RespIsUTF8());
    // JSON without a charset counts as UTF-8.
    http_.HTTPGet(local_.Base() + "/json");
    EXPECT_TRUE(http_.RespIsUTF8());
    http_.HTTPGet(local_.Base() + "/utf8");
    EXPECT_TRUE(http_.RespIsUTF8());
}

TEST_F(ZORiHTTPTest, FollowsRedirectionsAbsoluteAndRelative) {
    http_.HTTPGet(local_.Base() + "/mudou");
    EXPECT_EQ(http_.RespHTTP(), "chegou");
}

TEST_F(ZORiHTTPTest, FailuresRaiseWithTheStatusOrTheTransportError) {
    try {
        http_.HTTPGet(local_.Base() + "/falha");
        // Reached only if HTTPGet returns normally, so a missing exception fails the test instead
        // of skipping the checks in the handler.
        FAIL() << "a 503 reply raises";
    } catch (const EZORiHTTPException& e) {
        EXPECT_EQ(e.ResultCode(), 503);
        EXPECT_NE(std::string(e.what()).find("503"), std::string::npos);
    }
    // An endless chain of redirections stops with the last one's status.
    EXPECT_THROW(http_.HTTPGet(local_.Base() + "/ciclo"), EZORiHTTPException);

    // Nothing is expected to listen on port 1, so the connection is refused and no reply arrives.
    // The result code must then be 0, not a status left by the earlier calls on the same object,
    // and the cause is found in the text as 12029.
    try {
        http_.HTTPGet("http://127.0.0.1:1/nada");
        FAIL() << "a refused connection raises";
    } catch (const EZORiHTTPException& e) {
        EXPECT_EQ(e.ResultCode(), 0);
        EXPECT_NE(std::string(e.what()).find("12029"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zori::http
