// The receipt queries: the request, the reading of an answer with its protocols, and the
// query loop against the authority double with an injected clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AmostrasReais.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeRecepcao.h"
#include "webservices/servicos/NFeRetRecepcao.h"

namespace zori {
namespace {

using std::chrono::milliseconds;
using test::NfceDeTeste;
using test::TOpcoesNfce;
using test::TServico;
using test::TTipoFalha;

// Reads in binary, so the text cut from the sample can be compared byte for byte. A file that
// can't be opened gives an empty string, which the ASSERT_NE on the protocol's position then
// catches.
std::string LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

TEST(ConsReciDFe, TheRequestIsExactValidAndEscaped) {
    TConsReciDFe pedido("4.00", "NFe", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
    pedido.nRec = " 351000000000123 ";
    // The blanks around the number are there to be trimmed: neither the element nor the file name
    // expected below has them.
    EXPECT_TRUE(pedido.GerarXML());
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML,
              "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<nRec>351000000000123</nRec></consReciNFe>");
    EXPECT_TRUE(test::ValidoContra(pedido.Gerador.ArquivoFormatoXML, "consReciNFe_v4.00.xsd"));
    EXPECT_EQ(pedido.ObterNomeArquivo(), "351000000000123-ped-rec.xml");

    // A receipt of another form is written all the same, escaped, with an alert.
    for (const std::string recibo : {"35100000000012", "3510000<0000123"}) {
        // The first value has 14 digits instead of 15. The second has 15 characters, but one of
        // them is "<", so length and content are tried separately.
        pedido.nRec = recibo;
        EXPECT_FALSE(pedido.GerarXML()) << recibo;
        EXPECT_FALSE(pedido.Gerador.ListaDeAlertas.empty());
    }
    // The generator still holds the request of the loop's last pass, the one with "<" in its
    // receipt.
    EXPECT_NE(pedido.Gerador.ArquivoFormatoXML.find("<nRec>3510000&lt;0000123</nRec>"), std::string::npos);
}

TEST(RetConsReciDFe, TheAnswersOwnFieldsAndEachProtocolOfARealOne) {
    PULAR_SEM_AMOSTRAS();
    // The protocol of a real processed document (a sample of the national layout).
    const std::string amostra = LerArquivo(teste::PastaAmostras() / "sped-nfe__nfe_layout4_com_prot.xml");
    const std::size_t inicio = amostra.find("<protNFe");
    ASSERT_NE(inicio, std::string::npos);
    // The 10 is the length of "</protNFe>", so the slice includes the closing tag. It has to be
    // exact, because XMLprotDFe is compared with it whole further down.
    const std::string protocolo = amostra.substr(inicio, amostra.find("</protNFe>") + 10 - inicio);
    TRetConsReciDFe r;
    r.Leitor.Arquivo =
        "<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
        "<verAplic>RS20180914</verAplic><nRec>431000000000001</nRec><cStat>104</cStat>"
        "<xMotivo>Lote processado</xMotivo><cUF>43</cUF><dhRecbto>2018-09-25T16:21:05-03:00</dhRecbto>" +
        protocolo +
        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>RS</verAplic>"
        "<chNFe>43180906929383000163550010000000271000010302</chNFe><dhRecbto>2018-09-25T16:21:06-03:00"
        "</dhRecbto><cStat>539</cStat><xMotivo>Duplicidade</xMotivo><cMsg>7</cMsg><xMsg>Aviso</xMsg>"
        "</infProt></protNFe></retConsReciNFe>";
    // The answer mixes the real protocol with a handmade rejected one that has no nProt but has
    // its own cMsg and xMsg, so a value leaking from one protocol or level to another would show.
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.nRec, "431000000000001");
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.cUF, 43);
    // The answer has no message of its own: the second protocol's is not taken for it.
    EXPECT_EQ(r.cMsg, 0);
    EXPECT_EQ(r.xMsg, "");
    ASSERT_EQ(r.ProtDFe.Count(), 2u);
    EXPECT_EQ(r.ProtDFe[0].XMLprotDFe, protocolo);
    EXPECT_EQ(r.ProtDFe[0].chDFe, "43180906929383000163550010000000261000010301");
    EXPECT_EQ(r.ProtDFe[0].nProt, "143180006932433");
    EXPECT_EQ(r.ProtDFe[0].digVal, "Hwr3X8T6PR7EUzdSHZYeHpn14e4=");
    EXPECT_EQ(r.ProtDFe[0].cStat, 100);
    EXPECT_EQ(r.ProtDFe[0].dhRecbto, TDateTime::Encode(2018, 9, 25, 16, 21, 5));
    EXPECT_EQ(r.ProtDFe[1].cStat, 539);
    EXPECT_EQ(r.ProtDFe[1].nProt, "");
    EXPECT_EQ(r.ProtDFe[1].cMsg, 7);
    EXPECT_EQ(r.ProtDFe[1].xMsg, "Aviso");

    // Protocols are read only for a processed batch; a text of another message is no answer.
    r.Leitor.Arquivo = ReplaceAll(r.Leitor.Arquivo, "<cStat>104</cStat>", "<cStat>105</cStat>");
    ASSERT_TRUE(r.LerXML());
    // Both protNFe elements are still in the text and the same reader held two protocols a moment
    // ago. Zero therefore shows that status 105 keeps them from being read and that the earlier
    // ones were dropped.
    EXPECT_EQ(r.ProtDFe.Count(), 0u);
    r.Leitor.Arquivo = "<retEnviNFe><cStat>103</cStat></retEnviNFe>";
    EXPECT_FALSE(r.LerXML());
}

// Fixture for the query loop. A test gets a receipt through ReciboDe, loads into `notas` the
// documents it wants matched, and runs `retorno`, whose waits are recorded in `esperas` instead of
// being slept.
class RetRecepcaoTest : public test::ServicosComAutoridade {
protected:
    // Sends the coupon to a busy authority, which answers with a receipt.
    std::string ReciboDe(const TOpcoesNfce& o) {
        // The coupon is sent from a list of its own, so `notas` stays untouched. A test that wants
        // the protocol attached must load the coupon again with the same options, which give the
        // same key.
        TNotasFiscais enviadas(c.nfe);
        CarregarNfce(enviadas, o);
        // Must come before Executar: the injected busy state is what makes the authority answer
        // with a receipt.
        autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Ocupado});
        TNFeRecepcao lote(c.nfe, enviadas);
        lote.SetLote("1");
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(lote.Executar()) << lote.Msg();
        return lote.Recibo();
    }

    TNFeRetRecepcao retorno{c.nfe, notas};
    std::vector<milliseconds> esperas;

    RetRecepcaoTest() {
        retorno.Aguardar = [this](milliseconds ms) { esperas.push_back(ms); };
        TWebServicesConf& ws = c.nfe.Configuracoes().WebServices();
        ws.AguardarConsultaRet = 2500;
        ws.SetTentativas(5);
        // With an interval of 0 the waits between queries come out as 1000 ms, as the first test
        // below checks; the 3000 set in the second test is used as given.
        ws.SetIntervaloTentativas(0);
    }
};

TEST_F(RetRecepcaoTest, QueriesAgainWhileProcessingThenAttachesTheProtocol) {
    autoridade_->DefinirEmProcessamento(2);
    const TOpcoesNfce o = test::NfceDeAgora(21);
    retorno.SetRecibo(ReciboDe(o));
    NotaFiscal& nota = CarregarNfce(o);

    ASSERT_TRUE(retorno.Executar()) << retorno.Msg();
    // Two answers of "still processing" and then the result make three queries, with one recorded
    // wait for each: 2500 ms first, then 1000 ms twice.
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 3);
    EXPECT_EQ(esperas, (std::vector<milliseconds>{milliseconds(2500), milliseconds(1000), milliseconds(1000)}));
    // The final status is the document's own (100), not the batch's 104, which is found only in
    // the saved answer.
    EXPECT_EQ(retorno.cStat(), 100);
    EXPECT_EQ(retorno.ChaveNFe(), nota.NumID());
    EXPECT_EQ(retorno.Protocolo(), nota.NFe().procNFe.nProt);
    EXPECT_EQ(retorno.Msg(), "Autorizado o uso da NF-e");
    EXPECT_TRUE(nota.Confirmada());
    // The file saved under the document's key is now the processed document, protocol included,
    // hence the procNFe schema.
    EXPECT_TRUE(test::ValidoContra(c.LerSalvo(nota.NumID() + "-nfe.xml"), "procNFe_v4.00.xsd"));
    // Each query's files under the receipt: the last overwrote the others.
    EXPECT_NE(c.LerSalvo(retorno.Recibo() + "-pro-rec.xml").find("<cStat>104</cStat>"), std::string::npos);
    EXPECT_EQ(c.nfe.Status(), TStatusZORiNFe::stIdle);
}

TEST_F(RetRecepcaoTest, StopsAfterTheLastAllowedQueryOrAtARefusal) {
    // Nine is more than the loop will ask for, so the attempts run out first.
    autoridade_->DefinirEmProcessamento(9);
    retorno.SetRecibo(ReciboDe(test::NfceDeAgora(22)));
    CarregarNfce(test::NfceDeAgora(22));
    c.nfe.Configuracoes().WebServices().SetTentativas(2);
    c.nfe.Configuracoes().WebServices().SetIntervaloTentativas(3000);
    EXPECT_FALSE(retorno.Executar());
    // The limit counts the repetitions, not the first query: 2 attempts allow 1 + 2 = 3 queries.
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 3);
    EXPECT_EQ(esperas, (std::vector<milliseconds>{milliseconds(2500), milliseconds(3000), milliseconds(3000)}));
    EXPECT_EQ(retorno.cStat(), 105);
    EXPECT_EQ(retorno.Msg(), retorno.xMotivo());
    EXPECT_FALSE(retorno.Msg().empty());
    EXPECT_EQ(notas[0].NFe().procNFe.nProt, "");

    // A receipt the authority never gave: refused at the first query.
    esperas.clear();
    retorno.SetRecibo("351999999999999");
    EXPECT_FALSE(retorno.Executar());
    EXPECT_EQ(retorno.cStat(), 106);
    // The authority's count runs through the whole test: three queries from the first part plus
    // this one. Status 106 ends the loop, so there is no repetition and only one wait.
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 4);
    EXPECT_EQ(esperas.size(), 1u);
}

TEST_F(RetRecepcaoTest, ProtocolsOfOtherKeysAreSkippedAndUnconfirmedDocumentsListed) {
    const TOpcoesNfce enviada = test::NfceDeAgora(23);
    retorno.SetRecibo(ReciboDe(enviada));
    NotaFiscal& naoEnviada = CarregarNfce(test::NfceDeAgora(24));
    // `naoEnviada` is still used after this second load, so the list must not move its elements
    // when it grows.
    NotaFiscal& nota = CarregarNfce(enviada);

    // One confirmed document is enough for success, even though the message still lists the other.
    EXPECT_TRUE(retorno.Executar()) << retorno.Msg();
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(naoEnviada.NFe().procNFe.nProt, "");
    // The 24 is the number given to NfceDeAgora. Nothing follows the dash, because no protocol
    // came for that document.
    EXPECT_EQ(retorno.Msg(), "Nota(s) não confirmadas:\r\n24->0-\r\n");

    // Only the document nobody sent: nothing is confirmed.
    notas.Clear();
    // The receipt is still the one of coupon 23, so its protocol now matches no loaded document:
    // the message is the same as before, but the result is false.
    CarregarNfce(test::NfceDeAgora(24));
    EXPECT_FALSE(retorno.Executar());
    EXPECT_EQ(retorno.Msg(), "Nota(s) não confirmadas:\r\n24->0-\r\n");
}

TEST_F(RetRecepcaoTest, AReceiptThatIsNoSafeFileNameIsNotUsedInOne) {
    retorno.SetRecibo("../../../../tmp/x");
    EXPECT_FALSE(retorno.Executar());
    // The query is still sent and its answer saved, but under the plain names, without the receipt
    // in front as in "351000000000123-ped-rec.xml".
    EXPECT_EQ(c.Salvos(),
              (std::vector<std::string>{"ped-rec-soap.xml", "ped-rec.xml", "pro-rec-soap.xml", "pro-rec.xml"}));
}

TEST_F(RetRecepcaoTest, TheSingleQueryTouchesNoDocument) {
    const TOpcoesNfce o = test::NfceDeAgora(25);
    const std::string recibo = ReciboDe(o);
    NotaFiscal& nota = CarregarNfce(o);
    TNFeRecibo consulta(c.nfe, notas);
    consulta.SetRecibo(recibo);
    ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
    // Unlike `retorno`, this query reports the batch's status, 104, and leaves the protocol in
    // NFeRetorno.
    EXPECT_EQ(consulta.cStat(), 104);
    ASSERT_EQ(consulta.NFeRetorno().ProtDFe.Count(), 1u);
    EXPECT_EQ(consulta.NFeRetorno().ProtDFe[0].chDFe, nota.NumID());
    // The matching document is loaded in `notas`, so the empty protocol shows it was left alone
    // and not merely missed.
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 1);
}

}  // namespace
}  // namespace zori
