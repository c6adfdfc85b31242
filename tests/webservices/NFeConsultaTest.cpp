// The protocol query: the request, the key it takes, the reply reader, and the service
// against the authority double for an authorised, an unknown and a cancelled document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "tests/support/AmostrasReais.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeConsulta.h"
#include "webservices/servicos/NFeRecepcao.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using test::NfceDeTeste;
using test::TOpcoesNfce;
using test::TServico;

// Checks the protocol query from its parts up to whole exchanges: the request text, the splitting
// of events, the reply reader, and then the service. In the service tests a coupon is authorised
// through a separate collection, loaded again without its protocol, and queried by key, so
// whatever protocol it ends up with came from the query. Where the authority would not give the
// wanted answer, an OnTransmit handler supplies the reply in its place. The results are then
// compared in the service object, in the loaded document and in the saved files. This helper reads
// those files in binary, so line breaks compare byte for byte.
std::string LerArquivo(const fs::path& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

// The text of the first element of that name in a text.
std::string Campo(const std::string& texto, const std::string& tag) {
    // Only a tag without attributes matches, and the search starts at the beginning of the text.
    // Callers that want a later element cut the text first.
    const std::size_t inicio = texto.find("<" + tag + ">");
    if (inicio == std::string::npos) return {};
    // The 2 stands for the angle brackets: for cStat the value starts 5 + 2 = 7 characters after
    // the tag's start.
    const std::size_t valor = inicio + tag.size() + 2;
    return texto.substr(valor, texto.find("</" + tag + ">", valor) - valor);
}

// Every file below a folder whose name ends so.
std::vector<fs::path> ArquivosTerminadosEm(const fs::path& pasta, std::string_view fim) {
    // The order of a recursive directory walk is unspecified, so callers check that exactly one
    // file was found before they take the first.
    std::vector<fs::path> achados;
    for (const auto& item : fs::recursive_directory_iterator(pasta))
        if (item.path().filename().string().ends_with(fim)) achados.push_back(item.path());
    return achados;
}

TEST(ConsSitNFe, TheRequestIsExactValidAndEscaped) {
    TConsSitNFe pedido;
    pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
    pedido.chNFe = test::kChaveNfceTeste;
    pedido.Versao = "4.00";
    const std::string xml = pedido.GerarXML();
    EXPECT_EQ(xml,
              "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<xServ>CONSULTAR</xServ><chNFe>" +
                  std::string(test::kChaveNfceTeste) + "</chNFe></consSitNFe>");
    EXPECT_TRUE(test::ValidoContra(xml, "consSitNFe_v4.00.xsd"));
    EXPECT_EQ(pedido.ObterNomeArquivo(), std::string(test::kChaveNfceTeste) + "-ped-sit.xml");
    // GerarXML does not refuse a malformed key, it only escapes it. Checking the key is the work
    // of SetNFeChave in the service.
    pedido.chNFe = "1<2&3";
    EXPECT_NE(pedido.GerarXML().find("<chNFe>1&lt;2&amp;3</chNFe>"), std::string::npos);
}

TEST(ElementosProcEventoNFe, OnlyCompleteEventElementsAreEvents) {
    const std::string a = "<procEventoNFe versao=\"1.00\"><evento>A</evento></procEventoNFe>";
    const std::string b = "<procEventoNFe versao=\"1.00\"><evento>B</evento></procEventoNFe>";
    struct Caso {
        std::string texto;
        std::vector<std::string> eventos;
    };
    // The cases cover no event, two adjacent events, two events with line breaks between them,
    // which must not enter the results, and a second event cut before its closing tag, which is
    // dropped while the complete one before it is kept.
    const Caso casos[] = {
        {"<retConsSitNFe><cStat>100</cStat></retConsSitNFe>", {}},
        {"<retConsSitNFe>" + a + b + "</retConsSitNFe>", {a, b}},
        {"<retConsSitNFe>\r\n  " + a + "\r\n  " + b + "\r\n</retConsSitNFe>", {a, b}},
        {"<retConsSitNFe>" + a + "<procEventoNFe versao=\"1.00\"><evento>cortado</retConsSitNFe>", {a}},
    };
    for (const Caso& caso : casos) EXPECT_EQ(ElementosProcEventoNFe(caso.texto), caso.eventos) << caso.texto;
}

TEST(RetConsSitNFe, ReadsTheProtocolOfARealDocumentAndTheCancellationGroup) {
    PULAR_SEM_AMOSTRAS();
    // Moments are read as the instants they name, here on a clock of their own zone.
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    const std::string amostra = LerArquivo(teste::PastaAmostras() / "sped-nfe__nfe_layout4_com_prot.xml");
    const std::size_t inicio = amostra.find("<protNFe");
    ASSERT_NE(inicio, std::string::npos);
    // The 10 is the length of the closing tag </protNFe>, so the cut includes it and the protocol
    // can be put whole into another reply.
    const std::string protocolo = amostra.substr(inicio, amostra.find("</protNFe>") + 10 - inicio);
    TRetConsSitNFe r("4.00");
    // The reply's own moment and application version differ from those inside the protocol (1
    // October against 25 September, RS20180914 against RS201809141107). A reader that mixed the
    // two levels would fail the checks below.
    r.XmlRetorno =
        "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
        "<verAplic>RS20180914</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
        "<cUF>43</cUF><dhRecbto>2018-10-01T10:00:00-03:00</dhRecbto>"
        "<chNFe>43180906929383000163550010000000261000010301</chNFe>" +
        protocolo + "</retConsSitNFe>";
    ASSERT_TRUE(r.LerXml()) << r.Erro();
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.cUF, 43);
    EXPECT_EQ(r.chNFe, "43180906929383000163550010000000261000010301");
    EXPECT_EQ(r.protNFe.nProt, "143180006932433");
    EXPECT_EQ(r.protNFe.digVal, "Hwr3X8T6PR7EUzdSHZYeHpn14e4=");
    EXPECT_EQ(r.protNFe.chDFe, r.chNFe);
    EXPECT_EQ(r.protNFe.dhRecbto, TDateTime::Encode(2018, 9, 25, 16, 21, 5));
    EXPECT_EQ(r.protNFe.verAplic, "RS201809141107");
    EXPECT_EQ(r.protNFe.pVersao, "4.00");
    EXPECT_TRUE(r.XMLprotNFe.starts_with("<protNFe versao=\"4.00\">")) << r.XMLprotNFe;
    // Without an infCanc group the cancellation record keeps its zero status, which tells it apart
    // from the reply read next.
    EXPECT_EQ(r.retCancNFe.cStat, 0);

    // Single-quoted attributes come out in double quotes; an apostrophe in a text stays.
    TRetConsSitNFe aspas("4.00");
    // This reply carries the older cancellation group infCanc beside the protocol. Its number and
    // status must go to retCancNFe and leave the protocol's Id in protNFe.
    aspas.XmlRetorno =
        "<retConsSitNFe versao='4.00'><cStat>101</cStat><protNFe versao='4.00'><infProt Id='ID1'>"
        "<xMotivo>Autorizado d'agora</xMotivo></infProt></protNFe><infCanc><cStat>101</cStat>"
        "<nProt>135000000000009</nProt><dhRecbto>2018-10-02T11:00:00-03:00</dhRecbto></infCanc>"
        "</retConsSitNFe>";
    ASSERT_TRUE(aspas.LerXml()) << aspas.Erro();
    EXPECT_EQ(aspas.XMLprotNFe,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><xMotivo>Autorizado d'agora</xMotivo></infProt></protNFe>");
    EXPECT_EQ(aspas.protNFe.Id, "ID1");
    EXPECT_EQ(aspas.retCancNFe.cStat, 101);
    EXPECT_EQ(aspas.retCancNFe.nProt, "135000000000009");

    // No protocol for a situation that comes without one; no root, no reading.
    TRetConsSitNFe desconhecida("4.00");
    // A real protocol is put into the reply on purpose: the empty results below then show that
    // status 217 decides, and not a missing element.
    desconhecida.XmlRetorno = "<retConsSitNFe><cStat>217</cStat>" + protocolo + "</retConsSitNFe>";
    ASSERT_TRUE(desconhecida.LerXml());
    EXPECT_EQ(desconhecida.XMLprotNFe, "");
    EXPECT_EQ(desconhecida.protNFe.nProt, "");
    for (const std::string ruim : {"", "<retConsSitNFe><cStat>100</retConsSitNFe>"}) {
        TRetConsSitNFe outra("4.00");
        outra.XmlRetorno = ruim;
        EXPECT_FALSE(outra.LerXml()) << ruim;
        EXPECT_FALSE(outra.Erro().empty());
    }
}

TEST(RetConsSitNFe, ReadsEachEventOfTheAnswerAsAProcessedEvent) {
    PULAR_SEM_AMOSTRAS();
    // A real processed event (a correction letter) inside a situation reply.
    std::string evento = LerArquivo(teste::PastaAmostras() /
                                    "sped-da__110110-53181011028793000173550010000066701204276800-1-procEventoNfe.xml");
    // An XML declaration is allowed only at the very start of a document, so it has to go before
    // the event is placed inside the reply.
    evento = RemoverDeclaracaoXML(evento);
    TRetConsSitNFe r("4.00");
    r.XmlRetorno =
        "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>1</tpAmb>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>" +
        evento + "</retConsSitNFe>";
    ASSERT_TRUE(r.LerXml()) << r.Erro();
    ASSERT_EQ(r.procEventoNFe.Count(), 1u);
    // The event has two halves: InfEvento holds what was requested, and retEvento what the
    // authority answered, with its protocol and status 135.
    const TRetEventoNFe& lido = r.procEventoNFe[0].RetEventoNFe;
    EXPECT_EQ(lido.InfEvento.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(lido.InfEvento.chNFe, "53181011028793000173550010000066701204276800");
    ASSERT_EQ(lido.retEvento.Count(), 1u);
    EXPECT_EQ(lido.retEvento[0].RetInfEvento.nProt, "353180043800804");
    EXPECT_EQ(lido.retEvento[0].RetInfEvento.cStat, 135);
    EXPECT_TRUE(lido.XML.starts_with("<procEventoNFe")) << lido.XML.substr(0, 80);
}

class NFeConsultaTest : public test::ServicosComAutoridade {
protected:
    // The query is bound to notas, so a test that expects the document to change loads it there
    // first and then queries it by key.
    TNFeConsulta consulta{c.nfe, notas};

    // Authorises the coupon at the double (through a collection of its own) and returns its
    // protocol number.
    std::string Autorizar(const TOpcoesNfce& o) {
        // The separate collection keeps the authorisation result away from the document the query
        // will work on. Sharing one would let a test pass with a protocol that the query did not
        // bring.
        TNotasFiscais enviadas(c.nfe);
        CarregarNfce(enviadas, o);
        TNFeRecepcao lote(c.nfe, enviadas);
        lote.SetLote("1");
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed
        // authorisation is recorded here and the test goes on.
        EXPECT_TRUE(lote.Executar()) << lote.Msg();
        return lote.Protocolo();
    }

    // Answers every exchange, in place of the authority, with a situation reply of this
    // content: for answers the double never gives.
    void ResponderCom(const std::string& conteudo) {
        // The content is captured by value because the handler runs during a later Executar, after
        // this call has returned. The four request arguments stay unnamed, since the answer does
        // not depend on them.
        c.nfe.OnTransmit = [conteudo](const std::string&, const std::string&, const std::string&, const std::string&,
                                      std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode) {
            HTTPResultCode = 200;
            InternalErrorCode = 0;
            Resposta =
                "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                "<nfeResultMsg><retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                conteudo + "</retConsSitNFe></nfeResultMsg></soap12:Body></soap12:Envelope>";
        };
    }
};

TEST_F(NFeConsultaTest, TheKeyIsStoredAsItsDigitsAndAnInvalidOneRefused) {
    consulta.SetNFeChave("NFe" + std::string(test::kChaveNfceTeste));
    EXPECT_EQ(consulta.NFeChave(), test::kChaveNfceTeste);
    std::string digitoErrado = test::kChaveNfceTeste;
    // A last digit of 0 becomes 1 and any other becomes 0, so the check digit is wrong whatever
    // the test key ends in.
    digitoErrado.back() = digitoErrado.back() == '0' ? '1' : '0';
    EXPECT_EQ(test::ErroDe([&] { consulta.SetNFeChave(digitoErrado); }), "Chave \"" + digitoErrado + "\" inválida.");
    // The refused key must not replace the one stored before it.
    EXPECT_EQ(consulta.NFeChave(), test::kChaveNfceTeste);
}

TEST_F(NFeConsultaTest, AnAuthorisedDocumentGetsItsProtocolAndItsProcessedForm) {
    const TOpcoesNfce o = test::NfceDeAgora(31);
    const std::string nProt = Autorizar(o);
    NotaFiscal& nota = CarregarNfce(o);
    consulta.SetNFeChave(nota.NumID());
    // The query compares digests without regard to letter case; one that differs otherwise
    // is refused and leaves the document as it was.
    std::string& digest = nota.NFe().signature.DigestValue;
    const std::string original = digest;
    // The first character is replaced by one that differs even when case is ignored: a digest
    // starting with A or a gets B, any other gets A. A mere change of case would be accepted and
    // prove nothing.
    digest = (SameText(original.substr(0, 1), "A") ? "B" : "A") + original.substr(1);
    EXPECT_EQ(test::ErroDe([&] { consulta.Executar(); }),
              "\r\nDigestValue do documento " + nota.NumID() + " não confere.");
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
    // Lower case is the accepted difference: the same digest in other letters must not stop the
    // query that follows.
    digest = LowerCase(original);

    ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
    // digest is a reference into the loaded document, so the original text is put back before the
    // document is compared further.
    digest = original;
    EXPECT_EQ(consulta.DadosMsg(),
              "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
              "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                  nota.NumID() + "</chNFe></consSitNFe>");
    EXPECT_EQ(consulta.cStat(), 100);
    // The number equals the one that the authorisation returned, and it must show up in the
    // service, in the protocol read from the reply and in the document's own record.
    EXPECT_EQ(consulta.Protocolo(), nProt);
    EXPECT_FALSE(consulta.DhRecbto().IsEmpty());
    EXPECT_EQ(consulta.Msg(), "Autorizado o uso da NF-e");
    EXPECT_EQ(consulta.protNFe().nProt, nProt);
    EXPECT_EQ(consulta.protNFe().Versao, "4.00");
    EXPECT_EQ(consulta.RetNFeDFe(), "");
    EXPECT_EQ(nota.NFe().procNFe.nProt, nProt);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    // The saved file and the document in memory must be the same text, valid as a processed
    // document, with the signature over infNFe still verifying after the protocol was joined to
    // it.
    const std::string salvo = c.LerSalvo(nota.NumID() + "-nfe.xml");
    EXPECT_EQ(salvo, nota.XMLOriginal());
    EXPECT_TRUE(test::ValidoContra(salvo, "procNFe_v4.00.xsd"));
    EXPECT_TRUE(Xmlsec1Verifica(salvo, "infNFe"));
    // The request and the answer are saved under the key.
    EXPECT_NE(c.LerSalvo(nota.NumID() + "-sit.xml").find("<cStat>100</cStat>"), std::string::npos);
}

TEST_F(NFeConsultaTest, AReplyWithoutItsVersionGivesTheProcessedFormTheServicesAndTheRecordNone) {
    const TOpcoesNfce o = test::NfceDeAgora(33);
    Autorizar(o);
    NotaFiscal& nota = CarregarNfce(o);
    // The double's own answer for the key, its version attribute taken out.
    TNotasFiscais nenhuma(c.nfe);
    // Bound to an empty collection, this first query only fetches the reply. The document in notas
    // stays without a protocol until the second query.
    TNFeConsulta primeira(c.nfe, nenhuma);
    primeira.SetNFeChave(nota.NumID());
    ASSERT_TRUE(primeira.Executar()) << primeira.Msg();
    std::string semVersao = primeira.RetWS();
    const std::size_t atributo = semVersao.find(" versao=\"4.00\"");
    ASSERT_NE(atributo, std::string::npos) << semVersao;
    // The same attribute may also occur further in, on the protocol. Being before the first
    // closing bracket proves that the one found belongs to the root.
    ASSERT_LT(atributo, semVersao.find('>')) << "the attribute of the reply's root";
    semVersao.erase(atributo, std::string_view(" versao=\"4.00\"").size());
    c.nfe.OnTransmit = [semVersao](const std::string&, const std::string&, const std::string&, const std::string&,
                                   std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode) {
        HTTPResultCode = 200;
        InternalErrorCode = 0;
        Resposta =
            "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
            "<nfeResultMsg>" +
            semVersao + "</nfeResultMsg></soap12:Body></soap12:Envelope>";
    };

    consulta.SetNFeChave(nota.NumID());
    ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
    EXPECT_EQ(consulta.cStat(), 100);
    // The record keeps the version as the reply gave it, which is empty, while the processed form
    // needs one to be valid and takes the service's version instead.
    EXPECT_EQ(nota.NFe().procNFe.Versao, "");
    EXPECT_TRUE(nota.XMLOriginal().find("<nfeProc") != std::string::npos) << nota.XMLOriginal().substr(0, 200);
    EXPECT_NE(nota.XMLOriginal().find("versao=\"" + consulta.VersaoServico() + "\""), std::string::npos);
    EXPECT_TRUE(test::ValidoContra(nota.XMLOriginal(), "procNFe_v4.00.xsd"));
}

TEST_F(NFeConsultaTest, AnUnknownDocumentIsFalseRaisesNothingAndIsLeftAsItWas) {
    // The coupon is loaded but not authorised, so the authority has no record of its key and
    // answers 217.
    NotaFiscal& nota = CarregarNfce(test::NfceDeAgora(32));
    const std::string antes = nota.XMLOriginal();
    consulta.SetNFeChave(nota.NumID());
    EXPECT_FALSE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 217);
    EXPECT_EQ(consulta.Msg(), consulta.XMotivo());
    EXPECT_EQ(consulta.Protocolo(), "");
    EXPECT_EQ(nota.XMLOriginal(), antes);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 0);
    EXPECT_EQ(c.LerSalvo(nota.NumID() + "-nfe.xml"), antes) << "as signed";
}

TEST_F(NFeConsultaTest, ACancelledDocumentGetsItsCombinedFileAndItsEvents) {
    const TOpcoesNfce o = test::NfceDeAgora(33);
    const std::string nProt = Autorizar(o);
    const std::string chave = test::ChaveNfceDeTeste(o);
    const std::string cancelamento = Cancelar(chave, nProt);
    // Campo finds the first cStat of the reply, which is the batch's: 128 says that the batch was
    // processed, not yet that the event was registered.
    ASSERT_EQ(Campo(cancelamento, "cStat"), "128") << cancelamento;
    NotaFiscal& nota = CarregarNfce(o);
    consulta.SetNFeChave(chave);
    // The request to extract events has to be made before Executar, which writes the combined file
    // and the event files that the test looks for.
    consulta.SetExtrairEventos(true);

    ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
    EXPECT_EQ(consulta.cStat(), 101);
    // The cancellation decides: its protocol, its moment and its reason.
    EXPECT_EQ(consulta.Protocolo(), Campo(cancelamento.substr(cancelamento.find("<retEvento")), "nProt"));
    EXPECT_NE(consulta.Protocolo(), nProt);
    EXPECT_FALSE(consulta.DhRecbto().IsEmpty());
    EXPECT_EQ(consulta.Msg(), Campo(cancelamento.substr(cancelamento.find("<retEvento")), "xMotivo"));
    // The authorisation protocol is still available here, although Protocolo now gives the
    // cancellation's.
    EXPECT_EQ(consulta.protNFe().nProt, nProt);
    ASSERT_EQ(consulta.procEventoNFe().Count(), 1u);
    const TRetEventoNFe& evento = consulta.procEventoNFe()[0].RetEventoNFe;
    EXPECT_EQ(evento.InfEvento.tpEvento, TpcnTpEvento::teCancelamento);
    ASSERT_EQ(evento.retEvento.Count(), 1u);
    EXPECT_EQ(evento.retEvento[0].RetInfEvento.cStat, 135);
    const std::string combinado = consulta.RetNFeDFe();
    EXPECT_TRUE(combinado.starts_with(std::string(kDeclaracaoUTF8) + "<NFeDFe><procNFe versao=\"4.00\"><NFe xmlns="))
        << combinado.substr(0, 200);
    EXPECT_NE(combinado.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    // The element name occurs twice in a row by design: an outer one with version 4.00 wraps the
    // event, which is a procEventoNFe of its own. This is why the text also ends with two such
    // closing tags.
    EXPECT_NE(combinado.find("</procNFe><procEventoNFe versao=\"4.00\"><procEventoNFe"), std::string::npos);
    EXPECT_TRUE(combinado.ends_with("</procEventoNFe></procEventoNFe></NFeDFe>"));
    EXPECT_EQ(LerArquivo(fs::path(nota.CalcularPathArquivo()) / (chave + "-NFeDFe.xml")), combinado);

    // Each event on its own, named by its identifier, valid as a processed event.
    const std::vector<fs::path> eventos = ArquivosTerminadosEm(c.pasta.Path(), "-procEventoNFe.xml");
    ASSERT_EQ(eventos.size(), 1u);
    // The name is the event identifier without its ID prefix: type 110111, the 44 digits of the
    // key and sequence 01, 52 digits together.
    EXPECT_EQ(eventos[0].filename().string(), "110111" + chave + "01-procEventoNFe.xml");
    EXPECT_TRUE(test::ValidoContra(LerArquivo(eventos[0]), "procEventoNFe_v1.00.xsd"));
    EXPECT_TRUE(Xmlsec1Verifica(LerArquivo(eventos[0]), "infEvento"));
}

// A processed event of a cancellation registered under the given protocol, as an answer
// carries it.
std::string EventoDeCancelamento(const std::string& chave, int tpEvento, const std::string& nProt,
                                 const std::string& dhRegEvento) {
    // The type goes into the identifier, the tpEvento fields and the reason text, so the message
    // alone tells which of several events was chosen.
    const std::string tipo = std::to_string(tpEvento);
    return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID" + tipo + chave + "01\"><chNFe>" +
           chave + "</chNFe><tpEvento>" + tipo +
           "</tpEvento></infEvento></evento>"
           "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><xMotivo>Registrado " +
           tipo + "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo + "</tpEvento><dhRegEvento>" + dhRegEvento +
           "</dhRegEvento><nProt>" + nProt + "</nProt></infEvento></retEvento></procEventoNFe>";
}

TEST_F(NFeConsultaTest, TheLastCancellationOfTheAnswerDecidesEvenUnderAnAuthorisedSituation) {
    // Answers the double does not give: the situation still authorised, and two
    // cancellations registered for the document.
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    // The moments below carry the offset -03:00 and are compared with plain local times, so the
    // process has to run in that zone for 11:00 to read as 11.
    const std::string chave = test::ChaveNfceDeTeste(test::NfceDeAgora(35));
    ResponderCom(
        "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
        "<dhRecbto>2026-12-12T11:30:00-03:00</dhRecbto><chNFe>" +
        chave + "</chNFe><protNFe versao=\"4.00\"><infProt><chNFe>" + chave +
        "</chNFe><nProt>135000000000001"
        "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>" +
        EventoDeCancelamento(chave, 110111, "135000000000002", "2026-12-12T10:00:00-03:00") +
        EventoDeCancelamento(chave, 110112, "135000000000003", "2026-12-12T11:00:00-03:00"));
    consulta.SetNFeChave(chave);
    EXPECT_TRUE(consulta.Executar()) << consulta.Msg();
    EXPECT_EQ(consulta.cStat(), 100);
    // Of the cancellations at 10:00 (number ending in 2) and at 11:00 (ending in 3), the last one
    // gives protocol, moment and message, while the status stays the 100 of the reply.
    EXPECT_EQ(consulta.Protocolo(), "135000000000003");
    EXPECT_EQ(consulta.DhRecbto(), TDateTime::Encode(2026, 12, 12, 11));
    // The answer's own instant is the authority's clock, not the document's.
    EXPECT_EQ(consulta.DhResposta(), TDateTime::Encode(2026, 12, 12, 11, 30));
    EXPECT_EQ(consulta.Msg(), "Registrado 110112");
    EXPECT_EQ(consulta.protNFe().nProt, "135000000000001");
    // The earlier cancellation is not used for the result but is still kept in the list.
    EXPECT_EQ(consulta.procEventoNFe().Count(), 2u);
}

TEST_F(NFeConsultaTest, NamesAndFoldersTakenFromAnAnswerAreOnlyDigits) {
    // An answer no authority would give: an event whose identifier and issuer try to leave
    // the events folder.
    const std::string chave = test::ChaveNfceDeTeste(test::NfceDeAgora(34));
    // With this setting the CNPJ, here ../../x, is used for the folder as well, so the folder name
    // is put to the test along with the file name.
    c.nfe.Configuracoes().Arquivos().SepararPorCNPJ = true;
    ResponderCom("<tpAmb>2</tpAmb><cStat>101</cStat><xMotivo>Cancelada</xMotivo><chNFe>" + chave +
                 "</chNFe>"
                 "<procEventoNFe versao=\"1.00\"><evento><infEvento Id=\"ID../../../../../../../../tmp/invadido"
                 "-procEventoNFe.xml-1234567890123\"><CNPJ>../../x</CNPJ><tpEvento>110111</tpEvento></infEvento>"
                 "</evento></procEventoNFe>");
    consulta.SetNFeChave(chave);
    consulta.SetExtrairEventos(true);
    EXPECT_TRUE(consulta.Executar()) << consulta.Msg();
    // The search runs below the test's own folder, so finding the one file there shows that it was
    // not written elsewhere.
    const std::vector<fs::path> eventos = ArquivosTerminadosEm(c.pasta.Path(), "-procEventoNFe.xml");
    ASSERT_EQ(eventos.size(), 1u);
    // Fourteen digits and the fixed suffix make up the whole name: none of the dots, slashes or
    // letters from the identifier may remain in it.
    EXPECT_TRUE(std::regex_match(eventos[0].filename().string(), std::regex(R"(\d{14}-procEventoNFe\.xml)")))
        << eventos[0];
    EXPECT_EQ(eventos[0].parent_path().string().find(".."), std::string::npos) << eventos[0];
}

}  // namespace
}  // namespace zori
