// The authorisation batch against the double: a well-formed, schema-valid, correctly signed
// NFC-e is authorised once, with a protocol and its digest value; every rule it may break
// answers with the authority's code; the double remembers what it authorised, and the
// receipt and protocol queries answer from that.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/xml/Compactacao.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// Sends batches and protocol queries, naming the schema that belongs to each answer. An answer
// carries two levels of code: Campo on the whole text gives the batch's cStat, while
// CStatDoDocumento looks inside protNFe. A processed batch can thus read 104 while its document
// reads 100 or a refusal.
class Autorizacao : public ComAutoridade {
protected:
    std::string Enviar(const std::string& enviNFe) {
        return Resultado(TServico::Autorizacao, enviNFe, "retEnviNFe_v4.00.xsd");
    }
    // The code of the (only) document's protocol.
    static std::string CStatDoDocumento(const std::string& ret) {
        const std::vector<std::string> protocolos = Elementos(ret, "protNFe");
        // Requires exactly one protocol. None or several give a text that equals no code, so the
        // comparison in the test fails with a readable reason.
        return protocolos.size() == 1 ? Campo(protocolos[0], "cStat") : "sem protocolo";
    }
    static std::string MotivoDoDocumento(const std::string& ret) {
        const std::vector<std::string> protocolos = Elementos(ret, "protNFe");
        return protocolos.size() == 1 ? Campo(protocolos[0], "xMotivo") : "sem protocolo";
    }
    std::string Consultar(const std::string& chave) {
        return Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd");
    }
};

TEST_F(Autorizacao, AuthorisesASignedNfceOnceWithProtocolAndDigest) {
    const TOpcoesNfce o = NfceDeAgora(101);
    const std::string nfe = NfceAssinada(o);
    const std::string ret = Enviar(EnviNFe({nfe}));
    EXPECT_EQ(Campo(ret, "cStat"), "104");
    EXPECT_EQ(Campo(ret, "xMotivo"), "Lote processado");
    EXPECT_EQ(CStatDoDocumento(ret), "100");
    EXPECT_EQ(Campo(ret, "chNFe"), ChaveNfceDeTeste(o));
    const std::string protocolo = Campo(ret, "nProt");
    // Fifteen digits in all: 135 and twelve more.
    EXPECT_TRUE(std::regex_match(protocolo, std::regex(R"(135\d{12})"))) << protocolo;
    // The protocol must repeat the digest from the document's own signature, which ties the
    // authorisation to that exact content.
    EXPECT_EQ(Campo(ret, "digVal"), Campo(nfe, "DigestValue"));

    // The same key again is a duplicate naming the protocol; the same number under another
    // key names the key the number went to.
    const std::string deNovo = Enviar(EnviNFe({nfe}));
    EXPECT_EQ(CStatDoDocumento(deNovo), "204");
    EXPECT_NE(MotivoDoDocumento(deNovo).find("[nProt:" + protocolo + "]"), std::string::npos);
    const std::string outraChave = Enviar(EnviNFe({NfceAssinada(NfceDeAgora(101, 87654321))}));
    EXPECT_EQ(CStatDoDocumento(outraChave), "539");
    EXPECT_NE(MotivoDoDocumento(outraChave).find("[chNFe:" + ChaveNfceDeTeste(o) + "]"), std::string::npos);

    // Still a single entry after three sendings: neither the duplicate nor the second key for
    // number 101 was recorded.
    EXPECT_EQ(autoridade_->Situacao(),
              std::vector<std::string>{"nfe " + ChaveNfceDeTeste(o) + " " + protocolo + " 100 autorizada"});
    // When it was authorised, on the double's clock: what its cancellation deadline counts from.
    autoridade_->AvancarRelogio(std::chrono::hours(2));
    const std::vector<std::string> instantes = autoridade_->Instantes();
    ASSERT_EQ(instantes.size(), 2u);
    ASSERT_TRUE(instantes[0].starts_with("agora ")) << instantes[0];
    ASSERT_TRUE(instantes[1].starts_with("nfe " + ChaveNfceDeTeste(o) + " ")) << instantes[1];
    // The first line holds the number after "agora ", which is six characters long; the other
    // holds it after its last space. Both count seconds, so their difference is the age of the
    // authorisation.
    const long long decorridos =
        std::stoll(instantes[0].substr(6)) - std::stoll(instantes[1].substr(instantes[1].rfind(' ') + 1));
    EXPECT_GE(decorridos, 2 * 3600);
    // Two hours are 7200 seconds; the test's own running time adds a little, and up to 7319 is
    // accepted.
    EXPECT_LT(decorridos, 2 * 3600 + 120);
}

// Each rule a document can break, and the code of its protocol.
TEST_F(Autorizacao, EachBrokenRuleAnswersItsCodeAndAuthorisesNothing) {
    TOpcoesCertificado outroCnpj = OpcoesEmpresa();
    // The CNPJ changes in both the common name and the otherName, so the certificate does not
    // contradict itself.
    outroCnpj.commonName = "OUTRA EMPRESA LTDA:11444777000161";
    outroCnpj.otherNames = {{"2.16.76.1.3.3", "11444777000161"}};
    TOpcoesCertificado vencido = OpcoesEmpresa();
    // Both ends of the validity lie in the past, while the holder and the issuer stay right.
    vencido.notBefore = "200101000000Z";
    vencido.notAfter = "210101000000Z";
    // A second root with its own name. It issues a certificate with the company's usual data, so
    // only the issuer differs from an accepted one.
    const TAutoridadeTeste estranha({{"C", "BR"}, {"CN", "AC ESTRANHA"}}, "0BAD");
    // The inner lambda captures the certificate by copy, because the one passed in is a temporary
    // that is gone before the case runs.
    const auto assinadaPor = [](const TCertificadoTeste& c) {
        return [c](const TOpcoesNfce& o) { return AssinarTeste(NfceDeTeste(o), "infNFe", c); };
    };
    // A case can break a rule in two places: ajustar changes the options before the document is
    // built, and documento decides how the text is made and signed. Changes made before signing
    // leave a valid signature, so the refusal comes from the rule under test and not from the
    // signature.
    struct TCaso {
        const char* nome;
        std::function<void(TOpcoesNfce&)> ajustar;
        std::function<std::string(const TOpcoesNfce&)> documento;
        std::string cStat;
    };
    const auto assinada = [](const TOpcoesNfce& o) { return NfceAssinada(o); };
    const TCaso casos[] = {
        {"alterada depois de assinada", [](TOpcoesNfce&) {},
         [](const TOpcoesNfce& o) {
             std::string x = NfceAssinada(o);
             // Done after signing, so the digest no longer matches. The 8 counts bytes, and Á
             // takes two in UTF-8; a count ending inside a letter would break the encoding and
             // test something else.
             x.replace(x.find("FARMÁCIA TESTE"), 8, "DROGARIA");
             return x;
         },
         "297"},
        {"referência a outro elemento", [](TOpcoesNfce&) {},
         [](const TOpcoesNfce& o) {
             std::string x = NfceAssinada(o);
             // The text searched for is nine characters long, so the two replaced are the first
             // digits of the key, and the reference names an Id that the document does not have.
             x.replace(x.find("URI=\"#NFe") + 9, 2, "99");
             return x;
         },
         "298"},
        {"certificado de outro CNPJ", [](TOpcoesNfce&) {}, assinadaPor(Pki().Emitir(outroCnpj)), "213"},
        {"certificado vencido", [](TOpcoesNfce&) {}, assinadaPor(Pki().Emitir(vencido)), "291"},
        {"certificado de outra autoridade", [](TOpcoesNfce&) {}, assinadaPor(estranha.Emitir(OpcoesEmpresa())), "293"},
        {"ambiente de produção", [](TOpcoesNfce& o) { o.Ambiente = 1; }, assinada, "252"},
        {"chave que não confere com os campos", [](TOpcoesNfce&) {},
         [](const TOpcoesNfce& o) {
             std::string x = NfceDeTeste(o);
             // The tag's five characters and the eight digits of the code make 13. The key keeps
             // the old code, and signing comes afterwards, so only key and field disagree.
             x.replace(x.find("<cNF>"), 13, "<cNF>" + std::to_string(o.CodigoNumerico + 1));
             return AssinarTeste(x, "infNFe");
         },
         "502"},
        {"dígito da chave errado nos dois lugares", [](TOpcoesNfce&) {},
         [](const TOpcoesNfce& o) {
             std::string x = NfceDeTeste(o);
             const char certo = ChaveNfceDeTeste(o).back();
             // Picks a different digit that is still a single one: 4 becomes 5, and 9 wraps to 0.
             const char errado = certo == '9' ? '0' : static_cast<char>(certo + 1);
             x.replace(x.find("<cDV>") + 5, 1, 1, errado);
             // The key has 44 digits, so offset 43 is its check digit. Since cDV gets the same
             // wrong digit, the two agree with each other, and only calculating the digit again
             // reveals the error.
             x.replace(x.find(ChaveNfceDeTeste(o)) + 43, 1, 1, errado);
             return AssinarTeste(x, "infNFe");
         },
         "253"},
        {"emitida no futuro", [](TOpcoesNfce& o) { o.Emissao = DataHoraSP(10min); }, assinada, "703"},
        {"NFC-e normal atrasada", [](TOpcoesNfce& o) { o.Emissao = DataHoraSP(-10min); }, assinada, "704"},
        {"NF-e de 31 dias",
         [](TOpcoesNfce& o) {
             // An NFC-e this old would also break the rule on late issue, which the case above
             // breaks with ten minutes; model 55 leaves the 31 days as the reason.
             o.Modelo = 55;
             o.Emissao = DataHoraSP(-std::chrono::hours(24 * 31));
         },
         assinada, "228"},
    };
    int numero = 200;
    for (const TCaso& c : casos) {
        // The number goes up before use, so the cases take 201 to 211. With a number each, no case
        // can be answered as a duplicate of another.
        TOpcoesNfce o = NfceDeAgora(++numero);
        c.ajustar(o);
        const std::string ret = Enviar(EnviNFe({c.documento(o)}));
        // The batch counts as processed even when its document is refused; the refusal is in the
        // protocol, which then has no nProt.
        EXPECT_EQ(Campo(ret, "cStat"), "104") << c.nome;
        EXPECT_EQ(CStatDoDocumento(ret), c.cStat) << c.nome << "\n" << ret;
        EXPECT_TRUE(Campo(ret, "nProt").empty()) << c.nome;
    }
    EXPECT_TRUE(autoridade_->Situacao().empty());
}

TEST_F(Autorizacao, BatchLevelRefusals) {
    std::string semNatureza = NfceDeTeste(NfceDeAgora(301));
    // The length runs to the start of the closing tag plus its eight characters, which removes the
    // whole element. The text is signed only after this, so the schema is all it breaks.
    semNatureza.erase(semNatureza.find("<natOp>"), semNatureza.find("</natOp>") + 8 - semNatureza.find("<natOp>"));
    TOpcoesNfce grande = NfceDeAgora(303);
    // To pass 500 KB with 800 items, each has to come to about 640 bytes; keep that in mind if the
    // test item gets shorter.
    grande.Itens = 800;
    struct TCaso {
        const char* nome;
        std::string enviNFe;
        std::string cStat;
    };
    const TCaso casos[] = {
        {"schema", EnviNFe({AssinarTeste(semNatureza, "infNFe")}), "225"},
        {"duas NFC-e síncronas", EnviNFe({NfceAssinada(NfceDeAgora(302)), NfceAssinada(NfceDeAgora(304))}), "764"},
        {"mais de 500 KB", EnviNFe({NfceAssinada(grande)}), "214"},
    };
    for (const TCaso& c : casos) {
        const std::string ret = Enviar(c.enviNFe);
        // These refusals stand in the batch's own cStat, and no document gets a protocol, unlike
        // the broken rules above.
        EXPECT_EQ(Campo(ret, "cStat"), c.cStat) << c.nome << "\n" << ret.substr(0, 600);
        EXPECT_TRUE(Elementos(ret, "protNFe").empty()) << c.nome;
    }
    EXPECT_TRUE(autoridade_->Situacao().empty());
}

TEST_F(Autorizacao, TheZippedBatchIsReadAsTheSameBatch) {
    const autoridade::TDescricaoServico& d = Descricao(TServico::Autorizacao);
    // Builds the request by hand because the zipped form goes to the same path with another
    // wrapper element and another SOAP action.
    const auto enviarZipado = [&](const std::string& zipado) {
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        envio.corpo = Envelope(d.namespaceWsdl, zipado, "nfeDadosMsgZip");
        envio.soapAction = std::string(d.namespaceWsdl) + "/nfeAutorizacaoLoteZIP";
        envio.certificadoPem = autoridade_->Certificado().certPem;
        envio.chavePem = autoridade_->Certificado().chavePem;
        const std::optional<std::string> ret = ResultadoDaResposta(cliente_.Enviar(envio).corpo);
        // An EXPECT, because ASSERT returns without a value and cannot be used in a lambda that
        // returns a string.
        EXPECT_TRUE(ret);
        return ret.value_or("");
    };
    const TOpcoesNfce o = NfceDeAgora(401);
    // From the inside out: the XML declaration and the batch are joined, compressed, and only then
    // written as Base64, since raw gzip bytes cannot stand in XML.
    const std::string ret = enviarZipado(autoridade::Base64(
        autoridade::Gzip(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + EnviNFe({NfceAssinada(o)}))));
    EXPECT_EQ(CStatDoDocumento(ret), "100");
    EXPECT_EQ(Campo(ret, "chNFe"), ChaveNfceDeTeste(o));
    // Data that does not decompress into XML is no batch at all.
    EXPECT_EQ(Campo(enviarZipado(autoridade::Base64("não é gzip")), "cStat"), "243");
}

TEST_F(Autorizacao, AnAsynchronousBatchIsProcessingAsOftenAsToldThenProcessed) {
    // Two queries are to find the batch in process, so the third is the first to bring the
    // protocol: 105, 105, 104.
    autoridade_->DefinirEmProcessamento(2);
    const TOpcoesNfce o = NfceDeAgora(501);
    const std::string ret = Enviar(EnviNFe({NfceAssinada(o)}, false));
    EXPECT_EQ(Campo(ret, "cStat"), "103");
    EXPECT_EQ(Campo(ret, "tMed"), "0");
    const std::string recibo = Campo(ret, "nRec");
    ASSERT_TRUE(std::regex_match(recibo, std::regex(R"(\d{15})"))) << ret;

    std::vector<std::string> codigos;
    for (int i = 0; i < 3; ++i) {
        const std::string consulta =
            Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd");
        codigos.push_back(Campo(consulta, "cStat"));
        if (i == 2) {
            EXPECT_EQ(CStatDoDocumento(consulta), "100");
            EXPECT_EQ(Campo(consulta, "chNFe"), ChaveNfceDeTeste(o));
        } else {
            EXPECT_TRUE(Elementos(consulta, "protNFe").empty());
        }
    }
    EXPECT_EQ(codigos, (std::vector<std::string>{"105", "105", "104"}));
    // It has the fifteen digits of a real receipt, so it passes as a message and fails only when
    // looked up.
    const std::string desconhecido =
        Resultado(TServico::RetAutorizacao, ConsReciNFe("351999999999999"), "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(Campo(desconhecido, "cStat"), "106");
}

TEST_F(Autorizacao, ABusyAuthorityAnswersASynchronousBatchWithAReceipt) {
    // The batch below asks for a synchronous answer, as the default of EnviNFe does, and still
    // gets a receipt. The document is not lost: the first query brings its protocol.
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Ocupado});
    const TOpcoesNfce o = NfceDeAgora(551);
    const std::string ret = Enviar(EnviNFe({NfceAssinada(o)}));
    EXPECT_EQ(Campo(ret, "cStat"), "103");
    EXPECT_TRUE(Elementos(ret, "protNFe").empty());
    const std::string recibo = Campo(ret, "nRec");
    ASSERT_TRUE(std::regex_match(recibo, std::regex(R"(\d{15})"))) << ret;
    const std::string consulta = Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(CStatDoDocumento(consulta), "100");
    EXPECT_EQ(Campo(consulta, "chNFe"), ChaveNfceDeTeste(o));
}

TEST_F(Autorizacao, TheProtocolQueryAnswersFromWhatTheDoubleAuthorised) {
    const TOpcoesNfce o = NfceDeAgora(601);
    const std::string autorizacao = Enviar(EnviNFe({NfceAssinada(o)}));
    const std::string consulta = Consultar(ChaveNfceDeTeste(o));
    EXPECT_EQ(Campo(consulta, "cStat"), "100");
    EXPECT_EQ(Campo(consulta, "xMotivo"), "Autorizado o uso da NF-e");
    // Compares the whole protocol element, so number, digest and times must be the ones first
    // given and not made anew for the query.
    EXPECT_EQ(Elementos(consulta, "protNFe"), Elementos(autorizacao, "protNFe"));

    // A well-formed key whose number 602 was never sent.
    EXPECT_EQ(Campo(Consultar(ChaveNfceDeTeste(NfceDeAgora(602))), "cStat"), "217");
    std::string digitoErrado = ChaveNfceDeTeste(o);
    // Changes the check digit to one that surely differs. This key was not authorised either, so
    // answering 236 and not 217 shows that the digit is checked before the key is looked up.
    digitoErrado.back() = digitoErrado.back() == '0' ? '1' : '0';
    EXPECT_EQ(Campo(Consultar(digitoErrado), "cStat"), "236");
}

// clang-format off
TEST_F(Autorizacao, TheTestNamesTheDocumentsCode) {
    // The two injected codes are used up in order, one for each sending: 391 for number 701, 150
    // for 702. The first gives no xMotivo, so its text comes from the double.
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 391});
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 150,
                          .xMotivo = "Autorizado fora de prazo & com acento é"});
    const std::string recusada = Enviar(EnviNFe({NfceAssinada(NfceDeAgora(701))}));
    EXPECT_EQ(CStatDoDocumento(recusada), "391");
    EXPECT_NE(MotivoDoDocumento(recusada).find("cartão"), std::string::npos);
    const TOpcoesNfce o = NfceDeAgora(702);
    const std::string autorizada = Enviar(EnviNFe({NfceAssinada(o)}));
    EXPECT_EQ(CStatDoDocumento(autorizada), "150");
    // The ampersand and the accent must survive being escaped in the answer and read back.
    EXPECT_EQ(MotivoDoDocumento(autorizada), "Autorizado fora de prazo & com acento é");
    // Only 702 is there, since a refused document is not recorded. The size is asserted first
    // because the next line reads element 0.
    ASSERT_EQ(autoridade_->Situacao().size(), 1u);
    EXPECT_NE(autoridade_->Situacao()[0].find(ChaveNfceDeTeste(o)), std::string::npos);
    // The code was injected for the authorisation service alone, so the query can only have it
    // from the stored protocol.
    EXPECT_EQ(Campo(Consultar(ChaveNfceDeTeste(o)), "cStat"), "150");
}
// clang-format on

}  // namespace
}  // namespace zori::test
