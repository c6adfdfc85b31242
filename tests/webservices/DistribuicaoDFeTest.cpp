// Document distribution: the three requests, the reader of the four NF-e forms, and the
// naming and saving of what the double distributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "component/DataHoraTimeZone.h"
#include "platform/Base64.h"
#include "tests/support/Compactar.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/DistribuicaoDFe.h"
#include "webservices/servicos/NFeEnvEvento.h"
#include "webservices/servicos/NFeEnvioWebService.h"

namespace zori {
namespace {

using quiravel::test::Compactar;
using quiravel::test::Moldura;
using test::ServicosComAutoridade;
using test::TServico;
using test::ValidoContra;

// The 44 digits follow the national key layout: state 35, year and month 2612, CNPJ
// 11222333000181, model 65, series 001, number 000000001, then emission type, code and check
// digit. The CNPJ is the one the requests below are made for.
constexpr std::string_view kChave = "35261211222333000181650010000000011123456780";

// Builds one distribution request and returns its XML, wrapper element included. tpAmb is not set
// here, so the 2 seen in the expected texts is what the request type starts with. A generation
// that reports failure marks the test as failed but still returns the text, so the caller's own
// comparisons run too.
std::string Pedido(int cUFAutor, std::string_view ultNSU, std::string_view NSU, std::string_view chave) {
    TDistDFeInt pedido("1.01", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "nfeDadosMsg", "consChNFe", "chNFe",
                       true);
    pedido.cUFAutor = cUFAutor;
    pedido.CNPJCPF = "11222333000181";
    pedido.ultNSU = ultNSU;
    pedido.NSU = NSU;
    pedido.Chave = chave;
    // The alert list can be empty even when the generation fails, so it is tested before element 0
    // is read for the message.
    EXPECT_TRUE(pedido.GerarXML()) << (pedido.Gerador.ListaDeAlertas.empty() ? "" : pedido.Gerador.ListaDeAlertas[0]);
    return pedido.Gerador.ArquivoFormatoXML;
}

TEST(DistribuicaoDFe, OneNsuThenTheKeyThenTheSequenceAreAskedForInThatOrder) {
    // All three selectors are filled and consNSU alone comes out, so a single NSU outranks both
    // the key and the sequence. The whole text is compared, which also fixes the element order and
    // the padding: "123" becomes 000000000000123, fifteen digits.
    EXPECT_EQ(Pedido(35, "7", "123", kChave),
              "<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
              "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000123</NSU></consNSU>"
              "</distDFeInt></nfeDadosMsg>");
    struct Caso {
        int cUFAutor;
        std::string_view ultNSU, NSU, chave, esperado;
    };
    // The first row gives both ultNSU and a key, and the key wins. The others reach distNSU: an
    // empty value becomes fifteen zeros, one already fifteen digits long stays as it is, and a
    // text that is not a number, "quarenta", falls back to zeros, which asks from the start of the
    // sequence.
    const Caso casos[] = {
        {0, "7", "", kChave,
         "<CNPJ>11222333000181</CNPJ><consChNFe><chNFe>35261211222333000181650010000000011123456780"
         "</chNFe></consChNFe></distDFeInt>"},
        {0, "", "", "", "<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {0, "000000000000042", "", "", "<distNSU><ultNSU>000000000000042</ultNSU></distNSU>"},
        {0, "quarenta", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
    };
    for (const Caso& caso : casos) {
        const std::string xml = Pedido(caso.cUFAutor, caso.ultNSU, caso.NSU, caso.chave);
        EXPECT_NE(xml.find(caso.esperado), std::string::npos) << xml;
        // Every row passes 0 as cUFAutor, which must leave the element out altogether rather than
        // write a zero.
        EXPECT_EQ(xml.find("cUFAutor"), std::string::npos) << xml;
        // The schema describes distDFeInt, not the nfeDadosMsg wrapper around it, so the text is
        // cut from the opening of the first up to the closing tag of the second before it is
        // validated.
        const std::size_t inicio = xml.find("<distDFeInt");
        EXPECT_TRUE(ValidoContra(xml.substr(inicio, xml.rfind("</nfeDadosMsg>") - inicio), "distDFeInt_v1.01.xsd"));
    }
}

// A docZip of a document as the national environment sends it.
std::string DocZip(int nsu, std::string_view schema, std::string_view documento) {
    // The order matters: the text is compressed with GZip first and the result encoded in Base64,
    // so the reader has to undo Base64 and then GZip. The schema attribute stays outside the
    // packed content, which lets the reader choose a form before unpacking.
    return "<docZip NSU=\"" + IntToStrZero(nsu, 15) + "\" schema=\"" + std::string(schema) + "\">" +
           EncodeBase64(Compactar(documento, Moldura::GZip)) + "</docZip>";
}

// ultNSU 4 and maxNSU 9 are fixed, whatever documents are passed in. A test that sends five
// documents therefore still expects ultNSU 4, which shows that the reader takes the header values
// and does not count the lot.
std::string Resposta(const std::string& documentos) {
    return "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
           "<verAplic>AN_1.0</verAplic><cStat>138</cStat><xMotivo>Documento(s) localizado(s)</xMotivo>"
           "<dhResp>2026-12-12T10:00:00-03:00</dhResp><ultNSU>000000000000004</ultNSU><maxNSU>000000000000009</maxNSU>"
           "<loteDistDFeInt>" +
           documentos + "</loteDistDFeInt></retDistDFeInt>";
}

TEST(DistribuicaoDFe, TheReaderDecompressesEachFormAndReadsItsKeyData) {
    const std::string chave(kChave);
    // This summary identifies the issuer by CPF instead of CNPJ and has an escaped ampersand in
    // the name, so that both the alternative element and the unescaping are exercised.
    const std::string resNFe =
        "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave +
        "</chNFe><CPF>11144477735</CPF><xNome>JOSÉ &amp; FILHOS</xNome><IE>1</IE>"
        "<dhEmi>2026-11-30T23:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>20.50</vNF><digVal>abc=</digVal>"
        "<dhRecbto>2026-12-01T00:00:05-03:00</dhRecbto><nProt>135260000000001</nProt>"
        "<cSitNFe>3</cSitNFe></resNFe>";
    const std::string resEvento =
        "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
        "<CNPJ>11222333000181</CNPJ><chNFe>" +
        chave +
        "</chNFe><dhEvento>2026-12-02T08:00:00-03:00</dhEvento>"
        "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
        "<dhRecbto>2026-12-02T08:00:01-03:00</dhRecbto><nProt>135260000000002</nProt></resEvento>";
    // The protocol here has no chNFe, so the key has to come from the Id of infNFe with its "NFe"
    // prefix removed. The other data are spread over ide, emit, total and infProt, unlike the flat
    // summary above.
    const std::string nfeProc =
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe" +
        chave +
        "\"><ide><tpNF>1</tpNF><dhEmi>2026-11-30T23:00:00-03:00</dhEmi></ide><emit><CNPJ>11222333000181</CNPJ>"
        "<xNome>FARMÁCIA TESTE LTDA</xNome><IE>111111111111</IE></emit><total><ICMSTot><vNF>20.50</vNF></ICMSTot>"
        "</total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><digVal>abc=</digVal>"
        "<dhRecbto>2026-12-01T00:00:05-03:00</dhRecbto><nProt>135260000000001</nProt><cStat>110</cStat></infProt>"
        "</protNFe></nfeProc>";
    // clang-format off
    const std::string procEvento =
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
        "<infEvento Id=\"ID110111" + chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
        "<chNFe>" + chave + "</chNFe><dhEvento>2026-12-02T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
        "</descEvento><nProt>135260000000001</nProt><xJust>Cliente desistiu &amp; devolveu</xJust></detEvento>"
        "</infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000002\"><tpAmb>2</tpAmb>"
        "<verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e"
        "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>2026-12-02T08:00:01-03:00</dhRegEvento><nProt>135260000000002</nProt></infEvento></retEvento>"
        "</procEventoNFe>";

    TRetDistDFeInt ret;
    // clang-format on
    ret.Leitor.Arquivo =
        Resposta(DocZip(1, "resNFe_v1.01.xsd", resNFe) + DocZip(2, "resEvento_v1.01.xsd", resEvento) +
                 DocZip(3, "procNFe_v4.00.xsd", nfeProc) + DocZip(4, "procEventoNFe_v1.00.xsd", procEvento) +
                 DocZip(5, "resCTe_v1.00.xsd", "<resCTe/>"));
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "1.01");
    EXPECT_EQ(ret.cStat, 138);
    // The expected hour is 10, as written in dhResp. The -03:00 offset must not turn it into 13.
    EXPECT_EQ(ret.dhResp, TDateTime::Encode(2026, 12, 12, 10));
    EXPECT_EQ(ret.ultNSU, "000000000000004");
    EXPECT_EQ(ret.maxNSU, "000000000000009");
    ASSERT_EQ(ret.docZip.size(), 5u);

    const TdocZipCollectionItem& r = ret.docZip[0];
    EXPECT_EQ(r.NSU, "000000000000001");
    EXPECT_EQ(r.schema, TSchemaDFe::schresNFe);
    // The kept XML is the decompressed text with a declaration put in front and nothing else
    // changed; &amp; stays escaped here, while the xNome field holds the plain ampersand.
    EXPECT_EQ(r.XML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + resNFe);
    EXPECT_EQ(r.resDFe.chDFe, chave);
    EXPECT_EQ(r.resDFe.CNPJCPF, "11144477735");
    EXPECT_EQ(r.resDFe.xNome, "JOSÉ & FILHOS");
    EXPECT_EQ(r.resDFe.dhEmi, TDateTime::Encode(2026, 11, 30, 23));
    EXPECT_EQ(r.resDFe.tpNF, TpcnTipoNFe::tnSaida);
    // Currency counts in ten-thousandths, so 20.50 is 205000.
    EXPECT_EQ(r.resDFe.vNF, Currency::FromScaled(205000));
    // The summary states its situation directly in cSitNFe, where 3 reads as cancelled.
    EXPECT_EQ(r.resDFe.cSitDFe, TSituacaoDFe::snCancelado);

    const TresEvento& e = ret.docZip[1].resEvento;
    EXPECT_EQ(e.cOrgao, 35);
    EXPECT_EQ(e.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.nProt, "135260000000002");

    const TresDFe& p = ret.docZip[2].resDFe;
    EXPECT_EQ(p.chDFe, chave);
    EXPECT_EQ(p.CNPJCPF, "11222333000181");
    EXPECT_EQ(p.xNome, "FARMÁCIA TESTE LTDA");
    EXPECT_EQ(p.vNF, Currency::FromScaled(205000));
    // The full document has no cSitNFe; its situation is derived from the cStat of the protocol,
    // where 110 reads as denied.
    EXPECT_EQ(p.cSitDFe, TSituacaoDFe::snDenegado);
    EXPECT_EQ(ret.docZip[2].XML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfeProc);

    const TprocEvento& pe = ret.docZip[3].procEvento;
    // The Id is "ID", the event type 110111, the 44-digit key and the sequence number in two
    // digits, 54 characters in all.
    EXPECT_EQ(pe.Id, "ID110111" + chave + "01");
    EXPECT_EQ(pe.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(pe.detEvento.versao, "1.00");
    EXPECT_EQ(pe.detEvento.xJust, "Cliente desistiu & devolveu");
    // Both the event and its answer contain an infEvento with an Id, and this one must come from
    // retEvento. Reading the first infEvento twice would give the ID110111 value here.
    EXPECT_EQ(pe.RetinfEvento.Id, "ID135260000000002");
    EXPECT_EQ(pe.RetinfEvento.cStat, 135);
    EXPECT_EQ(pe.RetinfEvento.dhRegEvento, TDateTime::Encode(2026, 12, 2, 8, 0, 1));

    // A form of another family is kept, unread.
    EXPECT_EQ(ret.docZip[4].schema, TSchemaDFe::schresCTe);
    EXPECT_EQ(ret.docZip[4].XML, "");
}

TEST(DistribuicaoDFe, OneBrokenDocumentFailsTheWholeAnswer) {
    // A good document goes first, so the failure comes after something has already been read; the
    // exception must still reject the answer as a whole.
    const std::string bom = DocZip(1, "resNFe_v1.01.xsd", "<resNFe><chNFe>1</chNFe></resNFe>");
    // Three different steps fail: valid Base64 whose content is not compressed, text that is not
    // Base64, and a well-packed document whose schema name is unknown. The last differs from
    // resCTe in the test above, which is a known name of another family and raises nothing.
    const std::string casos[] = {
        "<docZip NSU=\"2\" schema=\"resNFe_v1.01.xsd\">" + EncodeBase64("isto não é um documento compactado") +
            "</docZip>",
        "<docZip NSU=\"2\" schema=\"resNFe_v1.01.xsd\">não é Base64</docZip>",
        DocZip(2, "resOutro_v1.00.xsd", "<resOutro/>"),
    };
    for (const std::string& quebrado : casos) {
        TRetDistDFeInt ret;
        ret.Leitor.Arquivo = Resposta(bom + quebrado);
        EXPECT_THROW(ret.LerXml(), EZORiException) << quebrado;
    }
    // An answer without the expected root is not an exception: LerXml returns false and cStat
    // keeps its initial 0.
    TRetDistDFeInt semResposta;
    semResposta.Leitor.Arquivo = "<outraCoisa/>";
    EXPECT_FALSE(semResposta.LerXml());
    EXPECT_EQ(semResposta.cStat, 0);
}

// File names are built from the key inside the answer, so a key that is not well formed must give
// an empty NomeArq, no entry in ListaArqs and no file, while the document itself stays in docZip.
TEST(DistribuicaoDFe, AnAnswerCannotChooseWhereAFileGoes) {
    test::TComponenteDeTeste c;
    c.EscreverTabela("[NFCe_AN_H]\r\nNFeDistribuicaoDFe_1.01=https://127.0.0.1:1/NFeDistribuicaoDFe.asmx\r\n");
    const std::string chave(kChave);
    // The first key is "../" plus the last 41 digits, again 44 characters, so a check of length
    // alone would let it pass. The third is a full key followed by "/..", which a check of the
    // beginning alone would let pass.
    const std::string documentos =
        DocZip(1, "resNFe_v1.01.xsd", "<resNFe><chNFe>../" + chave.substr(3) + "</chNFe></resNFe>") +
        DocZip(2, "resNFe_v1.01.xsd", "<resNFe><chNFe>" + chave + "</chNFe></resNFe>") +
        DocZip(3, "resEvento_v1.01.xsd",
               "<resEvento><tpEvento>110111</tpEvento><chNFe>" + chave +
                   "/..</chNFe><nSeqEvento>1</nSeqEvento>"
                   "</resEvento>");
    // The handler supplies the answer itself, in a SOAP envelope like the service's. It holds
    // documentos by reference, so the exchange has to run while this test's locals are alive.
    c.nfe.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                           std::string& Retorno, int&, int&) {
        Retorno =
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
            "<nfeDistDFeInteresseResult>" +
            Resposta(documentos) +
            "</nfeDistDFeInteresseResult></soap:Body>"
            "</soap:Envelope>";
    };
    // Events are saved in this test, so the missing file of the third document is due to its key
    // and not to the setting.
    c.nfe.Configuracoes().Arquivos().SalvarEvento = true;
    TDistribuicaoDFe distribuicao(c.nfe);
    distribuicao.CNPJCPF = "11222333000181";
    ASSERT_TRUE(distribuicao.Executar());
    ASSERT_EQ(distribuicao.retDistDFeInt().docZip.size(), 3u);
    EXPECT_EQ(distribuicao.ListaArqs(), (std::vector<std::string>{distribuicao.retDistDFeInt().docZip[1].NomeArq}));
    EXPECT_TRUE(distribuicao.ListaArqs()[0].ends_with("/" + chave + "-resNFe.xml"));
    EXPECT_EQ(distribuicao.retDistDFeInt().docZip[0].NomeArq, "");
    EXPECT_EQ(distribuicao.retDistDFeInt().docZip[2].NomeArq, "");
    std::size_t salvos = 0;
    // The suffix matches -resNFe.xml as well as the event names ending in EventoNFe.xml, and the
    // walk covers the whole test folder, so a file put in the wrong subfolder is counted too.
    for (const auto& a : std::filesystem::recursive_directory_iterator(c.pasta.Path()))
        salvos += a.path().filename().string().ends_with("NFe.xml");
    EXPECT_EQ(salvos, 1u);
}

// Adds to the base fixture a distribution service bound to the same component and helpers that
// give the double something to distribute. Autorizar must run before Cancelar, because it stores
// the protocol number that the cancellation has to quote. Arquivos then shows what was really
// written, independently of what ListaArqs reports.
class DistribuicaoDFeComAutoridade : public ServicosComAutoridade {
protected:
    DistribuicaoDFeComAutoridade() {
        distribuicao.CNPJCPF = "11222333000181";
        distribuicao.cUFAutor = 35;
    }

    // Authorises a coupon at the double through a hand-made envelope; its key.
    std::string Autorizar(const test::TOpcoesNfce& o) {
        std::string nfe = c.nfe.SSL().Assinar(test::NfceDeTeste(o), "NFe", "infNFe");
        // The signed text is placed inside enviNFe, and an XML declaration is allowed only at the
        // very start of a document, so it is removed. The + 2 takes the "?>" along.
        if (nfe.starts_with("<?xml")) nfe.erase(0, nfe.find("?>") + 2);
        TNFeEnvioWebService envio(c.nfe);
        envio.URLEnvio = autoridade_->Url(TServico::Autorizacao);
        envio.SetSoapAction("http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4");
        envio.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
        envio.XMLEnvio =
            "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
            "<indSinc>1</indSinc>" +
            nfe + "</enviNFe>";
        EXPECT_TRUE(envio.Executar());
        // EXPECT is used because the ASSERT macros need a function returning void, and this one
        // returns the key. A refused coupon thus marks the test as failed while the test goes on.
        EXPECT_NE(envio.RetWS().find("<cStat>100</cStat>"), std::string::npos) << envio.RetWS();
        const std::size_t protocolo = envio.RetWS().find("<nProt>");
        // "<nProt>" has 7 characters, so the number starts 7 after the match, and 15 digits are
        // taken. Without a match nProt keeps its earlier value.
        if (protocolo != std::string::npos) nProt = envio.RetWS().substr(protocolo + 7, 15);
        return test::ChaveNfceDeTeste(o);
    }

    // Cancels the coupon authorised last.
    void Cancelar(const std::string& chave) {
        // The service works on this batch and leaves its result in it, which is why RetInfEvento
        // is read from lote after Executar.
        TEventoNFe lote;
        TInfEvento& evento = lote.Evento.New().InfEvento;
        evento.chNFe = chave;
        evento.CNPJ = "11222333000181";
        evento.tpAmb = TpcnTipoAmbiente::taHomologacao;
        // Now on São Paulo's clock, as the component writes the moment in the state's zone.
        evento.dhEvento = dfeutil::DataHoraTimeZoneModoDeteccao(c.nfe.Configuracoes().WebServices().TimeZoneConf, "SP");
        evento.tpEvento = TpcnTpEvento::teCancelamento;
        evento.nSeqEvento = 1;
        evento.detEvento.nProt = nProt;
        evento.detEvento.xJust = "Cliente desistiu da compra";
        TNFeEnvEvento servico(c.nfe, lote);
        // A failed ASSERT here leaves Cancelar but not the test that called it.
        ASSERT_TRUE(servico.Executar()) << servico.Msg();
        ASSERT_EQ(lote.Evento[0].RetInfEvento.cStat, 135);
    }

    // The saved files under the folder, relative to it.
    std::vector<std::string> Arquivos(const std::filesystem::path& pasta) const {
        std::vector<std::string> nomes;
        // The directory iterator throws on a folder that does not exist, and tests call this when
        // nothing has been saved or after removing the folder. A missing folder therefore counts
        // as empty.
        if (!std::filesystem::exists(pasta)) return nomes;
        for (const auto& a : std::filesystem::recursive_directory_iterator(pasta))
            if (a.is_regular_file()) nomes.push_back(std::filesystem::relative(a.path(), pasta).string());
        // Directory iteration has no defined order, so the names are sorted to make comparisons
        // with a fixed list possible.
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    TDistribuicaoDFe distribuicao{c.nfe};
    // Protocol number of the last coupon authorised; each call of Autorizar that finds one
    // overwrites it.
    std::string nProt;
};

TEST_F(DistribuicaoDFeComAutoridade, TheDocumentsFoundAreNamedByTheirKeyAndSavedInTheDownloadFolder) {
    const std::filesystem::path downloads = c.pasta.Path() / "downloads";
    c.nfe.Configuracoes().Arquivos().DownloadDFe.PathDownload = downloads.string();

    // Finding nothing, status 137, counts as success: Executar returns true and the file list is
    // empty.
    EXPECT_TRUE(distribuicao.Executar()) << distribuicao.Msg();
    EXPECT_EQ(distribuicao.retDistDFeInt().cStat, 137);
    EXPECT_TRUE(distribuicao.ListaArqs().empty());

    const std::string chave = Autorizar(test::NfceDeAgora(301));
    ASSERT_TRUE(distribuicao.Executar()) << distribuicao.Msg();
    const TRetDistDFeInt& ret = distribuicao.retDistDFeInt();
    EXPECT_EQ(ret.cStat, 138);
    // One authorised coupon yields two documents, the summary first and the full form second,
    // which is why ultNSU ends in 2.
    ASSERT_EQ(ret.docZip.size(), 2u);
    EXPECT_EQ(ret.docZip[0].resDFe.xNome, "FARMÁCIA TESTE LTDA");
    EXPECT_EQ(ret.ultNSU, "000000000000002");
    // ListaArqs keeps the order of arrival, summary before full form. The folder listing below is
    // sorted, so there the same two names appear the other way round.
    const std::vector<std::string> esperados = {(downloads / (chave + "-resNFe.xml")).string(),
                                                (downloads / (chave + "-nfe.xml")).string()};
    EXPECT_EQ(distribuicao.ListaArqs(), esperados);
    EXPECT_EQ(ret.docZip[1].NomeArq, esperados[1]);
    EXPECT_EQ(Arquivos(downloads), (std::vector<std::string>{chave + "-nfe.xml", chave + "-resNFe.xml"}));
    std::ifstream salvo(esperados[1], std::ios::binary);
    EXPECT_TRUE(ValidoContra(std::string(std::istreambuf_iterator<char>(salvo), {}), "procNFe_v4.00.xsd"));

    // The next call goes on from the last NSU received.
    distribuicao.ultNSU = ret.ultNSU;
    EXPECT_TRUE(distribuicao.Executar());
    EXPECT_EQ(distribuicao.retDistDFeInt().cStat, 137);
    // The list held two names after the previous call, so this also shows that it is emptied at
    // every exchange.
    EXPECT_TRUE(distribuicao.ListaArqs().empty());

    // One NSU, and one key.
    distribuicao.NSU = "1";
    ASSERT_TRUE(distribuicao.Executar());
    ASSERT_EQ(distribuicao.retDistDFeInt().docZip.size(), 1u);
    EXPECT_EQ(distribuicao.retDistDFeInt().docZip[0].schema, TSchemaDFe::schresNFe);
    // NSU outranks the key in the request, so leaving "1" here would fetch the summary again
    // instead of asking by key.
    distribuicao.NSU.clear();
    distribuicao.chNFe = chave;
    ASSERT_TRUE(distribuicao.Executar());
    ASSERT_EQ(distribuicao.retDistDFeInt().docZip.size(), 1u);
    EXPECT_EQ(distribuicao.retDistDFeInt().docZip[0].schema, TSchemaDFe::schprocNFe);
}

TEST_F(DistribuicaoDFeComAutoridade, EventsAreListedAlwaysAndSavedOnlyWhenEventsAreSaved) {
    TArquivosConfNFe& arquivos = c.nfe.Configuracoes().Arquivos();
    const std::filesystem::path downloads = c.pasta.Path() / "downloads";
    arquivos.DownloadDFe.PathDownload = downloads.string();
    const std::string chave = Autorizar(test::NfceDeAgora(304));
    Cancelar(chave);
    // Event files are named by type, key and two-digit sequence, the Id of the event without its
    // "ID".
    const std::string evento = "110111" + chave + "01";

    arquivos.SalvarEvento = false;
    ASSERT_TRUE(distribuicao.Executar()) << distribuicao.Msg();
    const TRetDistDFeInt& ret = distribuicao.retDistDFeInt();
    ASSERT_EQ(ret.docZip.size(), 4u);
    EXPECT_EQ(ret.docZip[2].resEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(ret.docZip[3].procEvento.RetinfEvento.cStat, 135);
    EXPECT_EQ(ret.docZip[3].procEvento.detEvento.nProt, nProt);
    // The names of the event documents are worked out and listed even though saving is off; the
    // folder listing below shows just the two files of the coupon.
    ASSERT_EQ(distribuicao.ListaArqs().size(), 4u);
    EXPECT_TRUE(distribuicao.ListaArqs()[2].ends_with("/" + evento + "-resEventoNFe.xml"));
    EXPECT_TRUE(distribuicao.ListaArqs()[3].ends_with("/" + evento + "-procEventoNFe.xml"));
    EXPECT_EQ(Arquivos(downloads), (std::vector<std::string>{chave + "-nfe.xml", chave + "-resNFe.xml"}));

    // The folder is emptied so that the next listing shows the second run alone. ultNSU is not
    // advanced in this test, so the same four documents come again.
    std::filesystem::remove_all(downloads);
    arquivos.SalvarEvento = true;
    ASSERT_TRUE(distribuicao.Executar());
    EXPECT_EQ(Arquivos(downloads),
              (std::vector<std::string>{evento + "-procEventoNFe.xml", evento + "-resEventoNFe.xml", chave + "-nfe.xml",
                                        chave + "-resNFe.xml"}));
    std::ifstream salvo(distribuicao.ListaArqs()[3], std::ios::binary);
    EXPECT_TRUE(ValidoContra(std::string(std::istreambuf_iterator<char>(salvo), {}), "procEventoNFe_v1.00.xsd"));
}

TEST_F(DistribuicaoDFeComAutoridade, TheFolderFollowsTheEmissionDateOnlyWhenAskedAndSavingCanBeOff) {
    TArquivosConfNFe& arquivos = c.nfe.Configuracoes().Arquivos();
    const std::filesystem::path downloads = c.pasta.Path() / "downloads";
    arquivos.DownloadDFe.PathDownload = downloads.string();
    arquivos.SetSepararPorMes(true);
    // A coupon of next month, on the double's clock.
    const std::string emissao = test::DataHoraSP(std::chrono::hours(24 * 40));
    // The double's clock is moved to the emission moment, so that the coupon is not in its future.
    // Forty days is longer than any month, so the emission month always differs from the current
    // one and the two folder rules can be told apart.
    autoridade_->FixarRelogio(emissao);
    test::TOpcoesNfce o = test::NfceDeAgora(302);
    o.Emissao = emissao;
    const std::string chave = Autorizar(o);
    // Characters 0 to 3 and 5 to 6 of the date give the folder name: 2026-12-01 becomes 202612.
    const std::string mesDaEmissao = emissao.substr(0, 4) + emissao.substr(5, 2);
    const std::string mesCorrente = TDateTime::Now().Format("YYYYMM");

    arquivos.EmissaoPathNFe = true;
    ASSERT_TRUE(distribuicao.Executar());
    EXPECT_EQ(Arquivos(downloads), (std::vector<std::string>{mesDaEmissao + "/" + chave + "-nfe.xml",
                                                             mesDaEmissao + "/" + chave + "-resNFe.xml"}));

    std::filesystem::remove_all(downloads);
    arquivos.EmissaoPathNFe = false;
    // With saving off the paths are still worked out and listed, now under the current month
    // because EmissaoPathNFe is off too, but no file is written.
    arquivos.Salvar = false;
    ASSERT_TRUE(distribuicao.Executar());
    ASSERT_EQ(distribuicao.ListaArqs().size(), 2u);
    EXPECT_EQ(distribuicao.ListaArqs()[0], (downloads / mesCorrente / (chave + "-resNFe.xml")).string());
    EXPECT_TRUE(Arquivos(downloads).empty());
}

// clang-format off
TEST_F(DistribuicaoDFeComAutoridade, AnAnswersOwnTextsKeepTheirAccentsAndABrokenDocumentFailsTheExchange) {
    autoridade_->Injetar({.servico = TServico::Distribuicao, .tipo = test::TTipoFalha::CStat, .cStat = 656,
                          .xMotivo = "Rejeição: Consumo Indevido (Deve ser utilizado o ultNSU nas solicitações)"});
    // With this set, the rejection comes back as false from Executar; it is cleared further down
    // so that the error reaches ErroDe as an exception.
    c.tratarErros = true;
    EXPECT_FALSE(distribuicao.Executar());
    EXPECT_EQ(distribuicao.retDistDFeInt().cStat, 656);
    EXPECT_EQ(distribuicao.Msg(), "Rejeição: Consumo Indevido (Deve ser utilizado o ultNSU nas solicitações)");
    EXPECT_NE(c.log.back().find("Status Descrição: Rejeição: Consumo Indevido"), std::string::npos) << c.log.back();

    c.tratarErros = false;
    // A coupon is authorised first so that the double has a document to send; with none it would
    // have no docZip to break.
    Autorizar(test::NfceDeAgora(303));
    autoridade_->Injetar({.servico = TServico::Distribuicao, .tipo = test::TTipoFalha::DocZipQuebrado});
    const std::string erro = test::ErroDe([&] { distribuicao.Executar(); });
    // The text joins the service's general message with the cause found by the reader, so a broken
    // document is reported as a failed exchange and leaves no file names behind.
    EXPECT_EQ(erro, "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.\r\n"
                    "Dados compactados inválidos");
    EXPECT_TRUE(distribuicao.ListaArqs().empty());
}
// clang-format on

}  // namespace
}  // namespace zori
