// Which requests the transport may send again on a fresh connection when a kept one died
// after the request went out: only those that change nothing at the server.
#include "platform/http/RepeatableRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zori::http {
namespace {

constexpr const char* kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

TEST(PedidoRepetivel, OnlyReadingMethodsAndTheServicesThatOnlyAnswer) {
    struct TCaso {
        const char* metodo;
        std::vector<std::string> cabecalhos;
        bool repetivel;
    };
    const std::string w = kWsdl;
    // clang-format off
    const TCaso casos[] = {
        {"GET", {}, true},
        {"head", {}, true},
        {"POST", {}, false},
        {"POST", {"SOAPAction: \"" + w + "NFeStatusServico4/nfeStatusServicoNF\""}, true},
        {"POST", {"soapaction: " + w + "NFeConsultaProtocolo4/nfeConsultaNF"}, true},
        {"POST", {"SOAPAction: \"" + w + "NfeConsulta2\""}, true},
        {"POST", {"SOAPAction: \"" + w + "NFeRetAutorizacao4/nfeRetAutorizacaoLote\""}, true},
        {"POST", {"SOAPAction: \"" + w + "NfeRetRecepcao2/nfeRetRecepcao2\""}, true},
        {"POST", {"SOAPAction: \"" + w + "CadConsultaCadastro4/consultaCadastro\""}, true},
        // SOAP 1.2: the action as a parameter of the content type.
        {"POST", {"Content-Type: application/soap+xml; charset=utf-8; action=\"" + w + "NFeStatusServico4/nfeStatusServicoNF\""}, true},
        // What changes something, or what the table cannot name, goes once.
        {"POST", {"SOAPAction: \"" + w + "NFeAutorizacao4/nfeAutorizacaoLote\""}, false},
        {"POST", {"SOAPAction: \"" + w + "NFeRecepcaoEvento4/nfeRecepcaoEvento\""}, false},
        {"POST", {"SOAPAction: \"" + w + "NFeInutilizacao4/nfeInutilizacaoNF\""}, false},
        {"POST", {"SOAPAction: \"" + w + "CscNFCe/admCscNFCe\""}, false},
        {"POST", {"SOAPAction: \"" + w + "NFeDistribuicaoDFe/nfeDistDFeInteresse\""}, false},
        {"POST", {"SOAPAction: \"nfeStatusServicoNF\""}, false},
        {"POST", {"Content-Type: application/soap+xml; charset=utf-8"}, false},
        // A service name that merely contains one of the table's is not it.
        {"POST", {"SOAPAction: \"" + w + "NFeStatusServicoEAutorizacao4/x\""}, false},
    };
    // clang-format on
    for (const TCaso& c : casos) {
        EXPECT_EQ(PedidoRepetivel(c.metodo, c.cabecalhos), c.repetivel)
            << c.metodo << " " << (c.cabecalhos.empty() ? std::string() : c.cabecalhos.front());
    }
}

}  // namespace
}  // namespace zori::http
