/*
 * Checks the project's inclusive canonicalization against the one xmlsec ships, taking the
 * library's answer as the expected one instead of fixed strings. Each document is parsed once and
 * its elements are found by Id; Conjunto then selects nodes, and Canonizar runs both transforms
 * over that same selection. The selections share one parsed tree, so a transform that altered it
 * would spoil those that follow.
 */
#include "platform/xml/TransformC14N.h"

#include "platform/LibraryHandle.h"
#include "platform/xml/XmlSec.h"
#include "platform/xml/XmlSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <xmlsec/buffer.h>
#include <xmlsec/nodeset.h>
#include <xmlsec/transforms.h>

#include <string>

namespace zori::xml {
namespace {

using TTransformCtx = TLibraryHandle<xmlSecTransformCtx, xmlSecTransformCtxDestroy>;
using TNodeSet = TLibraryHandle<xmlSecNodeSet, xmlSecNodeSetDestroy>;

struct TSaida {
    bool ok = false;
    std::string bytes;
};

// Each call builds its own context, so no state passes from one transform to the next. The bytes
// are copied out because the result buffer goes away with the context. The node set stays the
// caller's, which lets the same one be run twice.
TSaida Canonizar(xmlSecTransformId Transform, xmlSecNodeSet* Nos) {
    TTransformCtx ctx(xmlSecTransformCtxCreate());
    if (!ctx || xmlSecTransformCtxCreateAndAppend(ctx.get(), Transform) == nullptr) return {};
    if (xmlSecTransformCtxXmlExecute(ctx.get(), Nos) < 0 || ctx->result == nullptr) return {};
    return {true, std::string(reinterpret_cast<const char*>(xmlSecBufferGetData(ctx->result)),
                              xmlSecBufferGetSize(ctx->result))};
}

// The type decides how far the single node reaches: the element alone, or its tree with or without
// comments. The caller owns the set returned.
xmlSecNodeSet* Um(xmlDoc* doc, xmlNode* no, xmlSecNodeSetType tipo) {
    return xmlSecNodeSetCreate(doc, xmlXPathNodeSetCreate(no), tipo);
}

// The node sets a signature hands the canonical form, and some it does not.
enum class TForma { SoASubarvore, ReferenciaEnvelopada, SubtracaoDaAssinatura, SoOElemento, UniaoComAAssinatura };

TNodeSet Conjunto(TForma forma, xmlDoc* doc, xmlNode* apice, xmlNode* assinatura) {
    switch (forma) {
        case TForma::SoASubarvore: return TNodeSet(xmlSecNodeSetGetChildren(doc, apice, 0, 0));
        case TForma::ReferenciaEnvelopada: {
            // All of the document, then the referenced subtree, then all but the signature.
            xmlSecNodeSet* nos = xmlSecNodeSetCreate(doc, nullptr, xmlSecNodeSetNormal);
            // Adding links the second set into the first and hands it over, so destroying the
            // returned head frees the whole chain.
            nos = xmlSecNodeSetAdd(nos, xmlSecNodeSetGetChildren(doc, apice, 0, 0), xmlSecNodeSetIntersection);
            // The two flags ask for comments and for inversion: what is kept is everything outside
            // the signature's subtree, its comments counted as part of it.
            return TNodeSet(
                xmlSecNodeSetAdd(nos, xmlSecNodeSetGetChildren(doc, assinatura, 1, 1), xmlSecNodeSetIntersection));
        }
        case TForma::SubtracaoDaAssinatura:
            // Comments under the apex stay in this selection. Where the signature lies beside the
            // apex, the subtraction takes nothing away.
            return TNodeSet(xmlSecNodeSetAdd(Um(doc, apice, xmlSecNodeSetTree), Um(doc, assinatura, xmlSecNodeSetTree),
                                             xmlSecNodeSetSubtraction));
        case TForma::SoOElemento: return TNodeSet(Um(doc, apice, xmlSecNodeSetNormal));
        case TForma::UniaoComAAssinatura:
            return TNodeSet(xmlSecNodeSetAdd(Um(doc, apice, xmlSecNodeSetTreeWithoutComments),
                                             Um(doc, assinatura, xmlSecNodeSetTree), xmlSecNodeSetUnion));
    }
    return TNodeSet();
}

class TransformC14N : public ::testing::Test {
protected:
    void SetUp() override { IniciarXmlSec("openssl"); }
};

// Whatever the document and the node set, the bytes (or the failure) are those of the
// library's own transform, and the document is left as it was.
TEST_F(TransformC14N, WritesWhatTheLibrarysOwnTransformWrites) {
    struct TCaso {
        const char* nome;
        std::string xml;
        bool expandirEntidades = true;
    };
    const std::string assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s\"><SignedInfo "
        "Id=\"i\"><R URI=\"#a\"/></SignedInfo><V>x</V></Signature>";
    // Every document needs an element with Id "a" and the signature text, or the lookups end the
    // test. In the case with xml attributes on the ancestors, inclusive canonicalization carries
    // them down to the apex: xml:lang "en" from the nearer s, not "pt" from r, and xml:space
    // "preserve" from r.
    const TCaso casos[] = {
        {"the signature beside the element",
         "<NFe xmlns=\"urn:n\"><infNFe Id=\"a\" versao=\"4.00\"><x>1</x></infNFe>" + assinatura + "</NFe>"},
        {"the signature inside the element", "<r><x Id=\"a\"><y>1</y>" + assinatura + "<z/></x></r>"},
        {"namespaces on the ancestors and on siblings",
         "<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><w xmlns:q=\"urn:q\"><q:v/></w><m:x xmlns:m=\"urn:m\" Id=\"a\" "
         "xmlns=\"\"><p:y/><z xmlns=\"urn:a\"/></m:x>" +
             assinatura + "</r>"},
        {"xml attributes on the ancestors",
         "<r xml:lang=\"pt\" xml:space=\"preserve\"><s xml:lang=\"en\"><x Id=\"a\" b=\"1\"><y xml:lang=\"es\"/></x>"
         "</s>" +
             assinatura + "</r>"},
        {"attribute order, escapes and carriage returns",
         "<r xmlns:b=\"urn:b\" xmlns:a=\"urn:a\"><x Id=\"a\" b:z=\"1\" a:z=\"2\" c=\"&lt;&amp;&quot;&#9;&#10;&#13;\" "
         "a=\"3\">t&#13;u&gt;&#10;v</x>" +
             assinatura + "</r>"},
        {"CDATA, comments and processing instructions, also beside the root",
         "<?p before?><!--c--><r><!--c2--><x Id=\"a\"><![CDATA[<&>]]><?q d?><!--c3--></x><?s?>" + assinatura +
             "</r><?after?><!--end-->"},
        {"entities expanded",
         "<!DOCTYPE r [<!ENTITY e \"v&#38;amp;w\">]><r><x Id=\"a\">&e;<y a=\"&e;\"/></x>" + assinatura + "</r>"},
        {"an entity reference inside the element",
         "<!DOCTYPE r [<!ENTITY e \"v\">]><r><x Id=\"a\">&e;</x>" + assinatura + "</r>", false},
        {"an entity reference beside the element",
         "<!DOCTYPE r [<!ENTITY e \"v\">]><r><w>&e;</w><x Id=\"a\">t</x>" + assinatura + "</r>", false},
        {"the element is the root", "<?p?><x Id=\"a\" xmlns=\"urn:x\"><y/>" + assinatura + "</x><!--c-->"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Without XML_PARSE_NOENT the parser leaves entity references as nodes in the tree, which
        // is what the two cases with false are about.
        const int opcoes =
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (caso.expandirEntidades ? XML_PARSE_NOENT : 0);
        TXmlDoc doc(xmlReadMemory(caso.xml.data(), static_cast<int>(caso.xml.size()), nullptr, nullptr, opcoes));
        ASSERT_TRUE(doc);
        xmlNode* raiz = xmlDocGetRootElement(doc.get());
        xmlNode* apice = ElementoPorId(raiz, "Id", "a");
        xmlNode* signature = ElementoPorId(raiz, "Id", "s");
        xmlNode* signedInfo = ElementoPorId(raiz, "Id", "i");
        ASSERT_TRUE(apice && signature && signedInfo);
        const std::string antes = Serializar(doc.get());
        struct TPedido {
            TForma forma;
            xmlNode* apice;
        };
        // SignedInfo comes first as an apex of its own: it declares no namespace, so its canonical
        // form has to take the default one from Signature.
        for (const TPedido pedido :
             {TPedido{TForma::SoASubarvore, signedInfo}, TPedido{TForma::SoASubarvore, apice},
              TPedido{TForma::ReferenciaEnvelopada, apice}, TPedido{TForma::SubtracaoDaAssinatura, apice},
              TPedido{TForma::SoOElemento, apice}, TPedido{TForma::UniaoComAAssinatura, apice}}) {
            SCOPED_TRACE(static_cast<int>(pedido.forma));
            // The set points at nodes of doc; declared in the inner loop, it is destroyed before
            // doc is.
            const TNodeSet nos = Conjunto(pedido.forma, doc.get(), pedido.apice, signature);
            ASSERT_TRUE(nos);
            const TSaida esperada = Canonizar(xmlSecTransformInclC14NId, nos.get());
            const TSaida obtida = Canonizar(TransformC14NInclusiva(), nos.get());
            EXPECT_EQ(obtida.ok, esperada.ok);
            EXPECT_EQ(obtida.bytes, esperada.bytes);
            // Agreement on two empty outputs would prove little, so a successful run must give
            // bytes; the lone element is exempt.
            if (esperada.ok && pedido.forma != TForma::SoOElemento) {
                EXPECT_FALSE(esperada.bytes.empty());
            }
            EXPECT_EQ(Serializar(doc.get()), antes);
        }
    }
}

}  // namespace
}  // namespace zori::xml
