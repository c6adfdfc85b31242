// The double's front, as a client sees it: TLS with a required client certificate, SOAP 1.2
// read strictly, the route from the address checked against the body's namespace and the
// SOAP action; the status service; the services table the fixture writes.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/pedidos/Autoridade.h"
#include "tests/authority/server/xml/Xml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace zori::test {
namespace {

using autoridade::Descricao;
using autoridade::TDescricaoServico;

// Sends requests to the double through `cliente_` and judges three things: the HTTP status, the
// reply's XML, and the journal that `Pedidos()` returns. `EnvioStatus` builds a status request the
// double accepts; tests of the refusals then change its certificate, headers, path or envelope, so
// a different answer comes from that change. Tests that count journal entries or index them need a
// journal holding just their own requests. The one `TEST` without the fixture runs no double: it
// puts the addresses of the shipped table straight through `ServicoDoCaminho`.
class Frente : public ComAutoridade {
protected:
    // Takes the body exactly as given, so a broken envelope reaches the double unrepaired. Content
    // type and SOAP action are left at the defaults of `TEnvioSoap`, and the certificate and key
    // are a pair the double accepts.
    TEnvioSoap EnvioStatus(std::string corpo) const {
        TEnvioSoap envio;
        envio.caminho = std::string(Descricao(TServico::Status).caminho);
        envio.corpo = std::move(corpo);
        envio.certificadoPem = autoridade_->Certificado().certPem;
        envio.chavePem = autoridade_->Certificado().chavePem;
        return envio;
    }
    // The sound request: a valid message in the status service's own namespace. Tests that alter
    // headers, path or certificate start from here.
    TEnvioSoap EnvioStatus() const {
        return EnvioStatus(Envelope(Descricao(TServico::Status).namespaceWsdl, ConsStatServ()));
    }
    // A SOAP 1.2 fault keeps its code in the `Value` element, prefix included, as in
    // "soap:Sender".
    std::string CodigoDaFalha(const TRespostaSoap& r) const { return Campo(r.corpo, "Value"); }
};

TEST_F(Frente, StatusAnswersInOperationWithAReplyLikeTheRealOne) {
    const TRespostaSoap r = cliente_.Enviar(TServico::Status, ConsStatServ());
    ASSERT_EQ(r.erro, CURLE_OK);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/soap+xml; charset=utf-8");
    // The result element in the service's namespace holds the message in the layout's.
    EXPECT_NE(r.corpo.find("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                           "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
              std::string::npos)
        << r.corpo;
    // The message is taken out of its SOAP wrapping because the schema describes `retConsStatServ`
    // alone. An empty optional stops the test before it is dereferenced.
    const std::optional<std::string> ret = ResultadoDaResposta(r.corpo);
    ASSERT_TRUE(ret);
    // `ErroDeSchema` returns the complaint as text, so the empty string means the message is
    // valid.
    EXPECT_EQ(ErroDeSchema(*ret, "retConsStatServ_v4.00.xsd"), "");
    EXPECT_EQ(Campo(*ret, "cStat"), "107");
    EXPECT_EQ(Campo(*ret, "xMotivo"), "Serviço em Operação");
    EXPECT_EQ(Campo(*ret, "cUF"), "35");
    EXPECT_EQ(Campo(*ret, "tMed"), "0");
    // `regex_match` must cover the whole value, so fractions of a second or another offset would
    // fail. -03:00 is São Paulo's time, in line with the `cUF` of 35 above.
    EXPECT_TRUE(std::regex_match(Campo(*ret, "dhRecbto"), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00)")));
}

TEST_F(Frente, StatusRefusesAnotherEnvironmentAndAnInvalidMessage) {
    struct TCaso {
        std::string mensagem;
        std::string cStat;
    };
    // The first row asks for environment 1 where the double answers for 2. The second keeps the
    // right environment and state but leaves out `xServ`, so it fails the schema and gets 215.
    const TCaso casos[] = {
        {ConsStatServ(1), "252"},
        {std::string("<consStatServ xmlns=\"") + kNsNFe +
             "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF></consStatServ>",
         "215"},
    };
    for (const TCaso& c : casos) {
        const TRespostaSoap r = cliente_.Enviar(TServico::Status, c.mensagem);
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo);
        ASSERT_TRUE(ret) << r.corpo;
        EXPECT_EQ(Campo(*ret, "cStat"), c.cStat) << *ret;
        // A refusal travels in the same reply type as a success, with HTTP and SOAP in order, and
        // must satisfy the same schema.
        EXPECT_EQ(ErroDeSchema(*ret, "retConsStatServ_v4.00.xsd"), "");
    }
}

TEST_F(Frente, StatusStoppedForAWhileOrForGoodWhenTheTestSaysSo) {
    // Injected faults queue up and each is spent on one request, in the order given: the first
    // status call gets 108, the second 109, and the third is back to 107. Swapping the two
    // injections would swap `curto` and `longo`.
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::CStat, .cStat = 108});
    // A reason given here replaces the code's standard text. The ampersand is there to exercise
    // the escaping in the reply.
    autoridade_->Injetar(
        {.servico = TServico::Status, .tipo = TTipoFalha::CStat, .cStat = 109, .xMotivo = "Parado & sem data"});
    const std::optional<std::string> curto =
        ResultadoDaResposta(cliente_.Enviar(TServico::Status, ConsStatServ()).corpo);
    const std::optional<std::string> longo =
        ResultadoDaResposta(cliente_.Enviar(TServico::Status, ConsStatServ()).corpo);
    ASSERT_TRUE(curto && longo);
    EXPECT_EQ(Campo(*curto, "cStat"), "108");
    EXPECT_EQ(Campo(*curto, "xMotivo"), "Serviço Paralisado Momentaneamente (curto prazo)");
    EXPECT_FALSE(Campo(*curto, "dhRetorno").empty());
    EXPECT_EQ(Campo(*longo, "cStat"), "109");
    EXPECT_EQ(Campo(*longo, "xMotivo"), "Parado & sem data");
    // `Campo` gives the text with its entities resolved, so the raw reply is searched as well to
    // see that the ampersand was escaped on the wire.
    EXPECT_NE(longo->find("Parado &amp; sem data"), std::string::npos);
    EXPECT_EQ(Campo(*ResultadoDaResposta(cliente_.Enviar(TServico::Status, ConsStatServ()).corpo), "cStat"), "107");
}

TEST_F(Frente, HandshakeEndsWithoutAClientCertificateOrWithOneOfAnotherAuthority) {
    // Certificate and key are both cleared, so the client has nothing to present when the server
    // asks.
    TEnvioSoap semCertificado = EnvioStatus();
    semCertificado.certificadoPem.clear();
    semCertificado.chavePem.clear();
    const TAutoridadeTeste outra({{"C", "BR"}, {"CN", "AC ESTRANHA"}}, "0BAD");
    TOpcoesCertificado o = OpcoesEmpresa();
    // Issued from the company's options, so the holder's data is ordinary and what the double must
    // object to is the issuer.
    const TCertificadoTeste estranho = outra.Emitir(o);
    TEnvioSoap deOutra = EnvioStatus();
    deOutra.certificadoPem = estranho.certPem;
    deOutra.chavePem = estranho.chavePem;
    for (const TEnvioSoap& envio : {semCertificado, deOutra}) {
        const TRespostaSoap r = cliente_.Enviar(envio);
        EXPECT_NE(r.erro, CURLE_OK);
        // Status 0 means that no HTTP response arrived: the connection ended in TLS, not with an
        // error page.
        EXPECT_EQ(r.status, 0);
    }
    // The journal records HTTP requests, so a client turned away in the handshake leaves no entry.
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

TEST_F(Frente, SoapActionMayBeAbsentButWhenPresentMustNameTheService) {
    const std::string status(Descricao(TServico::Status).namespaceWsdl);
    struct TCaso {
        const char* nome;
        std::string contentType, soapAction;
        long http;
    };
    // An action is the service's namespace, a slash and the operation. The namespace alone is
    // therefore refused, as is another service's action, both with a fault. The wrong media type
    // is answered at the HTTP level with 415.
    const TCaso casos[] = {
        {"sem ação", "application/soap+xml; charset=utf-8", "", 200},
        {"SOAPAction", "application/soap+xml; charset=utf-8", status + "/nfeStatusServicoNF", 200},
        {"action no Content-Type", "application/soap+xml; charset=utf-8; action=\"" + status + "/nfeStatusServicoNF\"",
         "", 200},
        {"ação de outro serviço", "application/soap+xml; charset=utf-8",
         std::string(Descricao(TServico::Consulta).namespaceWsdl) + "/nfeConsultaNF", 500},
        {"ação sem operação", "application/soap+xml; charset=utf-8", status, 500},
        {"SOAP 1.1 (text/xml)", "text/xml; charset=utf-8", "", 415},
    };
    for (const TCaso& c : casos) {
        TEnvioSoap envio = EnvioStatus();
        envio.contentType = c.contentType;
        envio.soapAction = c.soapAction;
        const TRespostaSoap r = cliente_.Enviar(envio);
        EXPECT_EQ(r.status, c.http) << c.nome << "\n" << r.corpo;
        // The fault code is read for the 500 answers alone; the 200 rows hold a result and the 415
        // row is judged by its status.
        if (c.http == 500) {
            EXPECT_EQ(CodigoDaFalha(r), "soap:Sender") << c.nome;
        }
    }
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    // Refused requests are journaled too, the 415 included, so entry i belongs to row i of the
    // table. The indices below depend on that.
    ASSERT_EQ(pedidos.size(), std::size(casos));
    // The journal writes "-" when the client sent no action. An action given as a Content-Type
    // parameter is recorded just like one from the header, as row 2 shows.
    EXPECT_EQ(pedidos[0].soapAction, "-");
    EXPECT_EQ(pedidos[1].soapAction, status + "/nfeStatusServicoNF");
    EXPECT_EQ(pedidos[2].soapAction, status + "/nfeStatusServicoNF");
}

TEST_F(Frente, AnEnvelopeThatIsNotStrictSoap12GetsASoapFault) {
    const std::string ns(Descricao(TServico::Status).namespaceWsdl);
    struct TCaso {
        const char* nome;
        std::string corpo;
        std::string codigo;
    };
    // Complete and well-formed, but in the SOAP 1.1 envelope namespace, which must give
    // VersionMismatch and not the general Sender code.
    const std::string soap11 =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><nfeDadosMsg xmlns=\"" + ns + "\">" +
        ConsStatServ() + "</nfeDadosMsg></s:Body></s:Envelope>";
    // A DOCTYPE has to stand before the root element and an XML declaration may only open the
    // document, so the declaration's 38 characters are cut off first. This counts on `Envelope`
    // beginning with exactly that declaration. The entity is never referenced: declaring the DTD
    // is enough to be refused.
    const std::string doctype =
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
        Envelope(ns, ConsStatServ()).substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
    std::string doisElementos = Envelope(ns, ConsStatServ());
    // Placed just before the closing tag, the extra element becomes a second child of Body while
    // the XML stays well-formed. The search depends on `Envelope` using the prefix `soap12`.
    doisElementos.insert(doisElementos.find("</soap12:Body>"), "<extra/>");
    // Cutting at 200 characters leaves elements open. The rows after the DTD are well-formed SOAP
    // 1.2 and break one rule of the service each: the namespace, the element's name, a single
    // child in Body, and a message sent as markup rather than as escaped text.
    const TCaso casos[] = {
        {"mal formado", Envelope(ns, ConsStatServ()).substr(0, 200), "soap:Sender"},
        {"SOAP 1.1", soap11, "soap:VersionMismatch"},
        {"DTD", doctype, "soap:Sender"},
        {"namespace de outro serviço", Envelope(Descricao(TServico::Consulta).namespaceWsdl, ConsStatServ()),
         "soap:Sender"},
        {"elemento desconhecido", Envelope(ns, ConsStatServ(), "nfeDadosMsgZip"), "soap:Sender"},
        {"dois elementos no Body", doisElementos, "soap:Sender"},
        {"mensagem escapada", Envelope(ns, "&lt;consStatServ/&gt;"), "soap:Sender"},
    };
    for (const TCaso& c : casos) {
        const TRespostaSoap r = cliente_.Enviar(EnvioStatus(c.corpo));
        EXPECT_EQ(r.status, 500) << c.nome;
        EXPECT_EQ(CodigoDaFalha(r), c.codigo) << c.nome << "\n" << r.corpo;
        EXPECT_FALSE(Campo(r.corpo, "Text").empty()) << c.nome;
    }
}

// A fault's reason repeats what the request held (the parser's complaint names the tags, the
// action is the client's header): however long or broken that is, the reply is well-formed
// XML whose reason is whole UTF-8 characters.
TEST_F(Frente, AFaultsReasonIsWellFormedWhateverTheRequestHeld) {
    const std::string ns(Descricao(TServico::Status).namespaceWsdl);
    // Names of an odd number of bytes, most of them in two-byte characters: the parser's
    // complaint quoting both runs past the length at which it cuts its own messages.
    std::string nome = "n";
    // One byte plus 20000 characters of two bytes makes 40001 bytes. After the leading "n" each
    // character starts at an odd offset, so a cut at an even one splits a character.
    for (int i = 0; i < 20000; ++i) nome += "\xC3\xA7";
    struct TCaso {
        const char* nome;
        std::string corpo, soapAction;
    };
    // The closing name has an extra "b", so the tags do not match and the parser quotes them. In
    // the second row 0xC3 opens a two-byte character that never ends; in the third, 0x01 is a
    // character XML 1.0 does not allow even when escaped.
    const TCaso casos[] = {
        {"marcas longas que não fecham", Envelope(ns, "<" + nome + "></" + nome + "b>"), ""},
        {"ação com um caractere cortado", Envelope(ns, ConsStatServ()), ns + "/nfeStatusServicoNF\xC3"},
        {"ação com um caractere de controle", Envelope(ns, ConsStatServ()), ns + "/nfe\x01Status"},
    };
    for (const TCaso& c : casos) {
        TEnvioSoap envio = EnvioStatus(c.corpo);
        envio.soapAction = c.soapAction;
        const TRespostaSoap r = cliente_.Enviar(envio);
        EXPECT_EQ(r.status, 500) << c.nome;
        std::string erro;
        // Parsing the reply is the real check: a split character or a raw control character copied
        // into the reason would make `LerXml` fail, and `erro` then says where.
        EXPECT_TRUE(autoridade::LerXml(r.corpo, &erro)) << c.nome << ": " << erro;
        EXPECT_EQ(CodigoDaFalha(r), "soap:Sender") << c.nome;
        EXPECT_FALSE(Campo(r.corpo, "Text").empty()) << c.nome;
    }
}

// The double keeps a connection between requests, as real servers do, and its journal tells
// which connection each request came on and how long the double took to answer it.
TEST_F(Frente, AKeptConnectionCarriesSeveralRequestsAndTheJournalTellsWhich) {
    // A client of its own, so the connection it holds open is separate from anything `cliente_`
    // does.
    TClienteSoap mantido(*autoridade_);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mantido.EnviarNaConexaoMantida(EnvioStatus()).status, 200);
    // `Enviar` does not reuse the kept connection, so this fourth request must carry another
    // connection number.
    EXPECT_EQ(cliente_.Enviar(EnvioStatus()).status, 200);
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_NE(pedidos[0].conexao, 0u);
    EXPECT_EQ(pedidos[1].conexao, pedidos[0].conexao);
    EXPECT_EQ(pedidos[2].conexao, pedidos[0].conexao);
    EXPECT_NE(pedidos[3].conexao, pedidos[0].conexao);
    for (const TPedidoRecebido& p : pedidos) EXPECT_GT(p.microssegundosServidor, 0) << p.numero;
}

TEST_F(Frente, UnknownAddressesAndOtherMethodsAreRefused) {
    TEnvioSoap envio = EnvioStatus();
    envio.caminho = "/ws/NFeServicoInexistente4.asmx";
    EXPECT_EQ(cliente_.Enviar(envio).status, 404);
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    // A request to an unknown address is still journaled, with "?" in place of the service's name
    // and the status it was answered with.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].servico, "?");
    EXPECT_EQ(pedidos[0].status, 404);
}

// Every address the shipped table gives a service the double plays reaches that service.
TEST(RotasDaAutoridade, EveryAddressOfTheShippedTableReachesItsService) {
    const std::string tabela =
        LerArquivo(std::filesystem::path(QUIRAVEL_TEST_SOURCE_DIR) / "resources" / "ZORiNFeServicos.ini");
    std::istringstream linhas(tabela);
    int conferidas = 0;
    for (std::string linha; std::getline(linhas, linha);) {
        for (const TDescricaoServico& d : autoridade::kServicos) {
            // The key is cut just after its underscore, so "NfeStatusServico_4.00" becomes
            // "NfeStatusServico_" and matches the line of whichever version. Each key in
            // `kServicos` needs an underscore: without one, `find` gives npos, adding 1 wraps to
            // 0, and the empty prefix would match every line.
            const std::string chave = std::string(d.chaveTabela.substr(0, d.chaveTabela.find('_') + 1));
            if (!linha.starts_with(chave)) continue;
            const std::string url = linha.substr(linha.find('=') + 1);
            const std::string caminho = url.substr(url.find('/', url.find("://") + 3));
            EXPECT_EQ(autoridade::ServicoDoCaminho(caminho.substr(0, caminho.find('?'))), d.servico) << linha;
            ++conferidas;
        }
    }
    // Without a minimum the test would pass when no line matched, for instance after a change in
    // the keys' format.
    EXPECT_GT(conferidas, 300);
}

TEST_F(Frente, TheServicesTablePointsEveryServiceOfTheStateAtTheDouble) {
    quiravel::test::TempFolder pasta;
    autoridade_->EscreverTabelaServicos(pasta.Path() / "ZORiNFeServicos.ini");
    // The second argument asks for the WSDL and SOAP action names too; the two files are compared
    // at the end.
    autoridade_->EscreverTabelaServicos(pasta.Path() / "comNomes.ini", true);
    const std::string tabela = LerArquivo(pasta.Path() / "ZORiNFeServicos.ini");
    const std::string comNomes = LerArquivo(pasta.Path() / "comNomes.ini");
    const std::string origem = "https://127.0.0.1:" + std::to_string(autoridade_->Porta());

    // No web-service address is left outside the double; the QR-code pages keep theirs.
    EXPECT_EQ(std::regex_search(tabela, std::regex(R"(\n[A-Za-z]+_[0-9.]+=https://(?!127\.0\.0\.1:))")), false);
    // The hyphen in this key keeps it out of the pattern above, which takes letters alone before
    // the underscore.
    EXPECT_NE(tabela.find("URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"), std::string::npos);
    for (const char* secao : {"[NFCe_SP_H]", "[NFe_SP_H]"}) {
        const std::size_t inicio = tabela.find(secao);
        ASSERT_NE(inicio, std::string::npos) << secao;
        // A section runs from its header to the next line that opens with a bracket. For the last
        // section `find` returns npos, and `substr` then stops at the end of the text.
        const std::string corpo = tabela.substr(inicio, tabela.find("\n[", inicio + 1) - inicio);
        for (const TDescricaoServico& d : autoridade::kServicos)
            EXPECT_NE(corpo.find(std::string(d.chaveTabela) + "=" + origem + std::string(d.caminho)), std::string::npos)
                << secao << " " << d.nome;
    }
    EXPECT_EQ(tabela.find("WSDL="), std::string::npos);
    EXPECT_NE(comNomes.find("WSDL=AutoridadeLocal_WSDL"), std::string::npos);
    EXPECT_NE(comNomes.find("NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/"
                            "nfeStatusServicoNF"),
              std::string::npos);
}

}  // namespace
}  // namespace zori::test
