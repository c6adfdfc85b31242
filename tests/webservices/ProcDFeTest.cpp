// The protocol holder's processed document (TProcDFe::GerarXML), from the two texts given and
// from the files and fields it builds them from: every form is valid against the official
// processed-document schema, and the text is the one the collection's processed-document
// writer gives, without the XML declaration in front.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "collection/ProcNFeW.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/support/ConferenciaXml.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "webservices/mensagens/RetConsSitNFe.h"

namespace zori {
namespace {

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The whole attribute, name and quotes included: it is handed to the holder as it is and appears
// unchanged in the nfeProc start tag.
constexpr std::string_view kNameSpace = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

class ProcDFe : public teste::NFCeAssinadaComProtocolo {
protected:
    // The holder a protocol-query reply makes, its document in a file.
    TProcDFe ComDocumento() {
        // Only the document's path is set. Each test adds one source for the protocol: the
        // holder's own fields, a receipt-query reply or a protocol-query reply.
        TProcDFe p("4.00", "NFe", kNameSpace);
        p.PathDFe = Gravar("nfe.xml", assinada);
        return p;
    }
    // The text the collection's writer gives for the same pair.
    static std::string DoEscritor(const std::string& documento, const std::string& protocolo) {
        TProcNFe proc;
        proc.Versao = "4.00";
        proc.XML_NFe = documento;
        proc.XML_prot = protocolo;
        // A failure here is recorded without stopping the test, so the caller still gets whatever
        // text the writer left.
        EXPECT_TRUE(GerarXMLProcNFe(proc)) << proc.Gerador.ListaDeAlertas.front();
        return proc.Gerador.ArquivoFormatoXML;
    }
};

TEST_F(ProcDFe, TheTextsGivenAreWrappedAsTheCollectionsWriterWrapsThemWithoutADeclaration) {
    TProcDFe p("4.00", "NFe", kNameSpace);
    p.XML_DFe = assinada;
    // The declaration in front of the protocol must be dropped, since XML allows one only at the
    // very start of a document; the ends_with check below would still pass with it left in, but
    // the comparison with the writer and the schema check would not.
    p.XML_prot = std::string(kDeclaracao) + Protocolo(chave);
    const std::string processado = p.GerarXML();
    EXPECT_TRUE(processado.starts_with("<nfeProc versao=\"4.00\" " + std::string(kNameSpace) + "><NFe xmlns"))
        << processado.substr(0, 120);
    EXPECT_TRUE(processado.ends_with(Protocolo(chave) + "</nfeProc>"));
    EXPECT_EQ(std::string(kDeclaracao) + processado, DoEscritor(assinada, p.XML_prot));
    EXPECT_EQ(quiravel::test::ErrosDeSchema(processado, "procNFe_v4.00.xsd"), "");

    // A processed document given as the document gives only its NFe element.
    TProcDFe outra("4.00", "NFe", kNameSpace);
    // Feeding the result back in must give the same text again, not an nfeProc nested inside
    // another.
    outra.XML_DFe = std::string(kDeclaracao) + processado;
    outra.XML_prot = Protocolo(chave);
    EXPECT_EQ(outra.GerarXML(), processado);

    // Only one of the texts: nothing is built and nothing read.
    TProcDFe metade("4.00", "NFe", kNameSpace);
    // The path leads nowhere on purpose: reading it would raise the missing-file error, so an
    // empty result shows that one given text is enough to keep the files out of it.
    metade.XML_DFe = assinada;
    metade.PathDFe = "/nonexistent/nfe.xml";
    EXPECT_EQ(metade.GerarXML(), "");
}

TEST_F(ProcDFe, EachFileFormBuildsTheProtocolTheSchemaAccepts) {
    // Offset 25 with length 9 is the document number inside the 44-digit access key, so the two
    // keys differ in nothing else.
    const std::string outraChave = std::string(chave).replace(25, 9, "000000999");
    std::vector<std::pair<const char*, TProcDFe>> modos;

    TProcDFe campos = ComDocumento();
    campos.tpAmb = TpcnTipoAmbiente::taHomologacao;
    campos.verAplic = "SP_NFCE_PL_009_V400";
    campos.dhRecbto = TDateTime::Encode(2026, 12, 12, 10, 31, 5);
    campos.nProt = "ID" + std::string(kProtocolo);  // reduced to its digits
    campos.digVal = digest;
    campos.cStat = 100;
    campos.xMotivo = "Autorizado o uso da NF-e";
    modos.emplace_back("holder's fields", campos);

    TProcDFe recibo = ComDocumento();
    // The other key's protocol comes first, so the right one has to be found by key and not by
    // position.
    recibo.PathRetConsReciDFe = Gravar("rec.xml", "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                                                      Protocolo(outraChave) + Protocolo(chave) + "</retConsReciNFe>");
    modos.emplace_back("receipt-query reply", recibo);

    TProcDFe situacao = ComDocumento();
    // The reply has its own tpAmb, verAplic, cStat and xMotivo outside the protocol, with the
    // protocol nested after them.
    situacao.PathRetConsSitDFe = Gravar("sit.xml",
                                        "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>RESPOSTA</verAplic>"
                                        "<cStat>100</cStat><xMotivo>Consulta</xMotivo><cUF>35</cUF>" +
                                            Protocolo(chave) + "</retConsSitNFe>");
    modos.emplace_back("protocol-query reply", situacao);

    // Bound by reference because GerarXML changes the holder: the checks read back the key and
    // texts it stored, and the second call runs on that changed state and must give the same
    // document.
    for (auto& [modo, p] : modos) {
        const std::string processado = p.GerarXML();
        EXPECT_EQ(quiravel::test::ErrosDeSchema(processado, "procNFe_v4.00.xsd"), "") << modo;
        EXPECT_EQ(p.chDFe, chave) << modo;
        EXPECT_NE(processado.find("<nProt>" + std::string(kProtocolo) + "</nProt>"), std::string::npos) << modo;
        EXPECT_EQ(p.XML_DFe, assinada) << modo << ": the texts built are kept";
        EXPECT_EQ(processado, p.GerarXML()) << modo;
    }
    // The vector holds copies, so the results are read from it; campos itself was never run and
    // still has the "ID" prefix.
    EXPECT_EQ(modos[0].second.nProt, kProtocolo);
    EXPECT_EQ(modos[1].second.nProt, kProtocolo) << "the receipt's protocol number is kept";
}

TEST_F(ProcDFe, MissingFilesAndKeysRaiseAndAReplyWithoutThisKeyGivesNothing) {
    TProcDFe semDocumento("4.00", "NFe", kNameSpace);
    semDocumento.PathDFe = (pasta.Path() / "faltando.xml").string();
    EXPECT_EQ(test::ErroDe([&] { semDocumento.GerarXML(); }), "Arquivo não encontrado");

    TProcDFe semChave("4.00", "NFe", kNameSpace);
    // The file exists and only the Id's prefix is altered, so the error comes from the key not
    // being found and not from the file.
    semChave.PathDFe = Gravar("sem-chave.xml", ReplaceAll(assinada, "Id=\"NFe", "Id=\"X"));
    EXPECT_EQ(test::ErroDe([&] { semChave.GerarXML(); }), "Numero da chave da DFe: Nenhum valor informado");

    TProcDFe semResposta = ComDocumento();
    // The document itself is present here, which leaves the reply as the only missing file.
    semResposta.PathRetConsSitDFe = (pasta.Path() / "faltando-sit.xml").string();
    EXPECT_EQ(test::ErroDe([&] { semResposta.GerarXML(); }), "Arquivo não encontrado");

    TProcDFe outroRecibo = ComDocumento();
    // The reply can be read but holds a protocol for another key only. That counts as no result,
    // an empty text, and not as an error like the missing files above.
    outroRecibo.PathRetConsReciDFe =
        Gravar("rec.xml", "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                              Protocolo(std::string(chave).replace(25, 9, "000000999")) + "</retConsReciNFe>");
    EXPECT_EQ(outroRecibo.GerarXML(), "");
}

}  // namespace
}  // namespace zori
