/*
 * Takes fiscal documents through load, edit, sign, validate and save, and checks the results
 * against schemas, an external signature checker and files on disk. Loading splits a text into
 * documents and fills a TNFe model for each. Tests edit that model, and GerarXML or Assinar then
 * rebuilds the XML text from it, so edits reach the text only after one of those calls.
 * Validation, signature checks and saving work on the text and report through ErroValidacao or an
 * exception. The fixture supplies the collection `notas`, the `componente` whose configuration
 * steers it, and the folder `pasta` for output.
 */
#include "collection/NotasFiscais.h"
#include "collection/ProcNFeW.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "model/NFeW.h"
#include "platform/TextoXMLDocumento.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"
#include "tests/support/ConferenciaXml.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using teste::ColecaoNFCe;

// A coupon as the till stores it: accented texts, "&" and "<" in a product, a QR code in
// CDATA and a signature of its own (which the application drops before signing again).
std::string CupomArmazenado(int itens = 3) {
    // The next replacement needs an item whose description starts with "MEDICAMENTO 2 ", so
    // callers that read that item must ask for at least two.
    std::string xml = test::NfceDeTeste(itens, true);
    // The trailing space in the searched text keeps "MEDICAMENTO 20" and the like from matching,
    // and the rest of the description stays in place after the new words.
    xml = ReplaceAll(xml, "<xProd>MEDICAMENTO 2 ", "<xProd>POMADA &amp; GEL &lt;30G&gt; AÇÃO ");
    // The supplementary group and the signature go right after infNFe, in the order the NF-e
    // layout requires. The signature values are dummies: they serve to show that a signature was
    // read, not to be verified.
    xml = ReplaceAll(xml, "</infNFe>",
                     "</infNFe><infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                         std::string(test::kChaveNfceTeste) +
                         "|2|2|1|ABCDEF]]></qrCode><urlChave>https://x</urlChave></infNFeSupl>"
                         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
                         std::string(test::kChaveNfceTeste) +
                         "\"><DigestValue>AAAA</DigestValue></Reference></SignedInfo><SignatureValue>BBBB"
                         "</SignatureValue><KeyInfo><X509Data><X509Certificate>CCCC</X509Certificate></X509Data>"
                         "</KeyInfo></Signature>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

// Runs a shell command silently and hands back the raw status of std::system, so callers compare
// it with zero and nothing else. A program that cannot be started also gives a non-zero status,
// which is why a test should first see the command succeed before it relies on a refusal.
int Executar(const std::string& comando) { return std::system((comando + " > /dev/null 2>&1").c_str()); }

TEST_F(ColecaoNFCe, TheLocalRoadOfAStoredCoupon) {
    ASSERT_TRUE(notas.LoadFromString(CupomArmazenado()));
    ASSERT_EQ(notas.Count(), 1u);
    NotaFiscal& nota = notas[0];
    TNFe& nfe = nota.NFe();
    // Det counts from zero, so index 1 is the second item. The entities must come back as plain
    // characters and the accents intact.
    EXPECT_EQ(nfe.Det[1].Prod.xProd, "POMADA & GEL <30G> AÇÃO 500MG CX 20 COMP");
    EXPECT_EQ(nfe.Emit.xNome, "FARMÁCIA TESTE LTDA");
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.ends_with("|2|2|1|ABCDEF"));
    EXPECT_FALSE(nota.XMLAssinado().empty());  // the stored text carries a signature

    // The application's patch, then the road: drop the old signature, generate and sign
    // (with the QR code), validate, save under the key.
    nfe.signature.Clear();
    // Offline issue needs the moment and the reason of the contingency along with the type. The
    // type is also part of the access key, so signing has to compute a new key.
    nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    nfe.Ide.dhCont = TDateTime::Encode(2026, 12, 12, 10, 5, 0);
    nfe.Ide.xJust = "SEM CONEXAO COM A SEFAZ NO MOMENTO";
    notas.Assinar();
    EXPECT_EQ(nota.NumID().size(), 44u);
    // The key is laid out as state 2, year and month 4, CNPJ 14, model 2, series 3 and number 9
    // digits. That makes 34, so index 34 is the issue type, here 9 for offline.
    EXPECT_EQ(nota.NumID()[34], '9');
    // An offline QR code carries more than an online one: after the environment come the day of
    // issue (12) and the total (30.00). The key in it must be the one just computed, not the one
    // loaded.
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.find("?p=" + nota.NumID() + "|2|2|12|30.00|") != std::string::npos)
        << nfe.infNFeSupl.qrCode;
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    // Signing leaves one text in both places, so whatever is later saved or validated is the
    // signed version.
    EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());
    EXPECT_NE(nota.XMLOriginal().find("<infNFeSupl>"), std::string::npos);
    // The first item's description is replaced in the test environment; the second keeps
    // its escaped characters (accents removed by the configured writer options).
    EXPECT_NE(nota.XMLOriginal().find("<xProd>POMADA &amp; GEL &lt;30G&gt; ACAO 500MG"), std::string::npos);
    EXPECT_NO_THROW(notas.Validar()) << nota.ErroValidacaoCompleto();
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

    // Called without a path, saving derives the file name from the key and records the full path
    // in NomeArq, which the checks below read.
    ASSERT_TRUE(notas.GravarXML());
    EXPECT_EQ(fs::path(nota.NomeArq).filename().string(), nota.NumID() + "-nfe.xml");
    ASSERT_TRUE(fs::exists(nota.NomeArq));
    EXPECT_EQ(teste::LerArquivoTexto(nota.NomeArq).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    // The independent verifier accepts the saved file; a changed byte makes it refuse.
    const std::string verificar = "xmlsec1 --verify --insecure --id-attr:Id infNFe ";
    // The --id-attr option tells xmlsec1 that the Id attribute of infNFe is an identifier;
    // otherwise the signature's "#NFe..." reference could not be resolved. With --insecure the
    // certificate chain is not checked, so the result speaks for the digest and signature value
    // alone.
    EXPECT_EQ(Executar(verificar + nota.NomeArq), 0);
    const std::string alterado = (pasta.Path() / "alterado.xml").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmlsec1 opens it.
    std::ofstream(alterado) << ReplaceAll(teste::LerArquivoTexto(nota.NomeArq), "<vNF>30.00</vNF>", "<vNF>31.00</vNF>");
    EXPECT_NE(Executar(verificar + alterado), 0);
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

namespace fs = std::filesystem;
using teste::ColecaoNFCe;

// Builds the smallest document the loader accepts. The key's number field holds 100 + numero, so
// document 1 has 101 there while nNF says 1; numero must stay between 0 and 899 to keep the key at
// 44 digits. With assinada set, a bare signature group is added that only marks the text as
// signed.
std::string NFeMinima(int numero, bool assinada = false) {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe3524051234567800019565001000000" +
           std::to_string(100 + numero) + "1000012345\"><ide><nNF>" + std::to_string(numero) +
           "</nNF></ide><total/></infNFe>" + (assinada ? "<Signature><DigestValue>x</DigestValue></Signature>" : "") +
           "</NFe>";
}

// Wraps a minimal document with an authorisation protocol of status 100. The root name is a
// parameter because stored files use either nfeProc or procNFe.
std::string Processada(int numero, std::string_view raiz = "nfeProc") {
    return "<" + std::string(raiz) + " versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           NFeMinima(numero) + "<protNFe versao=\"4.00\"><infProt><nProt>13524000000000" + std::to_string(numero) +
           "</nProt><cStat>100</cStat></infProt></protNFe></" + std::string(raiz) + ">";
}

TEST_F(ColecaoNFCe, ANewDocumentTakesTheConfiguredDefaults) {
    const TNFe& nfe = notas.Add().NFe();
    EXPECT_EQ(nfe.Ide.modelo, 65);
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
    EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(nfe.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe.Ide.verProc, "ZORiNFe");
    EXPECT_EQ(nfe.Ide.tpImp, TpcnTipoImpressao::tiSemGeracao);  // no report attached
    EXPECT_EQ(nfe.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
}

// Loading appends to a collection, so each case below uses a fresh one and the counts belong to
// that case alone.
TEST_F(ColecaoNFCe, LoadingSplitsAStoredTextIntoDocuments) {
    struct Caso {
        std::string texto;
        std::vector<int> numeros;         // nNF of each document, in order
        std::vector<std::string> finais;  // how each document's text ends
    };
    // Each row gives a text, the numbers expected from it and the closing tag of each resulting
    // document. The closing tag shows whether the wrapper stayed with its own document. A wrapper
    // holding a protocol but no NFe yields no document at all.
    const Caso casos[] = {
        {NFeMinima(1), {1}, {"</NFe>"}},
        {NFeMinima(1) + "\r\n  " + NFeMinima(2), {1, 2}, {"</NFe>", "</NFe>"}},
        {Processada(1) + Processada(2), {1, 2}, {"</nfeProc>", "</nfeProc>"}},
        // A bare document followed by a processed one is two documents, not one.
        {NFeMinima(1) + Processada(2), {1, 2}, {"</NFe>", "</nfeProc>"}},
        {Processada(1) + NFeMinima(2), {1, 2}, {"</nfeProc>", "</NFe>"}},
        {Processada(3, "procNFe"), {3}, {"</procNFe>"}},
        {"<nfeProc versao=\"4.00\"><protNFe/></nfeProc>", {}, {}},
        {"", {}, {}},
    };
    for (const auto& caso : casos) {
        TNotasFiscais colecao(componente);
        EXPECT_EQ(colecao.LoadFromString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + caso.texto),
                  !caso.numeros.empty())
            << caso.texto;
        // A wrong count ends the test here, before the loop could index past the end of the
        // collection.
        ASSERT_EQ(colecao.Count(), caso.numeros.size()) << caso.texto;
        for (std::size_t i = 0; i < caso.numeros.size(); ++i) {
            EXPECT_EQ(colecao[i].NFe().Ide.nNF, caso.numeros[i]) << caso.texto;
            EXPECT_TRUE(colecao[i].XMLOriginal().ends_with(caso.finais[i])) << colecao[i].XMLOriginal();
            // The input has a single declaration at its start, yet each document cut from it must
            // begin with its own.
            EXPECT_EQ(colecao[i].XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        }
    }
    // The processed document's protocol is read too.
    TNotasFiscais processadas(componente);
    processadas.LoadFromString(NFeMinima(1) + Processada(2));
    // A document loaded without a protocol reports status 0, and the protocol of its neighbour
    // does not leak into it.
    EXPECT_EQ(processadas[0].cStat(), 0);
    EXPECT_EQ(processadas[1].cStat(), 100);
    EXPECT_TRUE(processadas[1].Confirmada());

    // A signed text is also the signed XML; an unsigned one leaves it empty. An empty text
    // on a collection that already holds documents still answers true.
    TNotasFiscais assinadas(componente);
    assinadas.LoadFromString(NFeMinima(1, true) + NFeMinima(2));
    EXPECT_EQ(assinadas[0].XMLAssinado(), assinadas[0].XMLOriginal());
    // The result tells whether the collection holds documents after the call, not whether this
    // text added one.
    EXPECT_TRUE(assinadas.LoadFromString(""));
    EXPECT_EQ(assinadas.Count(), 2u);
}

TEST_F(ColecaoNFCe, ADocumentThatCannotBeReadIsNotKept) {
    // Three ways to be unreadable: a date with month 13, a reference to a control character that
    // XML 1.0 forbids, and an infNFe without its Id attribute.
    const std::string ilegiveis[] = {
        ReplaceAll(NFeMinima(2), "<nNF>2</nNF>", "<nNF>2</nNF><dhEmi>2024-13-01T10:00:00-03:00</dhEmi>"),
        ReplaceAll(NFeMinima(2), "<nNF>2</nNF>", "<nNF>2</nNF><natOp>A&#1;B</natOp>"),
        ReplaceAll(NFeMinima(2), "Id=\"NFe", "Ident=\"NFe"),
    };
    for (const std::string& ilegivel : ilegiveis) {
        TNotasFiscais colecao(componente);
        colecao.LoadFromString(NFeMinima(1));
        // Document 3 is appended first, then the unreadable one throws and is taken out again, and
        // document 4 is not reached. With document 1 from the earlier load, two remain: a failed
        // load keeps what it had already read.
        EXPECT_THROW(colecao.LoadFromString(NFeMinima(3) + ilegivel + NFeMinima(4)), EZORiException) << ilegivel;
        ASSERT_EQ(colecao.Count(), 2u) << ilegivel;
        EXPECT_EQ(colecao[1].NFe().Ide.nNF, 3);
    }
}

// clang-format off
TEST_F(ColecaoNFCe, AnAuthorisedDocumentKeepsItsProtocolOnlyWhileItIsTheDocumentAuthorised) {
    // An authorised coupon as stored: signed by the collection, wrapped with its protocol.
    notas.LoadFromString(test::NfceDeTeste(1));
    // The fixture's signature is dropped from the model so that the text about to be wrapped
    // carries one made by this collection.
    notas[0].NFe().signature.Clear();
    notas[0].Assinar();
    TProcNFe autorizacao;
    autorizacao.Versao = "4.00";
    autorizacao.XML_NFe = notas[0].XMLAssinado();
    // The protocol has to belong to the signed text: its key and digest are copied from the
    // document just signed, so this must come after Assinar.
    autorizacao.XML_prot = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                           "<chNFe>" + notas[0].NumID() + "</chNFe><dhRecbto>2026-12-12T10:31:05-03:00</dhRecbto>"
                           "<nProt>135260000000001</nProt><digVal>" + notas[0].NFe().signature.DigestValue +
                           "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    ASSERT_TRUE(GerarXMLProcNFe(autorizacao));
    const std::string processada = autorizacao.Gerador.ArquivoFormatoXML;

    // One edit made after loading, and whether the regenerated text should still be wrapped with
    // its protocol.
    struct Caso {
        const char* mudanca;
        std::function<void(TNFe&)> mudar;
        bool embrulhada;
    };
    // Number and CNPJ are both parts of the access key, so either edit turns the model into a
    // document the protocol does not authorise. The unedited row proves that the wrapper survives
    // plain regeneration.
    const Caso casos[] = {
        {"none", [](TNFe&) {}, true},
        {"the number", [](TNFe& nfe) { nfe.Ide.nNF += 1; }, false},
        {"the issuer", [](TNFe& nfe) { nfe.Emit.CNPJCPF = "78393592000146"; }, false},
    };
    for (const Caso& caso : casos) {
        TNotasFiscais colecao(componente);
        ASSERT_TRUE(colecao.LoadFromString(processada));
        caso.mudar(colecao[0].NFe());
        const std::string gerada = colecao[0].GerarXML();
        EXPECT_EQ(gerada.find("<nfeProc") != std::string::npos, caso.embrulhada) << caso.mudanca;
        // The alert and the wrapper exclude each other: XR08 appears exactly when the protocol was
        // left out.
        EXPECT_EQ(colecao[0].Alertas().find("XR08") != std::string::npos, !caso.embrulhada) << caso.mudanca;
        if (!caso.embrulhada) continue;
        // Only the wrapped text goes on to these checks. The signature must still hold, which
        // means that regeneration reproduced the signed content and did not merely resemble it.
        EXPECT_EQ(quiravel::test::ErrosDeSchema(gerada, "procNFe_v4.00.xsd"), "");
        const std::string arquivo = (pasta.Path() / "processada.xml").string();
        std::ofstream(arquivo, std::ios::binary) << gerada;
        EXPECT_TRUE(quiravel::test::AssinaturaConfere(arquivo, "infNFe"));
    }
}
// clang-format on

TEST_F(ColecaoNFCe, LoadingFromFilesAndStreams) {
    const std::string caminho = (pasta.Path() / "lote.xml").string();
    std::ofstream(caminho, std::ios::binary) << NFeMinima(1) + NFeMinima(2);
    ASSERT_TRUE(notas.LoadFromFile(caminho));
    ASSERT_EQ(notas.Count(), 2u);
    // Documents read from one file share its path, so the second also points at the batch file.
    EXPECT_EQ(notas[1].NomeArq, caminho);
    EXPECT_THROW(notas.LoadFromFile((pasta.Path() / "falta.xml").string()), EZORiException);

    std::istringstream stream(Processada(7));
    // This consumes the opening "<". Unless the loader rewinds, the root tag would be broken and
    // document 7 not found.
    stream.get();  // read from the start whatever the position
    TNotasFiscais doStream(componente);
    ASSERT_TRUE(doStream.LoadFromStream(stream));
    EXPECT_EQ(doStream[0].NFe().Ide.nNF, 7);
    EXPECT_TRUE(doStream[0].NomeArq.empty());
}

// The file name comes from the key alone, while the folder is taken from the name given, the
// folder argument or the configuration, in that order.
TEST_F(ColecaoNFCe, FileNamesFollowTheKeyAndTheConfiguredFolder) {
    NotaFiscal& nota = notas.Add();
    // A new document has no key yet, so there is nothing to name the file after.
    EXPECT_THROW(nota.CalcularNomeArquivo(), EZORiNFeException);
    nota.NFe().infNFe.ID = "NFe35240512345678000195650010000001011000012345";
    // The "NFe" prefix of the identifier is dropped and "-nfe.xml" is added to the 44 digits.
    EXPECT_EQ(nota.CalcularNomeArquivo(), "35240512345678000195650010000001011000012345-nfe.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/outra/pasta/x.xml", "/ignorada"), "/outra/pasta/x.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("x.xml", "/pasta"), "/pasta/x.xml");
    // Only the beginning and the end are compared, which leaves room for subfolders between the
    // configured folder and the file name.
    const std::string padrao = nota.CalcularNomeArquivoCompleto();
    EXPECT_EQ(padrao.rfind(pasta.Path().string(), 0), 0u) << padrao;
    EXPECT_TRUE(padrao.ends_with("/35240512345678000195650010000001011000012345-nfe.xml")) << padrao;
}

TEST_F(ColecaoNFCe, ValidationErrorsAndTheirClearing) {
    NotaFiscal& nota = notas.Add();
    // Replaces the text but not the model: validation fails for want of an NFe element, while the
    // number 42 in the message comes from the model.
    nota.SetXMLOriginal("<outro/>");
    nota.NFe().Ide.nNF = 42;
    try {
        nota.Validar();
        ADD_FAILURE() << "no exception";
    } catch (const EZORiNFeException& e) {
        // The exception joins the short message, a line break and the detail. ErroValidacao keeps
        // just the short part, as the next check shows.
        EXPECT_EQ(std::string(e.what()), "Falha na validação dos dados da nota: 42\r\n\r\nNFe não encontrada no XML");
    }
    EXPECT_EQ(nota.ErroValidacao(), "Falha na validação dos dados da nota: 42\r\n");
    // With schema details switched off, the exception text shrinks to exactly the short message.
    componente.Configuracoes().Geral().ExibirErroSchema = false;
    try {
        nota.Validar();
    } catch (const EZORiNFeException& e) {
        EXPECT_EQ(std::string(e.what()), nota.ErroValidacao());
    }
    // A signature check reports failure through its result instead of throwing, and it overwrites
    // the error left by Validar.
    EXPECT_FALSE(nota.VerificarAssinatura());
    EXPECT_EQ(nota.ErroValidacao(), "Falha na validação da assinatura da nota: 42\r\nNFe não encontrada no XML");

    // The same document made valid passes and no longer carries the old error.
    notas.Clear();
    // The reference `nota` named an element of the collection just cleared, so from here on only
    // `valida` is used.
    notas.LoadFromString(test::NfceDeTeste(2));
    NotaFiscal& valida = notas[0];
    valida.SetXMLOriginal("<outro/>");
    EXPECT_THROW(valida.Validar(), EZORiNFeException);
    EXPECT_FALSE(valida.ErroValidacao().empty());
    // Signing rebuilds the text from the intact model, which is what gets rid of "<outro/>" and
    // lets validation pass.
    valida.Assinar();
    EXPECT_NO_THROW(valida.Validar());
    EXPECT_EQ(valida.ErroValidacao(), "");
    EXPECT_EQ(valida.ErroValidacaoCompleto(), "");
}

TEST_F(ColecaoNFCe, SignatureChecksOfTheCollection) {
    std::string erros;
    // An empty collection counts as a failed check and gets a message of its own, so a caller
    // cannot mistake it for verified documents.
    EXPECT_FALSE(notas.VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");

    PULAR_SEM_AMOSTRAS();
    // The real sample was edited after it was signed: its signature must not hold.
    notas.LoadFromString(teste::AmostraNFCe());
    EXPECT_FALSE(notas.VerificarAssinatura(erros));
    EXPECT_EQ(erros.rfind("Falha na validação da assinatura da nota: 165439\r\n", 0), 0u) << erros;
}

TEST_F(ColecaoNFCe, RegenerationAfterANewNumberRenamesTheFileAndCollectionSavesToOneFile) {
    notas.LoadFromString(test::NfceDeTeste(1));
    notas.LoadFromString(test::NfceDeTeste(2));
    // Taken after both loads, so that growth of the collection cannot affect the reference.
    NotaFiscal& nota = notas[0];
    // Regenerating once settles the key before a name is assigned; the next call then finds the
    // key unchanged and has no reason to rename.
    nota.GerarXML();
    const std::string pastaNota = (pasta.Path() / "arquivo").string();
    nota.NomeArq = pastaNota + "/antigo.xml";
    nota.GerarXML();  // same key: the name stays
    EXPECT_EQ(nota.NomeArq, pastaNota + "/antigo.xml");
    // A new number changes the key. The file name follows it, while the folder already chosen in
    // NomeArq is kept.
    nota.NFe().Ide.nNF = 77;
    nota.GerarXML();
    EXPECT_EQ(nota.NomeArq, pastaNota + "/" + nota.NumID() + "-nfe.xml");
    // State, year and month, CNPJ, model and series take 2 + 4 + 14 + 2 + 3 = 25 digits, so the
    // nine-digit number starts at index 25.
    EXPECT_EQ(nota.NumID().substr(25, 9), "000000077");
    // Regeneration renames but does not invent: a document without a file name stays without one.
    notas[1].NomeArq.clear();
    notas[1].GerarXML();
    EXPECT_TRUE(notas[1].NomeArq.empty());

    const std::string unico = (pasta.Path() / "unico.xml").string();
    // Given a path, the collection writes all its documents to that one file and points each
    // NomeArq at it.
    EXPECT_TRUE(notas.GravarXML(unico));
    EXPECT_EQ(notas[0].NomeArq, unico);
    EXPECT_EQ(notas[1].NomeArq, unico);
    EXPECT_NE(teste::LerArquivoTexto(unico).find(notas[1].NumID()), std::string::npos);

    // The old content must be gone afterwards: the stream has to equal the document's text
    // exactly.
    std::stringstream stream("antigo");
    EXPECT_TRUE(notas[1].GravarStream(stream));
    EXPECT_EQ(stream.str(), notas[1].XMLOriginal());
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

namespace fs = std::filesystem;
using teste::ColecaoNFCe;

TEST_F(ColecaoNFCe, SigningAnNFCeWritesItsQrCodeAndGeneratesAgain) {
    notas.LoadFromString(test::NfceDeTeste(2));
    NotaFiscal& nota = notas[0];
    nota.NFe().signature.Clear();
    // Both kinds of recipient identification are filled in, and the expected online QR code still
    // goes from the key straight to its version and environment fields.
    nota.NFe().Dest.idEstrangeiro = "PASSAPORTE1";
    nota.NFe().Dest.CNPJCPF = "12345678909";
    nota.Assinar();
    const TNFe& nfe = nota.NFe();
    EXPECT_FALSE(nfe.signature.DigestValue.empty());
    // The signature refers to the signed element by its identifier, so the URI must follow the key
    // computed during this signing.
    EXPECT_EQ(nfe.signature.URI, "#NFe" + nota.NumID());
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.find("?p=" + nota.NumID() + "|2|2|1|") != std::string::npos);
    EXPECT_FALSE(nfe.infNFeSupl.urlChave.empty());
    // The second text carries the QR code and the signature group written from the model.
    EXPECT_NE(nota.XMLOriginal().find("<infNFeSupl><qrCode>"), std::string::npos);
    EXPECT_NE(nota.XMLOriginal().find(nfe.signature.SignatureValue), std::string::npos);
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
}

TEST_F(ColecaoNFCe, SigningAnElectronicInvoiceLeavesTheSupplementaryGroupAlone) {
    // The configured model and the mod element in the text are both moved to 55, so that
    // configuration and document agree.
    componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    notas.LoadFromString(ReplaceAll(test::NfceDeTeste(1), "<mod>65</mod>", "<mod>55</mod>"));
    NotaFiscal& nota = notas[0];
    nota.NFe().infNFeSupl.qrCode.clear();
    // A marker value: signing a model 65 document would replace it, so its survival shows that the
    // group was not touched. The text must not contain the group either, even with this field
    // filled.
    nota.NFe().infNFeSupl.urlChave = "intocada";
    nota.Assinar();
    EXPECT_EQ(nota.NFe().infNFeSupl.qrCode, "");
    EXPECT_EQ(nota.NFe().infNFeSupl.urlChave, "intocada");
    EXPECT_EQ(nota.XMLOriginal().find("<infNFeSupl>"), std::string::npos);
    EXPECT_NE(nota.XMLOriginal().find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
}

TEST_F(ColecaoNFCe, TheCompanyCheckGuardsSigningUnlessAHandlerIsSet) {
    // Swapping the CNPJ makes the document belong to another company than the fixture's, which
    // signing has to refuse.
    notas.LoadFromString(
        ReplaceAll(test::NfceDeTeste(1), "<CNPJ>11222333000181</CNPJ>", "<CNPJ>11444777000161</CNPJ>"));
    NotaFiscal& nota = notas[0];
    // A copy taken beforehand, to prove that the refusal happens before the text is regenerated.
    const std::string antes = nota.XMLOriginal();
    EXPECT_THROW(nota.Assinar(), EZORiException);
    EXPECT_EQ(nota.XMLOriginal(), antes);  // nothing generated or signed

    bool chamado = false;
    // The handler does nothing but raise a flag. Its mere presence replaces the company check, so
    // the same document that was refused above is now signed.
    componente.SetOnAntesDeAssinar([&](std::string&, const std::string&, const std::string&, const std::string&,
                                       const std::string&, const std::string&) { chamado = true; });
    EXPECT_NO_THROW(nota.Assinar());
    EXPECT_TRUE(chamado);
}

TEST_F(ColecaoNFCe, SigningSavesWhenTheConfigurationAsks) {
    // Held by reference, so the switch changed later in the test acts on the live configuration.
    auto& arquivos = componente.Configuracoes().Arquivos();
    arquivos.Salvar = true;
    notas.LoadFromString(test::NfceDeTeste(1));
    NotaFiscal& nota = notas[0];
    nota.Assinar();
    const std::string padrao = nota.CalcularNomeArquivoCompleto();
    ASSERT_TRUE(fs::exists(padrao)) << padrao;
    EXPECT_NE(teste::LerArquivoTexto(padrao).find("<SignatureValue>"), std::string::npos);
    // The automatic save writes to the default path without recording it in NomeArq, unlike an
    // explicit GravarXML.
    EXPECT_TRUE(nota.NomeArq.empty());

    const std::string escolhido = (pasta.Path() / "escolhido.xml").string();
    // Once a name is set, the automatic save writes there instead of to the default path.
    nota.NomeArq = escolhido;
    nota.Assinar();
    EXPECT_TRUE(fs::exists(escolhido));
    EXPECT_EQ(nota.NomeArq, escolhido);

    // The file is removed first so that its absence after the next signing shows nothing was
    // written. A document that is signed but carries no protocol does not count as processed, so
    // the second switch holds back the save.
    fs::remove(escolhido);
    arquivos.SalvarApenasNFeProcessadas = true;
    nota.Assinar();
    EXPECT_FALSE(fs::exists(escolhido));
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

using teste::ColecaoNFCe;

TEST_F(ColecaoNFCe, AnNFCeOfTheOlderLayoutGetsOnlyItsQrCode) {
    notas.LoadFromString(test::NfceDeTeste(1));
    NotaFiscal& nota = notas[0];
    nota.NFe().signature.Clear();
    // Version 3.10 selects the older QR code form with named parameters ("?chNFe=...&nVersao=100")
    // in place of the "?p=" form of 4.00. The version must be set before signing, because that is
    // when the code is composed.
    nota.NFe().infNFe.Versao = 3.10;
    nota.NFe().infNFeSupl.urlChave = "intocada";
    nota.Assinar();
    EXPECT_NE(nota.NFe().infNFeSupl.qrCode.find("?chNFe=" + nota.NumID() + "&nVersao=100&tpAmb=2"), std::string::npos)
        << nota.NFe().infNFeSupl.qrCode;
    // The older layout has no consultation address to fill in, so the marker survives although the
    // QR code in the same group was written.
    EXPECT_EQ(nota.NFe().infNFeSupl.urlChave, "intocada");
}

}  // namespace
}  // namespace zori
