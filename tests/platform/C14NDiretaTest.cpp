#include "platform/xml/C14NDireta.h"

#include "platform/xml/XmlSupport.h"

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zori::xml {
namespace {

// libxml2's own canonical form of the subtree at `apice` less the subtree at `excluido`,
// walking the whole document: what the direct writer must give byte for byte.
struct TFiltro {
    xmlNode* apice;
    xmlNode* excluido;
};

int Visivel(void* dados, xmlNode* no, xmlNode* pai) {
    const auto* f = static_cast<const TFiltro*>(dados);
    xmlNode* alvo = (no != nullptr && no->type == XML_NAMESPACE_DECL) ? pai : no;
    bool dentro = false;
    for (xmlNode* n = alvo; n != nullptr && n->type != XML_DOCUMENT_NODE; n = n->parent) {
        if (n == f->excluido) return 0;
        if (n == f->apice) dentro = true;
    }
    return dentro ? 1 : 0;
}

int Acrescentar(void* contexto, const char* dados, int tamanho) {
    static_cast<std::string*>(contexto)->append(dados, static_cast<std::size_t>(tamanho));
    return tamanho;
}

std::optional<std::string> DaBiblioteca(xmlDoc* doc, xmlNode* apice, xmlNode* excluido) {
    std::string saida;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(Acrescentar, nullptr, &saida, nullptr);
    TFiltro filtro{apice, excluido};
    const int r = xmlC14NExecute(doc, Visivel, &filtro, XML_C14N_1_0, nullptr, 0, buffer);
    xmlOutputBufferClose(buffer);
    if (r < 0) return std::nullopt;
    return saida;
}

xmlNode* Achar(xmlNode* no, std::string_view nome) {
    for (; no != nullptr; no = no->next) {
        if (no->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(no->name)) == nome)
            return no;
        if (xmlNode* achado = Achar(no->children, nome)) return achado;
    }
    return nullptr;
}

constexpr std::string_view kNFe = "http://www.portalfiscal.inf.br/nfe";

struct TCaso {
    const char* nome;
    std::string_view xml;
    std::string_view apice;
    std::string_view excluido;  // empty: nothing left out
    bool direta;                // whether the direct writer takes it (else libxml2 does)
    int opcoes = XML_PARSE_NONET;
};

void PrintTo(const TCaso& caso, std::ostream* os) { *os << caso.nome; }

// clang-format off
const TCaso kCasos[] = {
    {"SignedElementOfADocument",
     R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe35" versao="4.00"><ide><cUF>35</cUF></ide>)"
     R"(<det nItem="1"><prod><xProd>A &amp; B &lt; C &gt; "q" 'a'</xProd><vProd>1.00</vProd></prod></det><total/>)"
     R"(</infNFe><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><CanonicalizationMethod )"
     R"(Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></SignedInfo></Signature></NFe>)",
     "infNFe", "", true},
    {"SignedInfoUnderTheSignature",
     R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe35"/><Signature )"
     R"(xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><Reference URI="#NFe35"><DigestValue>x=</DigestValue>)"
     R"(</Reference></SignedInfo><SignatureValue>y</SignatureValue></Signature></NFe>)",
     "SignedInfo", "", true},
    {"EnvelopedSignatureLeftOut",
     R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="a"><x>1</x></infNFe>)"
     R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo/></Signature></NFe><protNFe/></nfeProc>)",
     "NFe", "Signature", true},
    {"AttributesAndNamespacesInOrder",
     R"(<r xmlns="http://a" xmlns:b="http://b" xmlns:a="http://c"><p><e z="1" b:y="2" a:x="3" a="4" b:a="5" )"
     R"(xml:lang="pt"/></p></r>)",
     "p", "", true},
    {"DeclarationsBelowTheElement",
     R"(<r xmlns="http://a" xmlns:p="http://p"><s><t xmlns="http://a" xmlns:p="http://q"><u xmlns=""><v )"
     R"(xmlns=""/><w xmlns="http://z"><y xmlns=""/></w></u></t></s></r>)",
     "s", "", true},
    {"EmptyDefaultOnAnAncestor",
     R"(<r xmlns="http://a"><m xmlns=""><s><t/></s></m></r>)", "s", "", true},
    {"TextAndAttributeEscapes",
     "<r xmlns=\"http://a\"><s a=\"t&#9;n&#10;r&#13;q&quot;l&lt;g>a&amp;\">x&#13;y\r\nz&gt;<![CDATA[<&>]]>"
     "<!-- out --><e></e><f/></s></r>",
     "s", "", true},
    {"PrefixedElements",
     R"(<d:r xmlns:d="http://d"><d:s xmlns:e="http://e"><e:t e:a="1" d:b="2"/></d:s></d:r>)", "s", "", true},
    {"CommentAndProcessingInstructionBesideTheRoot",
     R"(<?pi data?><!-- c --><r xmlns="http://a"><s>1</s></r><!-- after -->)", "s", "", true},
    // Left to libxml2.
    {"ProcessingInstructionInside", R"(<r><s><?pi x?></s></r>)", "s", "", false},
    {"RelativeNamespaceOnAnAncestor", R"(<r xmlns="rel"><s>1</s></r>)", "s", "", false},
    {"RelativeNamespaceBeside", R"(<r><q xmlns:x="rel"/><s>1</s></r>)", "s", "", false},
    {"RelativeNamespaceInside", R"(<r><s><t xmlns="rel"/></s></r>)", "s", "", false},
    {"UrnNamespace", R"(<r xmlns="urn:x:y"><s>1</s></r>)", "s", "", false},
    {"XmlAttributeOnAnAncestor", R"(<r xml:lang="pt"><s>1</s></r>)", "s", "", false},
    {"EntityReferenceInside",
     "<!DOCTYPE r [<!ENTITY e \"v w\">]><r><s>a&e;b</s></r>", "s", "", false, 0},
    {"EntityReferenceInAnAttribute",
     "<!DOCTYPE r [<!ENTITY e \"v\">]><r><s a=\"x&e;\"/></r>", "s", "", false, 0},
    {"RootElementItself", R"(<r xmlns="http://a"><s/></r>)", "r", "", false},
    {"ExcludedIsTheElement", R"(<r><s><t/></s></r>)", "s", "s", false},
    // An element brought in by an entity gets a declaration without a name, which libxml2
    // does not write; the document type itself is enough to leave it to libxml2.
    {"ElementFromAnEntityUnderADefaultNamespace",
     "<!DOCTYPE r [<!ENTITY e \"<b>1</b>\">]><r xmlns=\"http://a\"><s><c>&e;</c></s></r>", "s", "", false,
     XML_PARSE_NONET | XML_PARSE_NOENT},
    {"DocumentTypeWithoutEntities",
     "<!DOCTYPE r [<!ATTLIST s Id ID #IMPLIED>]><r xmlns=\"http://a\"><s Id=\"x\">1</s></r>", "s", "", false},
    // Namespace names libxml2 cannot parse as a URI: it fails, and so must the writer.
    {"NamespaceWithANameForAPort", R"(<r><s xmlns:x="http://a:b">1</s></r>)", "s", "", false},
    {"NamespaceWithTwoColonsAfterTheHost", R"(<r xmlns="http://a::"><s>1</s></r>)", "s", "", false},
    {"NamespaceWithTwoPorts", R"(<r><q xmlns:x="http://a:1:2/"/><s>1</s></r>)", "s", "", false},
    {"NamespaceWithTwoFragments", R"(<r><s><t xmlns="http://a#b#c"/></s></r>)", "s", "", false},
    {"NamespaceWithAPortAndColonsInThePath", R"(<r xmlns="http://a:8080/b:c#d:e"><s>1</s></r>)", "s", "", true},
    // Two prefixes of one namespace on attributes of one name: libxml2's own order among them.
    {"OneExpandedNameUnderTwoPrefixes",
     R"(<r xmlns:a="http://x" xmlns:b="http://x"><s><e b:z="1" a:z="2" a:y="3" c="0"/></s></r>)", "s", "", false},
};
// clang-format on

// libxml2 reports every failure of its canonical form on the process's error output; the
// failures are what the comparison wants, the messages are noise.
class TSemMensagensDaBiblioteca {
public:
    TSemMensagensDaBiblioteca() {
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    }
    ~TSemMensagensDaBiblioteca() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    TSemMensagensDaBiblioteca(const TSemMensagensDaBiblioteca&) = delete;
    TSemMensagensDaBiblioteca& operator=(const TSemMensagensDaBiblioteca&) = delete;
};

class C14NDireta : public testing::TestWithParam<TCaso> {};

TEST_P(C14NDireta, GivesLibxml2sBytesOrLeavesTheSubtreeToIt) {
    const TSemMensagensDaBiblioteca silencio;
    const TCaso& caso = GetParam();
    const std::string texto(caso.xml);
    xmlDoc* doc = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8", caso.opcoes);
    ASSERT_NE(doc, nullptr);
    const TXmlDoc dono(doc);
    xmlNode* apice = Achar(doc->children, caso.apice);
    xmlNode* excluido = caso.excluido.empty() ? nullptr : Achar(doc->children, caso.excluido);
    ASSERT_NE(apice, nullptr);

    const std::optional<std::string> esperado = DaBiblioteca(doc, apice, excluido);
    std::string direta = "kept|";
    EXPECT_EQ(xml::C14NDireta(doc, apice, excluido, direta), caso.direta);
    if (caso.direta) {
        ASSERT_TRUE(esperado.has_value());
        EXPECT_EQ(direta, "kept|" + *esperado);
    } else {
        EXPECT_EQ(direta, "kept|");  // nothing written when the subtree is left to libxml2
    }
    // Either way the public canonical form is libxml2's, its failure an empty text.
    EXPECT_EQ(C14N(doc, apice, excluido), esperado.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(Casos, C14NDireta, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<TCaso>& info) { return std::string(info.param.nome); });

// Documents made at random from a fixed seed: namespaces declared, redeclared and undone,
// xml: attributes, attribute order across prefixes, escapes, CDATA, comments, processing
// instructions, entities with elements, document types and declarations of other encodings.
class TGeradorDeDocumentos {
public:
    explicit TGeradorDeDocumentos(unsigned semente) : FSorte(semente) {}

    struct TDocumento {
        std::string texto;
        int opcoes;
    };

    TDocumento Proximo() {
        // Half of the documents have only namespace names of the kind a fiscal document has.
        FNomesEstranhos = Chance(2);
        FComEntidades = Chance(4);
        std::string texto;
        if (Chance(4))
            texto += Um<std::string_view>(
                {R"(<?xml version="1.0" encoding="UTF-8"?>)", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"});
        if (FComEntidades)
            texto +=
                "<!DOCTYPE r [<!ENTITY t \"v&#38;amp;w\"><!ENTITY e \"<b>1</b>\">"
                "<!ENTITY n \"<p:b xmlns:p='http://p'>2</p:b>\">]>";
        else if (Chance(12))
            texto += "<!DOCTYPE r [<!ATTLIST r Id ID #IMPLIED>]>";
        if (Chance(4)) texto += "<!--c--><?pi x?>";
        Elemento(texto, 0, {});
        if (Chance(4)) texto += "<!--depois-->";
        int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        if (FComEntidades && Chance(2)) opcoes |= XML_PARSE_NOENT;
        return {texto, opcoes};
    }

private:
    using TEscopo = std::vector<std::string_view>;  // the prefixes declared above

    bool Chance(int em) { return std::uniform_int_distribution<int>(1, em)(FSorte) == 1; }
    template <class T>
    T Um(std::initializer_list<T> opcoes) {
        return *(opcoes.begin() + std::uniform_int_distribution<std::size_t>(0, opcoes.size() - 1)(FSorte));
    }

    std::string_view Nome() {
        // Few names, so that a namespace is often declared again with the same or another name.
        if (!FNomesEstranhos)
            return Um<std::string_view>({"http://a", "http://a", "http://b/x", "https://c.d/e#f", "http://a:8080/y"});
        return Um<std::string_view>({"http://a", "http://a", "http://b/x", "https://c.d/e#f", "http://a:8080/y",
                                     "http://a:b", "http://a::", "http://a:1:2/", "http://a#b#c", "urn:x:y", "rel",
                                     "http://a/%20", "http://a/b c"});
    }

    void Elemento(std::string& texto, int nivel, TEscopo escopo) {
        std::string declaracoes;
        if (Chance(3)) declaracoes += " xmlns=\"" + std::string(Chance(4) ? "" : Nome()) + "\"";
        for (std::string_view prefixo : {"p", "q"})
            if (Chance(4)) {
                declaracoes += " xmlns:" + std::string(prefixo) + "=\"" +
                               std::string(FNomesEstranhos && Chance(20) ? "" : Nome()) + "\"";
                if (std::find(escopo.begin(), escopo.end(), prefixo) == escopo.end()) escopo.push_back(prefixo);
            }
        const auto qualificado = [&](std::string_view local) {
            if (escopo.empty() || Chance(2)) return std::string(local);
            return std::string(escopo[std::uniform_int_distribution<std::size_t>(0, escopo.size() - 1)(FSorte)]) + ":" +
                   std::string(local);
        };
        const std::string nome = nivel == 0 ? "r" : qualificado(Um<std::string_view>({"a", "b", "c", "d"}));
        texto += "<" + nome + declaracoes;
        std::vector<std::string> atributos;
        // Now and then one name under both prefixes, which may be bound to one namespace.
        if (escopo.size() == 2 && Chance(3)) atributos = {"p:k", "q:k"};
        for (const std::string& atributo : atributos) texto += " " + atributo + "=\"" + Valor() + "\"";
        for (int n = std::uniform_int_distribution<int>(0, 3)(FSorte); n > 0; --n) {
            std::string atributo = Chance(8) ? std::string(Um<std::string_view>({"xml:lang", "xml:space"}))
                                             : qualificado(Um<std::string_view>({"x", "y", "z"}));
            if (std::find(atributos.begin(), atributos.end(), atributo) != atributos.end()) continue;
            atributos.push_back(atributo);
            texto += " " + atributo + "=\"" + Valor() + "\"";
        }
        texto += ">";
        if (nivel < 4)
            for (int n = std::uniform_int_distribution<int>(0, nivel == 0 ? 4 : 3)(FSorte); n > 0; --n) {
                if (Chance(2))
                    Elemento(texto, nivel + 1, escopo);
                else
                    texto += Conteudo();
            }
        texto += "</" + nome + ">";
    }

    std::string Valor() {
        std::string valor;
        for (int n = std::uniform_int_distribution<int>(0, 3)(FSorte); n > 0; --n)
            valor += Um<std::string_view>({"v", "&amp;", "&lt;", ">", "&quot;", "'", "&#9;", "&#10;", "&#13;", "\t",
                                           "\xC3\xA9", FComEntidades ? "&t;" : "u"});
        return valor;
    }

    std::string Conteudo() {
        if (FComEntidades && Chance(3)) return std::string(Um<std::string_view>({"&t;", "&e;", "&n;"}));
        return std::string(Um<std::string_view>({"t", "&amp;", "&lt;", "&gt;", ">", "\"'", "&#13;", "\r\n", "&#9;",
                                                 "\xC3\xA9", "<![CDATA[<&>\r]]>", "<!--c-->", "<?pi d?>", " "}));
    }

    std::mt19937 FSorte;
    bool FNomesEstranhos = false;
    bool FComEntidades = false;
};

void ElementosAbaixo(xmlNode* no, std::vector<xmlNode*>& elementos) {
    for (; no != nullptr; no = no->next)
        if (no->type == XML_ELEMENT_NODE) {
            elementos.push_back(no);
            ElementosAbaixo(no->children, elementos);
        }
}

// Every element below the root of every document, alone and less each element below it:
// where the writer takes a pair its bytes are libxml2's, and the public canonical form is
// libxml2's (or its failure) for every pair.
TEST(C14NDiretaGerada, GivesLibxml2sBytesForEveryElementAndExclusionOfGeneratedDocuments) {
    const TSemMensagensDaBiblioteca silencio;
    TGeradorDeDocumentos gerador(20240517);
    int documentos = 0, pares = 0, diretos = 0;
    for (int n = 0; n < 600; ++n) {
        const TGeradorDeDocumentos::TDocumento documento = gerador.Proximo();
        TXmlDoc doc(xmlReadMemory(documento.texto.data(), static_cast<int>(documento.texto.size()), nullptr, nullptr,
                                  documento.opcoes));
        if (!doc) continue;
        ++documentos;
        std::vector<xmlNode*> elementos;
        ElementosAbaixo(xmlDocGetRootElement(doc.get())->children, elementos);
        for (xmlNode* apice : elementos) {
            std::vector<xmlNode*> excluidos{nullptr};
            ElementosAbaixo(apice->children, excluidos);
            for (xmlNode* excluido : excluidos) {
                ++pares;
                const std::optional<std::string> esperado = DaBiblioteca(doc.get(), apice, excluido);
                std::string direta;
                if (xml::C14NDireta(doc.get(), apice, excluido, direta)) {
                    ++diretos;
                    ASSERT_TRUE(esperado.has_value()) << "libxml2 fails where the writer wrote\n" << documento.texto;
                    ASSERT_EQ(direta, *esperado) << documento.texto;
                }
                ASSERT_EQ(C14N(doc.get(), apice, excluido), esperado.value_or("")) << documento.texto;
            }
        }
    }
    // The documents must parse and the writer must take a good share of the pairs, or the
    // comparison proves nothing.
    EXPECT_GT(documentos, 450);
    EXPECT_GT(pares, 3000);
    EXPECT_GT(diretos, pares / 5);
}

TEST(C14NDiretaNFe, TheWriterTakesTheSignedDocumentItself) {
    // The document the signers hand it: declared in the NF-e namespace, signed element below the root.
    const std::string texto = std::string(R"(<NFe xmlns=")") + std::string(kNFe) +
                              R"("><infNFe Id="NFe1" versao="4.00"><ide><cNF>1</cNF></ide></infNFe></NFe>)";
    TXmlErro erro;
    TXmlDoc doc = ParseSeguro(texto, erro);
    ASSERT_TRUE(doc);
    xmlNode* infNFe = Achar(doc->children, "infNFe");
    std::string saida;
    ASSERT_TRUE(xml::C14NDireta(doc.get(), infNFe, nullptr, saida));
    EXPECT_EQ(saida, std::string(R"(<infNFe xmlns=")") + std::string(kNFe) +
                         R"(" Id="NFe1" versao="4.00"><ide><cNF>1</cNF></ide></infNFe>)");
}

}  // namespace
}  // namespace zori::xml
