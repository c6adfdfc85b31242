// The object model: ownership of wrappers and records (also run under AddressSanitizer),
// serialisation options, text versus CDATA, searches, loading and importing.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/MensagemDe.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/support/TempFolder.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {
namespace {

constexpr std::string_view kNFe = "http://www.portalfiscal.inf.br/nfe";
// Without xmlFormat the output has no indentation, and xmlNoEmpty writes a childless element as a
// start and an end tag. Expected texts that use this set are therefore one line with a closing
// newline.
const TSaveOptions kCompacto{TSaveOption::xmlNoDecl, TSaveOption::xmlNoEmpty};

// A document loaded from text and serialised without declaration or indentation.
struct Carregado {
    TZORiXmlDocument doc;
    explicit Carregado(std::string_view xml) {
        doc.LoadFromXml(xml);
        doc.SetSaveOptions(kCompacto);
    }
    // Root() can be dereferenced unchecked because LoadFromXml raises for a text that yields no
    // root element.
    TZORiXmlNode& Raiz() { return *doc.Root(); }
    std::string Xml() const { return doc.Xml(); }
};

// The object model's errors; any other exception goes on to the test.
const auto MensagemDe = &test::MensagemDe<EZORiXmlException>;

TEST(ZORiXmlDocument, ADocumentWithoutNameHasNoRootAndClearingItDoesNothing) {
    TZORiXmlDocument doc;
    EXPECT_EQ(doc.Root(), nullptr);
    doc.Clear();
    EXPECT_EQ(doc.Root(), nullptr);
    // With no root, the serialised document is the declaration line alone.
    EXPECT_EQ(doc.Xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

TEST(ZORiXmlDocument, TheRootNamespaceIsWrittenBeforeEveryOtherAttribute) {
    TZORiXmlDocument doc("envEvento", kNFe);
    doc.Root()->SetAttribute("versao", "1.00");
    doc.Root()->AddChild("idLote").SetContent("1");
    // These are the default save options: declaration, line breaks and two blanks per level. The
    // child is written without an xmlns of its own, since it stands inside the root's default
    // namespace.
    EXPECT_EQ(doc.Xml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">\n"
              "  <idLote>1</idLote>\n"
              "</envEvento>\n");
    // The declaration is held in Namespaces and not among the attributes. A default namespace has
    // the empty prefix.
    ASSERT_EQ(doc.Root()->Namespaces().Count(), 1);
    EXPECT_EQ(doc.Root()->Namespaces().GetItem(0)->Content(), kNFe);
    EXPECT_EQ(doc.Root()->Namespaces().GetItem(0)->Prefixo(), "");
}

TEST(ZORiXmlDocument, SaveOptionsDecideDeclarationIndentationAndEmptyElements) {
    struct Caso {
        TSaveOptions opcoes;
        std::string esperado;
    };
    // The declaration is written unless xmlNoDecl is in the set, so even xmlNone has it. Line
    // breaks appear only in the case with xmlFormat, and an empty element stays in the short form
    // unless xmlNoEmpty is given.
    const Caso casos[] = {
        {{TSaveOption::xmlFormat, TSaveOption::xmlAsXml},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b/>\n</a>\n"},
        {{TSaveOption::xmlNoDecl, TSaveOption::xmlNoEmpty}, "<a><b></b></a>\n"},
        {{TSaveOption::xmlNoDecl}, "<a><b/></a>\n"},
        {{TSaveOption::xmlNone}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/></a>\n"},
    };
    for (const Caso& caso : casos) {
        TZORiXmlDocument doc("a");
        doc.Root()->AddChild("b");
        doc.SetSaveOptions(caso.opcoes);
        EXPECT_EQ(doc.Xml(), caso.esperado) << caso.opcoes.Valor();
    }
}

TEST(ZORiXmlDocument, ContentAppendsPlainTextEscapedOnceOrACDataSection) {
    TZORiXmlDocument doc("a");
    doc.SetSaveOptions(kCompacto);
    TZORiXmlNode& texto = doc.Root()->AddChild("t");
    texto.SetContent("x & y");
    // A second call adds to the text already there instead of replacing it, so the element ends up
    // holding "x & y <z>".
    texto.SetContent(" <z>");
    TZORiXmlNode& cdata = doc.Root()->AddChild("c");
    // The markers in the string are recognised and turned into a CDATA node. Content() then
    // returns only what stood between them, with "&" unescaped.
    cdata.SetContent("<![CDATA[x & y]]>");
    EXPECT_EQ(doc.Xml(), "<a><t>x &amp; y &lt;z&gt;</t><c><![CDATA[x & y]]></c></a>\n");
    EXPECT_EQ(texto.Content(), "x & y <z>");
    EXPECT_EQ(cdata.Content(), "x & y");
    // The CDATA child has a wrapper; the plain text added to an element has none.
    ASSERT_EQ(cdata.Childrens().Count(), 1);
    EXPECT_EQ(cdata.Childrens().GetItem(0)->NodeType(), TZORiXmlNodeType::ntCData);
    EXPECT_EQ(texto.Childrens().Count(), 0);
    // InnerXml is empty although the element holds text, so a caller that wants plain text must go
    // through Content or OuterXml.
    EXPECT_EQ(texto.InnerXml(), "");
    EXPECT_EQ(texto.OuterXml(), "<t>x &amp; y &lt;z&gt;</t>");
}

TEST(ZORiXmlDocument, SearchesByNameOrByLocalNameWhateverThePrefix) {
    Carregado c(
        "<retorno xmlns:ns0=\"urn:a\"><ns0:retConsCad>1</ns0:retConsCad><retConsCad>2</retConsCad>"
        "<ns0:retConsCad>3</ns0:retConsCad><outro/></retorno>");
    const TZORiXMLNodeList& filhos = c.Raiz().Childrens();
    ASSERT_NE(filhos.FindAnyNs("retConsCad"), nullptr);
    // Several children match the local name, and the first in document order is returned.
    EXPECT_EQ(filhos.FindAnyNs("retConsCad")->Content(), "1");
    EXPECT_EQ(filhos.FindAnyNs("retConsCad")->Name(), "ns0:retConsCad");
    EXPECT_EQ(filhos.FindAnyNs("retConsCad")->LocalName(), "retConsCad");
    // Find compares the whole name as written, prefix included. The first child, ns0:retConsCad,
    // is passed over and the second one answers.
    EXPECT_EQ(filhos.Find("retConsCad")->Content(), "2");
    EXPECT_EQ(filhos.Find("ns0:retConsCad")->Content(), "1");
    EXPECT_EQ(filhos.Find("RetConsCad"), nullptr);  // letter case counts
    EXPECT_EQ(filhos.FindAll("ns0:retConsCad").size(), 2u);
    const TZORiXmlNodeArray todos = filhos.FindAllAnyNs("retConsCad");
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[2]->Content(), "3");
    EXPECT_TRUE(filhos.FindAll("nenhum").empty());
}

TEST(ZORiXmlDocument, AttributesAreSetOnceReadByNameAndRenamed) {
    Carregado c("<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:tipo=\"t\" Id=\"1\"/>");
    TZORiXmlNode& a = c.Raiz();
    // An absent attribute gives null, not an exception, and "id" does not find "Id" because letter
    // case counts.
    EXPECT_EQ(a.Attributes().GetItem("versao"), nullptr);
    EXPECT_EQ(a.Attributes().GetItem("id"), nullptr);
    ASSERT_NE(a.Attributes().GetItem("xsi:tipo"), nullptr);
    EXPECT_EQ(a.Attributes().GetItem("xsi:tipo")->Content(), "t");

    a.SetAttribute("versao", "1.00");
    // Setting a name that exists replaces the value and returns the wrapper already in the list.
    // The count is 3 (xsi:tipo, Id and versao), as the xmlns:xsi declaration is not an attribute.
    TZORiXmlAttribute& versao = a.SetAttribute("versao", "4.00 & mais");
    EXPECT_EQ(a.Attributes().Count(), 3);
    EXPECT_EQ(&versao, a.Attributes().GetItem("versao"));
    EXPECT_EQ(versao.Content(), "4.00 & mais");

    // After the rename the attribute answers only to its new name, and it is written last: Id was
    // loaded before versao was added, yet ID comes after it in the expected text.
    a.Attributes().GetItem("Id")->SetName("ID");
    a.Attributes().GetItem("ID")->SetContent("2");
    EXPECT_EQ(c.Xml(),
              "<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:tipo=\"t\" versao=\"4.00 &amp; mais\" "
              "ID=\"2\"></a>\n");
    EXPECT_EQ(MensagemDe([&] { versao.SetName(""); }), "O nome do atributo não pode ser vazio.");
}

TEST(ZORiXmlDocument, NamespacesAreDeclaredOnceAndAddMovesTheNodeIntoThem) {
    TZORiXmlDocument doc("a");
    doc.SetSaveOptions(kCompacto);
    TZORiXmlNode& a = *doc.Root();
    // A namespace name made only of blanks counts as empty.
    EXPECT_EQ(MensagemDe([&] { a.SetNamespace("  ", "p"); }), "Erro Namespace não pode ser vazio ou nulo");
    // The prefix is trimmed, which is why the next call, with "p", clashes with it. One element
    // cannot declare the same prefix twice, even for another namespace name.
    a.SetNamespace("urn:p", " p ");
    EXPECT_EQ(MensagemDe([&] { a.SetNamespace("urn:outro", "p"); }), "Erro ao adicionar namespace");
    // Add declares the namespace and also moves the element into it, so b becomes q:b.
    // SetNamespace on the root only declares: the root is still written as a, not p:a.
    a.AddChild("b").Namespaces().Add("urn:q", "q");
    EXPECT_EQ(doc.Xml(), "<a xmlns:p=\"urn:p\"><q:b xmlns:q=\"urn:q\"></q:b></a>\n");
    EXPECT_EQ(a.Childrens().GetItem(0)->Name(), "q:b");
}

// A namespace name is written as an attribute value is: "<", "&", quotes and the blanks a
// parser would fold are escaped, so the text parses back to the same name, whether the
// document was built or loaded and whether the whole document or one node is written.
TEST(ZORiXmlDocument, NamespaceNamesAreWrittenSoTheTextParsesBackToThem) {
    // Each name has its own trap. "urn:a&lt;b" must not be taken for text already escaped, and a
    // raw tab, line feed or carriage return in an attribute value would come back from a parser as
    // a blank.
    const std::string nomes[] = {"urn:a<b", "urn:a&b",      "urn:a&lt;b",     "urn:a\"b",
                                 "urn:a'b", "urn:a\"b'c>d", "urn:a\tb\nc\rd", "urn:a b"};
    // The name the first declaration of the text's root carries, read by a plain parse of the
    // text (references replaced, as XML reads them).
    const auto relido = [](const std::string& xml) -> std::string {
        // The length is passed explicitly, and NOENT makes the parser replace references. The
        // owner frees the parsed tree when the lambda ends, so the name is returned as a string of
        // its own.
        const xml::TXmlDoc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                             XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR));
        if (!doc) return "not well-formed: " + xml;
        // nsDef is dereferenced unchecked, so each text given to this lambda must open with an
        // element that carries a declaration.
        return xml::TextoDe(xmlDocGetRootElement(doc.get())->nsDef->href);
    };
    for (const std::string& nome : nomes) {
        SCOPED_TRACE(nome);
        TZORiXmlDocument doc("a");
        doc.SetSaveOptions(kCompacto);
        doc.Root()->SetNamespace(nome, "p");
        // The child is created with the same namespace name so that its own text, written apart
        // from the root, carries a declaration too.
        TZORiXmlNode& b = doc.Root()->AddChild("b", nome);
        EXPECT_EQ(relido(doc.Xml()), nome);
        EXPECT_EQ(relido(doc.Root()->OuterXml()), nome);
        EXPECT_EQ(relido(b.OuterXml()), nome);
        EXPECT_EQ(doc.Root()->InnerXml(), b.OuterXml());
        // Loaded from its own text, it is written back the same (libxml2 reads a reference to
        // "&" in a declaration as the reference "&#38;" when it replaces no entity, as the
        // object model's loading does).
        if (nome.find('&') == std::string::npos) {
            Carregado c(doc.Xml());
            EXPECT_EQ(c.Xml(), doc.Xml());
        }
        EXPECT_EQ(doc.Root()->Namespaces().GetItem(0)->Content(), nome) << "the tree keeps the name as it is";
    }
    // A name that needs nothing escaped is written as before.
    TZORiXmlDocument simples("a", "urn:p", "p");
    simples.SetSaveOptions(kCompacto);
    EXPECT_EQ(simples.Xml(), "<a xmlns:p=\"urn:p\"></a>\n");
}

TEST(ZORiXmlDocument, RemovingAChildKeepsTheOthersInOrderInTheTree) {
    Carregado c("<a><x/><y/><z/></a>");
    TZORiXMLNodeList& filhos = c.Raiz().Childrens();
    // The list closes up after a removal: y moves from index 1 to 0 and z from 2 to 1.
    filhos.Remove(filhos.GetItem(0));
    ASSERT_EQ(filhos.Count(), 2);
    EXPECT_EQ(filhos.GetItem(0)->Name(), "y");
    EXPECT_EQ(filhos.GetItem(1)->Name(), "z");
    EXPECT_EQ(c.Xml(), "<a><y></y><z></z></a>\n");
    // This wrapper holds a node of the same document that was never put in the list. Remove has to
    // refuse it by looking for it in the list, as the document alone would not tell it apart.
    TZORiXmlNode outro(&c.doc, xmlNewDocNode(c.doc.Interno(), nullptr, BAD_CAST "w", nullptr));
    EXPECT_EQ(MensagemDe([&] { filhos.Remove(&outro); }), "Item não se encontra na lista.");
}

TEST(ZORiXmlDocument, RemovingAttributesAndDeclarationsLeavesAWellFormedTree) {
    // The prefix p is used by the root, by the attribute x and by b, while q is used only by the
    // attribute z one level down. Both removal and renaming therefore have to reach the whole
    // subtree.
    Carregado c("<p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" p:x=\"1\" y=\"2\"><p:b q:z=\"3\"><c/></p:b></p:a>");
    TZORiXmlNode& a = c.Raiz();
    a.Attributes().Remove(a.Attributes().GetItem("y"));
    // Every element and attribute that was in the removed namespace is left without one.
    a.Namespaces().Remove(a.Namespaces().GetItem(0));
    // The root, x and b lose their prefix, and q:z keeps its own. In libxml2 elements and
    // attributes point at the declaration record, so the record can be freed only after every such
    // pointer has been moved away.
    EXPECT_EQ(c.Xml(), "<a xmlns:q=\"urn:q\" x=\"1\"><b q:z=\"3\"><c></c></b></a>\n");
    // Renaming a prefix moves what was in the declaration along with it.
    a.Namespaces().GetItem(0)->SetPrefixo("r");
    // With p gone, index 0 is the former q declaration. Only the prefix differs from the text
    // above; the namespace name is still urn:q.
    EXPECT_EQ(c.Xml(), "<a xmlns:r=\"urn:q\" x=\"1\"><b r:z=\"3\"><c></c></b></a>\n");
    // Changing the content replaces the namespace name and keeps the prefix, so r:z follows
    // without being touched.
    a.Namespaces().GetItem(0)->SetContent("urn:novo");
    EXPECT_EQ(c.Xml(), "<a xmlns:r=\"urn:novo\" x=\"1\"><b r:z=\"3\"><c></c></b></a>\n");
}

TEST(ZORiXmlDocument, RemovingADeclarationFallsBackToAnEqualOneAbove) {
    // Both declarations give the same name and the same empty prefix, so b and c can rely on the
    // one in a once b's own is removed.
    Carregado c("<a xmlns=\"urn:n\"><b xmlns=\"urn:n\"><c/></b></a>");
    TZORiXmlNode& b = *c.Raiz().Childrens().GetItem(0);
    b.Namespaces().Remove(b.Namespaces().GetItem(0));
    EXPECT_EQ(c.Xml(), "<a xmlns=\"urn:n\"><b><c></c></b></a>\n");
    TZORiXmlDocument relido;
    relido.LoadFromXml(c.Xml());
    // When libxml2 parses, it points ns at the inherited default declaration, so ns is set here
    // although b declares nothing itself.
    EXPECT_STREQ(reinterpret_cast<const char*>(relido.Root()->Childrens().GetItem(0)->Interno()->ns->href), "urn:n");
}

TEST(ZORiXmlDocument, SettingTheRootFreesTheOldTreeAndTheSameRootAgainChangesNothing) {
    TZORiXmlDocument doc("velha");
    doc.SetSaveOptions(kCompacto);
    doc.Root()->AddChild("filho").SetContent("texto");
    // CreateElement returns an element that is not yet in the tree and is owned by the caller.
    // SetRootElement takes that ownership and releases the old root with its children.
    doc.SetRootElement(doc.CreateElement("nova"));
    EXPECT_EQ(doc.Xml(), "<nova></nova>\n");

    TZORiXmlNode* raiz = doc.Root();
    // For a moment two owners hold the same wrapper. The call must notice that it is already the
    // root and give up the new pointer without deleting, or the uses of raiz below would touch
    // freed memory.
    doc.SetRootElement(std::unique_ptr<TZORiXmlNode>(raiz));
    ASSERT_EQ(doc.Root(), raiz);
    raiz->AddChild("ainda");
    EXPECT_EQ(doc.Xml(), "<nova><ainda></ainda></nova>\n");

    // A null root empties the document, which then looks like one created without a name.
    doc.SetRootElement(nullptr);
    EXPECT_EQ(doc.Root(), nullptr);
}

TEST(ZORiXmlDocument, NodesNeverAttachedOrMovedBetweenDocumentsAreFreedOnce) {
    TZORiXmlDocument origem;
    // In libxml2, strings held in a document's dictionary belong to it and must not be freed one
    // by one. Nodes that leave such a document need names that do not depend on its dictionary.
    origem.LoadFromXml("<a><b x=\"1\">texto</b></a>");  // a parsed document keeps its names in a dictionary
    TZORiXmlDocument destino("d");
    destino.SetSaveOptions(kCompacto);
    {
        auto solto = destino.CreateElement("solto");
        solto->AddChild("neto");
    }  // never attached: freed here with its child
    auto deOutro = origem.CreateElement("x");
    deOutro->SetAttribute("versao", "1.00");
    deOutro->AddChild("y").SetContent("1");
    // Ownership passes to the target root and deOutro is left empty. The returned pointer is only
    // a view of the wrapper in its new place.
    TZORiXmlNode* movido = destino.Root()->AppendChild(std::move(deOutro));
    ASSERT_NE(movido, nullptr);
    EXPECT_EQ(&movido->Document(), &destino);
    // The change of document reaches the descendants as well, not just the element that was moved.
    EXPECT_EQ(&movido->Childrens().GetItem(0)->Document(), &destino);
    // Appending null adds nothing and returns null, as the output that follows confirms.
    EXPECT_EQ(destino.Root()->AppendChild(nullptr), nullptr);
    EXPECT_EQ(destino.Xml(), "<d><x versao=\"1.00\"><y>1</y></x></d>\n");
}

TEST(ZORiXmlDocument, EachListIsWalkedByItsNodesOwnCursorThatStartsOverAtTheEnd) {
    Carregado c("<a k=\"1\" xmlns:p=\"urn:p\"><x/><y/></a>");
    TZORiXmlNode* filho = nullptr;
    EXPECT_TRUE(c.Raiz().GetNextChild(filho));
    EXPECT_EQ(filho->Name(), "x");
    EXPECT_TRUE(c.Raiz().GetNextChild(filho));
    EXPECT_EQ(filho->Name(), "y");
    // At the end the call returns false and sets the pointer to null. The next call begins again
    // at x, so a while loop over the children can be run a second time.
    EXPECT_FALSE(c.Raiz().GetNextChild(filho));
    EXPECT_EQ(filho, nullptr);
    EXPECT_TRUE(c.Raiz().GetNextChild(filho));
    EXPECT_EQ(filho->Name(), "x");

    TZORiXmlAttribute* atributo = nullptr;
    TZORiXmlNamespace* ns = nullptr;
    EXPECT_TRUE(c.Raiz().GetNextAttribute(atributo));
    EXPECT_EQ(atributo->Name(), "k");
    // Only k is visited, since xmlns:p belongs to the namespace list, which is walked by
    // GetNextNamespace.
    EXPECT_FALSE(c.Raiz().GetNextAttribute(atributo));
    EXPECT_TRUE(c.Raiz().GetNextNamespace(ns));
    EXPECT_EQ(ns->Prefixo(), "p");
    EXPECT_FALSE(c.Raiz().GetNextNamespace(ns));
}

TEST(ZORiXmlDocument, ANodeWrapperNeedsADocumentAndANode) {
    TZORiXmlDocument doc;
    // The document is checked before the node: with both null, the message is about the document.
    EXPECT_EQ(MensagemDe([] { TZORiXmlNode(nullptr, nullptr); }), "XmlDocument não pode ser nulo.");
    EXPECT_EQ(MensagemDe([&] { TZORiXmlNode(&doc, nullptr); }), "XmlNode não pode ser nulo.");
    TZORiXmlDocument comRaiz("a");
    EXPECT_EQ(MensagemDe([&] { comRaiz.Root()->SetName(""); }), "O nome do nó não pode ser vazio.");
    comRaiz.Root()->SetName("b");
    EXPECT_EQ(comRaiz.Root()->Name(), "b");
}

TEST(ZORiXmlDocument, TextThatDoesNotParseRaisesAndLeavesTheTreeAsItWas) {
    Carregado c("<a><b>1</b></a>");
    // The four texts fail in different ways: an unclosed element, nothing at all, text outside any
    // element, and a declaration with no root after it.
    for (std::string_view ruim : {"<a><b></a>", "", "texto solto", "<?xml version=\"1.0\"?>"}) {
        const std::string mensagem = MensagemDe([&] { c.doc.LoadFromXml(ruim); });
        EXPECT_FALSE(mensagem.empty()) << ruim;
        // The old tree may be given up only once the new text has parsed, so a failed load changes
        // nothing.
        EXPECT_EQ(c.Xml(), "<a><b>1</b></a>\n") << ruim;
    }
    // A successful load replaces the tree, so the root is fetched again through Raiz() and no
    // earlier reference to it is reused.
    c.doc.LoadFromXml("<novo>&amp;</novo>");
    EXPECT_EQ(c.Raiz().Content(), "&");
}

TEST(ZORiXmlDocument, AnExternalEntityIsNeverRead) {
    quiravel::test::TempFolder pasta;
    const auto segredo = pasta.Path() / "segredo.txt";
    // The temporary stream closes at the end of this statement, so the file exists with its
    // content before the parse. The refusal below therefore cannot come from a file that was not
    // there.
    std::ofstream(segredo) << "segredo";
    TZORiXmlDocument doc;
    const std::string xml = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + segredo.string() + "\">]><a>&e;</a>";
    // The whole text is refused; the document is not loaded with the entity left blank.
    EXPECT_THROW(doc.LoadFromXml(xml), EZORiXmlException);
    EXPECT_EQ(doc.Root(), nullptr);
}

TEST(ZORiXmlDocument, ImportAppendsCopiesOfTheFragmentsElementsOnly) {
    TZORiXmlDocument doc("a");
    doc.SetSaveOptions(kCompacto);
    // A fragment may have several top-level elements. The loose text and the comment between them
    // are dropped, while the text inside x is kept.
    doc.Root()->ImportXml("<x k=\"1\">um</x>texto solto<!-- nota --><y><z/></y>");
    doc.Root()->ImportXml("");
    EXPECT_EQ(doc.Xml(), "<a><x k=\"1\">um</x><y><z></z></y></a>\n");
    ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
    // Wrappers are made for the copied descendants too, so z can be reached through y.
    EXPECT_EQ(doc.Root()->Childrens().GetItem(1)->Childrens().Count(), 1);
    EXPECT_THROW(doc.Root()->ImportXml("<x>"), EZORiXmlException);
    // A fragment that does not parse adds nothing: the count is still the two elements from
    // before.
    EXPECT_EQ(doc.Root()->Childrens().Count(), 2);
}

TEST(ZORiXmlDocument, FilesAndStreamsCarryTheSerialisedBytes) {
    quiravel::test::TempFolder pasta;
    TZORiXmlDocument doc("nota");
    doc.Root()->AddChild("xNome").SetContent("Farmácia & Cia");
    const auto arquivo = pasta.Path() / "nota.xml";
    doc.SaveToFile(arquivo);
    // Binary mode keeps the platform from translating line ends, so the comparison is byte for
    // byte.
    std::ifstream lido(arquivo, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(lido), {}};
    EXPECT_EQ(bytes, doc.Xml());
    // The accented letter is written as UTF-8 and not as a numeric reference; only "&" is escaped.
    EXPECT_NE(bytes.find("Farmácia &amp; Cia"), std::string::npos);

    TZORiXmlDocument deArquivo;
    deArquivo.LoadFromFile(arquivo);
    EXPECT_EQ(deArquivo.Root()->Childrens().FindAnyNs("xNome")->Content(), "Farmácia & Cia");
    std::istringstream fluxo(bytes);
    TZORiXmlDocument deFluxo;
    deFluxo.LoadFromStream(fluxo);
    std::ostringstream saida;
    deFluxo.SaveToStream(saida);
    // The text loaded was already indented, and saving it again with the default options neither
    // doubles nor drops the line breaks.
    EXPECT_EQ(saida.str(), bytes);

    // A folder that does not exist is not created; the save raises.
    EXPECT_THROW(doc.SaveToFile(pasta.Path() / "falta" / "nota.xml"), EZORiXmlException);
}

TEST(ZORiXmlDocument, ContentReadsAsNumbersAndDates) {
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    Carregado c(
        "<r><i> 42 </i><d>12.5</d><x>1,5</x><dh>2026-12-12T10:15:00-03:00</dh><dt>2026-02-30</dt>"
        "<!-- c --><br>12/12/2026 10:15:00</br></r>");
    const TZORiXMLNodeList& f = c.Raiz().Childrens();
    // Blanks around the digits are accepted.
    EXPECT_EQ(f.Find("i")->AsInteger(), 42);
    EXPECT_DOUBLE_EQ(f.Find("d")->AsDouble(), 12.5);
    // AsDouble accepts only the point, unlike ObterConteudoTag with a decimal type, which also
    // reads "1,5". AsInteger likewise raises for "12.5" and does not cut it to 12.
    EXPECT_THROW(f.Find("x")->AsDouble(), EZORiException);
    EXPECT_THROW(f.Find("d")->AsInteger(), EZORiException);
    EXPECT_EQ(f.Find("dh")->AsDateTime(), TDateTime::Encode(2026, 12, 12, 10, 15, 0));
    // AsDate reads the same content and drops the time of day.
    EXPECT_EQ(f.Find("dh")->AsDate(), TDateTime::Encode(2026, 12, 12));
    // The day-first order has to be asked for; the calls without an argument read the year first.
    EXPECT_EQ(f.Find("br")->AsDateTime(TOrdemData::DiaMesAno), TDateTime::Encode(2026, 12, 12, 10, 15, 0));
    EXPECT_THROW(f.Find("dt")->AsDateTime(), EZORiException);
    // Comments take a place in the child list. After i, d, x, dh and dt, the comment is the sixth
    // child, at index 5.
    EXPECT_EQ(f.GetItem(5)->NodeType(), TZORiXmlNodeType::ntComment);
    EXPECT_EQ(c.Raiz().NodeType(), TZORiXmlNodeType::ntElement);
}

}  // namespace
}  // namespace zori
