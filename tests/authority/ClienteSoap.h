#pragma once
// A bare SOAP 1.2 client for the double's tests, over libcurl: it presents a client
// certificate, trusts only the test authority, and hands back what came over the wire.
// Envelopes and messages are built by hand here, as a client of the real services would.
#include "tests/authority/server/pedidos/Servicos.h"
#include "tests/support/AutoridadeLocal.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zori::test {

struct TRespostaSoap {
    // libcurl's result: CURLE_OK when an HTTP answer came back whole.
    CURLcode erro = CURLE_OK;
    long status = 0;
    std::string corpo;
    std::string contentType;
};

struct TEnvioSoap {
    std::string caminho;
    std::string corpo;
    std::string contentType = "application/soap+xml; charset=utf-8";
    // Sent as a SOAPAction header when not empty.
    std::string soapAction;
    // The client certificate and key (PEM); empty: none is presented.
    std::string certificadoPem;
    std::string chavePem;
    long timeoutMs = 20000;
};

class TClienteSoap {
public:
    explicit TClienteSoap(const TAutoridadeLocal& autoridade) : autoridade_(autoridade) {}

    // Posts to the double with the company's certificate, unless the request says otherwise,
    // on a connection of its own.
    TRespostaSoap Enviar(TEnvioSoap envio) const;
    // The same on the connection this client keeps between such requests (libcurl opens a
    // new one when the double has closed it).
    TRespostaSoap EnviarNaConexaoMantida(TEnvioSoap envio);
    // The message in an envelope without header, to the service's address and namespace.
    TRespostaSoap Enviar(autoridade::TServico servico, std::string_view mensagem) const;

private:
    struct TLiberaCurl {
        void operator()(CURL* c) const { curl_easy_cleanup(c); }
    };
    TRespostaSoap Executar(CURL* curl, const TEnvioSoap& envio) const;

    const TAutoridadeLocal& autoridade_;
    std::unique_ptr<CURL, TLiberaCurl> mantida_;
};

// "<soap12:Envelope ...><soap12:Body><elemento xmlns="namespace">conteudo</elemento>..."
std::string Envelope(std::string_view namespaceServico, std::string_view conteudo,
                     std::string_view elemento = "nfeDadosMsg", std::string_view cabecalho = {});

// The message of the reply: the content of its result element, parsed; nullopt when the
// reply holds no such element. Element names are compared by local name.
std::optional<std::string> ResultadoDaResposta(const std::string& resposta, std::string_view elemento = "nfeResultMsg");
// The text of the first element of that local name in the XML text; empty when none.
std::string Campo(const std::string& xml, std::string_view nome);
// Every element of that local name, as text with its tags.
std::vector<std::string> Elementos(const std::string& xml, std::string_view nome);
// The bytes of a file; empty when it cannot be read.
std::string LerArquivo(const std::filesystem::path& caminho);
// Empty when the XML text is valid against the official schema file; else the complaint.
std::string ErroDeSchema(const std::string& xml, std::string_view schema);

// One double for the tests of a suite, its state forgotten before each test.
class ComAutoridade : public ::testing::Test {
protected:
    static void SetUpTestSuite() { autoridade_ = std::make_unique<TAutoridadeLocal>(); }
    static void TearDownTestSuite() { autoridade_.reset(); }
    void SetUp() override { autoridade_->Zerar(); }

    // The result message of a request to the service, checked against the reply's schema.
    std::string Resultado(autoridade::TServico servico, const std::string& mensagem, std::string_view schema) {
        const TRespostaSoap r = cliente_.Enviar(servico, mensagem);
        EXPECT_EQ(r.status, 200) << r.corpo;
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, autoridade::Descricao(servico).resultado);
        EXPECT_TRUE(ret) << r.corpo;
        if (!ret) return {};
        EXPECT_EQ(ErroDeSchema(*ret, schema), "") << *ret;
        return *ret;
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    TClienteSoap cliente_{*autoridade_};
};

}  // namespace zori::test
