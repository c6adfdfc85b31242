// The batch service against the authority double: what it sends, how each answer of the
// authority ends for the batch and for its document, and the refusals made before anything
// is sent.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Base64.h"
#include "platform/Charset.h"
#include "platform/Descompactacao.h"
#include "platform/StrUtils.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeRecepcao.h"
#include "webservices/servicos/NFeRetRecepcao.h"

namespace zori {
namespace {

using namespace std::chrono_literals;
using test::NfceDeTeste;
using test::TFalha;
using test::TOpcoesNfce;
using test::TServico;
using test::TTipoFalha;

// Holds for batch number 1 only; tests comparing against it must call SetLote with that number.
constexpr std::string_view kInicioLote =
    "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>";

// The NFe element of a signed text.
std::string ElementoNFe(const std::string& assinado) {
    // The 6 is the length of the closing tag, so the slice includes it. The text must contain an
    // NFe element: without one, substr throws for a start out of range.
    const std::size_t inicio = assinado.find("<NFe");
    return assinado.substr(inicio, assinado.find("</NFe>") + 6 - inicio);
}

class NFeRecepcaoTest : public test::ServicosComAutoridade {
protected:
    TNFeRecepcao lote{c.nfe, notas};
    // The batch number ends up in idLote and in the names of the saved files.
    NFeRecepcaoTest() { lote.SetLote("1"); }
};

TEST_F(NFeRecepcaoTest, TheBatchIsTheSignedDocumentWithoutItsDeclarationAndIsValid) {
    NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(1));
    // Taken before the send, because an authorisation replaces the document's text with the
    // processed one.
    const std::string assinado = nota.XMLAssinado();
    // Makes sure there is a declaration to remove; otherwise the comparison of the message below
    // would prove nothing about it.
    ASSERT_TRUE(assinado.starts_with("<?xml"));
    // An NFC-e goes synchronously even when the caller asked otherwise.
    lote.SetSincrono(false);
    ASSERT_TRUE(lote.Executar()) << lote.Msg();
    EXPECT_TRUE(lote.Sincrono());
    // An exact comparison: the signed element must be spliced in unchanged, since any rewriting
    // could break its signature.
    EXPECT_EQ(lote.DadosMsg(), std::string(kInicioLote) + ElementoNFe(assinado) + "</enviNFe>");
    EXPECT_TRUE(test::ValidoContra(lote.DadosMsg(), "enviNFe_v4.00.xsd"));
    EXPECT_TRUE(Xmlsec1Verifica(lote.DadosMsg(), "infNFe"));
    EXPECT_EQ(lote.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    EXPECT_EQ(lote.BodyElement(), "nfeDadosMsg");
    // Saved under the batch number: the request and the synchronous answer.
    EXPECT_EQ(c.Salvos(), (std::vector<std::string>{"1-env-lot-soap.xml", "1-env-lot.xml", "1-pro-lot-soap.xml",
                                                    "1-pro-lot.xml", nota.NumID() + "-nfe.xml"}));
}

// One way the authority may answer the coupon.
struct TCasoAutorizacao {
    std::string_view nome;
    // What happens at the authority before the coupon is sent.
    std::function<void(const TOpcoesNfce&)> antes = nullptr;
    // The cases share number 10 unless they bring their own options, so they depend on the
    // authority being reset between them.
    TOpcoesNfce opcoes = test::NfceDeAgora(10);
    bool autorizada = false;
    int cStat = 0;
};

TEST_F(NFeRecepcaoTest, EachAnswerEndsTheBatchAndTheDocumentItsOwnWay) {
    // Wraps a failure as a step for antes. The inner lambda copies f, as the argument no longer
    // exists when the case runs.
    const auto falha = [](TFalha f) { return [f](const TOpcoesNfce&) { autoridade_->Injetar(f); }; };
    // Sends the same coupon beforehand from a collection of its own, so the one under test reaches
    // the authority as a repeat and gets 204.
    const auto jaEnviada = [this](const TOpcoesNfce& o) {
        TNotasFiscais outra(c.nfe);
        CarregarNfce(outra, o);
        TNFeRecepcao primeiro(c.nfe, outra);
        primeiro.SetLote("1");
        ASSERT_TRUE(primeiro.Executar()) << primeiro.Msg();
    };
    // The numeric code is part of the access key, so changing it keeps the coupon's number but
    // gives another key: 539 instead of 204.
    const auto mesmoNumeroOutraChave = [jaEnviada](const TOpcoesNfce& o) {
        TOpcoesNfce outra = o;
        outra.CodigoNumerico = 87654321;
        jaEnviada(outra);
    };
    TOpcoesNfce antiga = test::NfceDeAgora(10);
    // Ten minutes back is already beyond what the authority double accepts, which gives 704.
    antiga.Emissao = test::DataHoraSP(-10min);
    // clang-format off
    const TCasoAutorizacao casos[] = {
        {.nome = "authorised", .autorizada = true, .cStat = 100},
        {.nome = "authorised late", .antes = falha({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 150}),
         .autorizada = true, .cStat = 150},
        {.nome = "result element with a prefix", .antes = falha({.servico = TServico::Autorizacao, .tipo = TTipoFalha::ResultadoPrefixado}),
         .autorizada = true, .cStat = 100},
        {.nome = "duplicate", .antes = jaEnviada, .cStat = 204},
        {.nome = "same number, other key", .antes = mesmoNumeroOutraChave, .cStat = 539},
        {.nome = "issued too long ago", .opcoes = antiga, .cStat = 704},
        {.nome = "batch invalid", .antes = falha({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .cStat = 225}),
         .cStat = 225},
        {.nome = "batch not processed", .antes = falha({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .cStat = 999}),
         .cStat = 999},
        {.nome = "service stopped", .antes = falha({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .cStat = 108}),
         .cStat = 108},
    };
    // clang-format on
    for (const TCasoAutorizacao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Forgets what earlier cases authorised; otherwise number 10 would be refused as already
        // used. It has to come before antes, whose coupon must still be known when the case is
        // sent.
        autoridade_->Zerar();
        TNotasFiscais colecao(c.nfe);
        if (caso.antes) caso.antes(caso.opcoes);
        NotaFiscal& nota = CarregarNfce(colecao, caso.opcoes);
        // Kept to show that a refusal leaves the document's text as it was.
        const std::string antes = nota.XMLOriginal();
        TNFeRecepcao servico(c.nfe, colecao);
        servico.SetLote("7");

        // Only 100 and 150 make Executar return true here; for the other codes it returns false
        // without throwing, and the reason is in xMotivo and Msg.
        EXPECT_EQ(servico.Executar(), caso.autorizada) << servico.Msg();
        EXPECT_EQ(servico.cStat(), caso.cStat);
        EXPECT_FALSE(servico.xMotivo().empty());
        EXPECT_EQ(servico.Msg(), servico.xMotivo());
        const TProcNFe& registro = nota.NFe().procNFe;
        if (!caso.autorizada) {
            EXPECT_EQ(servico.Protocolo(), "");
            EXPECT_EQ(registro.nProt, "");
            EXPECT_EQ(nota.XMLOriginal(), antes);
            continue;
        }
        EXPECT_EQ(servico.Protocolo().size(), 15u);
        EXPECT_EQ(registro.nProt, servico.Protocolo());
        EXPECT_EQ(registro.cStat, caso.cStat);
        EXPECT_EQ(registro.chNFe, nota.NumID());
        // The digest returned with the protocol must be that of the signature sent, which ties the
        // protocol to this very text.
        EXPECT_EQ(registro.digVal, nota.NFe().signature.DigestValue);
        EXPECT_EQ(registro.verAplic, "AUTORIDADE-LOCAL-1");
        // Saved as the processed document, which is valid and whose signature still holds.
        const std::string salvo = c.LerSalvo(nota.NumID() + "-nfe.xml");
        // Memory and file hold the same text, now nfeProc wrapped around the signed element.
        EXPECT_EQ(salvo, nota.XMLOriginal());
        EXPECT_TRUE(salvo.starts_with(std::string(kDeclaracaoUTF8) + "<nfeProc versao=\"4.00\""));
        EXPECT_TRUE(test::ValidoContra(salvo, "procNFe_v4.00.xsd"));
        EXPECT_TRUE(Xmlsec1Verifica(salvo, "infNFe"));
        EXPECT_NE(salvo.find("<nProt>" + servico.Protocolo() + "</nProt>"), std::string::npos);
    }
}

TEST_F(NFeRecepcaoTest, TheZippedBatchCarriesTheSameMessage) {
    NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(2));
    const std::string assinado = nota.XMLAssinado();
    lote.SetZipado(true);
    ASSERT_TRUE(lote.Executar()) << lote.Msg();
    EXPECT_EQ(lote.cStat(), 100);
    EXPECT_EQ(lote.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
    EXPECT_EQ(lote.BodyElement(), "nfeDadosMsgZip");
    const auto compactado = DecodeBase64(lote.DadosMsg());
    // Stops on text that is not Base64 before the optional is dereferenced.
    ASSERT_TRUE(compactado);
    // Unlike the plain batch, the compressed text opens with an XML declaration; the rest is the
    // same message.
    EXPECT_EQ(Descompactar(*compactado),
              std::string(kDeclaracaoUTF8) + std::string(kInicioLote) + ElementoNFe(assinado) + "</enviNFe>");
    // Read from the request as it arrived, so the ZIP operation is proved to be transmitted and
    // not just reported by the service.
    EXPECT_EQ(autoridade_->Pedidos().back().soapAction,
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
}

TEST_F(NFeRecepcaoTest, AMessageOf512000CharactersIsSentOneMoreIsRefusedBeforeSending) {
    // A coupon of many items, its notes grown to bring the message to the size wanted.
    TOpcoesNfce o = test::NfceDeAgora(3);
    // Returns the length of the message and the error text. The error is caught so that the length
    // is available for a refused message too.
    const auto enviar = [&](int itens, std::size_t notasDe) {
        // The same coupon number is sent on each call, so the authority has to forget the last
        // one; this also restarts the count of requests checked below.
        autoridade_->Zerar();
        notas.Clear();
        o.Itens = itens;
        notas.LoadFromString(NfceDeTeste(o));
        // The notes are changed in the loaded object, so the document has to be signed again for
        // the text to contain them.
        notas[0].NFe().InfAdic.infCpl = std::string(notasDe, 'A');
        notas[0].Assinar();
        TNFeRecepcao servico(c.nfe, notas);
        servico.SetLote("1");
        const std::string erro = test::ErroDe([&] { servico.Executar(); });
        // The limit is in characters, so code points are counted, not bytes.
        return std::make_pair(CodePointCount(servico.DadosMsg()), erro);
    };
    // Two sends measure what one more item costs. If 700 items gave 400000 characters and an item
    // took 500, the count would be 700 + 110000 / 500 = 920. The 2000 held back leaves room for
    // the notes to make up the exact size.
    const std::size_t com700 = enviar(700, 100).first;
    const std::size_t porItem = enviar(701, 100).first - com700;
    const int itens = 700 + static_cast<int>((512000 - 2000 - com700) / porItem);
    const std::size_t medido = enviar(itens, 100).first;
    ASSERT_LT(medido, 512000u);
    ASSERT_GT(medido + 4000, 512000u) << "the notes cannot bring the message to the limit";
    // Each A adds one character. With 510300 measured at 100 notes, the limit would be 100 + 1700
    // = 1800, for a message of exactly 512000.
    const std::size_t limite = 100 + (512000 - medido);
    const auto enviarComNotasDe = [&](std::size_t notasDe) { return enviar(itens, notasDe); };

    const auto [tamanho, erro] = enviarComNotasDe(limite);
    EXPECT_EQ(tamanho, 512000u);
    EXPECT_EQ(erro, "(nada lançado)");
    EXPECT_EQ(PedidosDe(TServico::Autorizacao), 1);

    const auto [maior, recusa] = enviarComNotasDe(limite + 1);
    EXPECT_EQ(maior, 512001u);
    // 512000 is 500 times 1024, and the size is shown in whole Kbytes, so 512001 still reads as
    // 500.
    EXPECT_EQ(recusa, "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
    EXPECT_EQ(PedidosDe(TServico::Autorizacao), 0);
}

TEST_F(NFeRecepcaoTest, RefusedBeforeAnythingIsBuilt) {
    CarregarNfce(test::NfceDeAgora(4));
    CarregarNfce(test::NfceDeAgora(5));
    EXPECT_EQ(test::ErroDe([&] { lote.Executar(); }),
              "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2");

    // The two coupons must go first, or their number would be refused again before the environment
    // is looked at.
    notas.Clear();
    TOpcoesNfce producao = test::NfceDeAgora(6);
    producao.Ambiente = 1;
    CarregarNfce(producao);
    EXPECT_EQ(test::ErroDe([&] { lote.Executar(); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
    // Still empty after both refusals, so the checks run before the message is put together.
    EXPECT_EQ(lote.DadosMsg(), "");
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

TEST_F(NFeRecepcaoTest, ABusyAuthoritysReceiptIsKeptForTheReceiptQuery) {
    NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(7));
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Ocupado});
    // A receipt counts as success even though nothing is authorised yet: the protocol stays empty
    // in both the service and the document.
    ASSERT_TRUE(lote.Executar()) << lote.Msg();
    EXPECT_EQ(lote.cStat(), 103);
    EXPECT_EQ(lote.Recibo().size(), 15u);
    EXPECT_EQ(lote.Protocolo(), "");
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
    // The answer is saved under its receipt.
    EXPECT_NE(c.LerSalvo(lote.Recibo() + "-pro-rec.xml").find("<cStat>103</cStat>"), std::string::npos);

    // Works on the same collection, so the protocol found through the receipt lands in the
    // document the batch left without one.
    TNFeRetRecepcao retorno(c.nfe, notas);
    // Replaces the wait with nothing, so the query runs without real pauses.
    retorno.Aguardar = [](std::chrono::milliseconds) {};
    retorno.SetRecibo(lote.Recibo());
    ASSERT_TRUE(retorno.Executar()) << retorno.Msg();
    EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt, retorno.Protocolo());
    EXPECT_TRUE(test::ValidoContra(nota.XMLOriginal(), "procNFe_v4.00.xsd"));
}

TEST_F(NFeRecepcaoTest, AProtocolForAKeyOfNoDocumentOfTheBatchIsAFailureNamingTheKey) {
    NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(8));
    // Copied first, because the identifier is about to change in memory.
    const std::string chave = nota.NumID();
    // The collection's document no longer answers to the key of the text it sent.
    nota.NFe().infNFe.ID = "NFe" + test::ChaveNfceDeTeste(test::NfceDeAgora(9));
    // The signed text goes out with key 8 and is authorised under it, but the collection now knows
    // only key 9. So Executar fails although cStat is 100.
    EXPECT_FALSE(lote.Executar());
    EXPECT_EQ(lote.cStat(), 100);
    EXPECT_NE(lote.Msg().find("chave " + chave), std::string::npos) << lote.Msg();
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
}

TEST_F(NFeRecepcaoTest, ADigestThatDiffersIsRefusedOnlyWhenTheDigestIsChecked) {
    for (const bool validar : {true, false}) {
        SCOPED_TRACE(validar ? "checked" : "not checked");
        // The coupon is authorised in the first round even though its digest is then refused here,
        // so sending number 11 again needs a clean authority.
        autoridade_->Zerar();
        notas.Clear();
        NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(11));
        const std::string antes = nota.XMLOriginal();
        // Changed only in memory after signing: the text sent keeps the real digest, which the
        // answer repeats, and the two differ.
        nota.NFe().signature.DigestValue = "outro";
        c.nfe.Configuracoes().Geral().ValidarDigest = validar;
        const std::string erro = test::ErroDe([&] { lote.Executar(); });
        if (validar) {
            EXPECT_EQ(erro, "\r\nDigestValue do documento " + nota.NumID() + " não confere.");
            EXPECT_EQ(nota.NFe().procNFe.nProt, "");
            EXPECT_EQ(nota.XMLOriginal(), antes);
        } else {
            EXPECT_EQ(erro, "(nada lançado)");
            // Without the check the protocol is recorded in spite of the difference.
            EXPECT_EQ(nota.NFe().procNFe.nProt, lote.Protocolo());
        }
    }
}

}  // namespace
}  // namespace zori
