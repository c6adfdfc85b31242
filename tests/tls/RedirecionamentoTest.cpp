// The lookup client's redirections from a local HTTPS server: one that sends the request
// on to plain http is refused, one that stays on https is followed.
#include <gtest/gtest.h>

#include <string>

#include "platform/http/ZORiHTTP.h"
#include "tests/security/LocalHttpsServer.h"

namespace zori {
namespace {

using test::THttpsLocal;
using test::TOpcoesServidor;

class Redirecionamento : public ::testing::Test {
protected:
    Redirecionamento() {
        for (THttpsLocal* servidor : {&seguro_, &plano_})
            servidor->Get("/destino", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("chegou", "text/plain");
            });
        plano_.Iniciar();
        // The secure server's own address is known only once it listens, so its routes
        // read it when they run.
        seguro_.Get("/para-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(plano_.Url("/destino"), 302);
        });
        seguro_.Get("/para-https", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(seguro_.Url("/destino"), 301);
        });
        seguro_.Get("/relativo",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("destino", 307); });
        seguro_.Iniciar();
    }

    test::ConfiancaDeTeste confianca_;
    THttpsLocal seguro_{TOpcoesServidor{.exigirCertificadoCliente = false}};
    THttpsLocal plano_{TOpcoesServidor{.tls = false}};
};

TEST_F(Redirecionamento, ARedirectionThatLeavesHttpsIsRefusedBeforeTheRequestGoesOn) {
    http::TZORiHTTP cliente;
    try {
        cliente.HTTPGet(seguro_.Url("/para-http"));
        FAIL() << "seguiu para http";
    } catch (const http::EZORiHTTPException& e) {
        EXPECT_EQ(std::string(e.what()), "Redirecionamento recusado de " + seguro_.Url("/para-http") + " para " +
                                             plano_.Url("/destino") + ": o destino não usa HTTPS");
        EXPECT_EQ(e.ResultCode(), 302);
    }
    EXPECT_TRUE(plano_.Pedidos().empty());
}

TEST_F(Redirecionamento, RedirectionsThatStayOnHttpsAreFollowed) {
    for (const char* caminho : {"/para-https", "/relativo"}) {
        http::TZORiHTTP cliente;
        cliente.HTTPGet(seguro_.Url(caminho));
        EXPECT_EQ(cliente.RespHTTP(), "chegou") << caminho;
        EXPECT_EQ(cliente.HTTPResultCode(), 200) << caminho;
    }
    EXPECT_TRUE(plano_.Pedidos().empty());
}

}  // namespace
}  // namespace zori
