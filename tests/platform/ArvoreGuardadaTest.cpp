#include "platform/xml/ArvoreGuardada.h"

#include "platform/TextoXMLDocumento.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace zori::xml {
namespace {

TXmlDoc Ler(std::string_view texto) {
    TXmlErro erro;
    return ParseSeguro(texto, erro);
}

// Keeps the parse of `guardado` (written back through the serialiser, as a signer does)
// and asks for `pedido`.
TXmlDoc GuardarERetirar(TArvoreGuardada& arvore, std::string_view guardado, std::string_view pedido) {
    TXmlDoc doc = Ler(guardado);
    std::string texto = Serializar(doc.get());
    EXPECT_EQ(texto, guardado) << "the kept text must be the tree's own serialisation";
    arvore.Guardar(std::move(doc), std::move(texto));
    return arvore.Retirar(pedido);
}

TEST(ArvoreGuardada, HandsOutTheTreeAParseOfTheLaterTextWouldGive) {
    // The later text keeps the kept text up to the root's last child; from there on it may
    // add groups and write that child again in another form.
    struct TCaso {
        std::string guardado, pedido;
    };
    const TCaso casos[] = {
        {"<NFe xmlns=\"urn:n\"><inf Id=\"a\"><x>1</x></inf><Signature xmlns=\"urn:s\"><m A=\"z\"></m><v>2</v>"
         "</Signature></NFe>",
         "<NFe xmlns=\"urn:n\"><inf Id=\"a\"><x>1</x></inf><supl><q><![CDATA[h?p=1&b]]></q><u>w</u></supl>"
         "<Signature xmlns=\"urn:s\"><m A=\"z\"/><v>3</v></Signature></NFe>"},
        {"<p:r xmlns:p=\"urn:p\"><p:a></p:a><p:b></p:b></p:r>",
         "<p:r xmlns:p=\"urn:p\"><p:a></p:a>t<p:g>&amp;&#10;</p:g><!--c--><p:b/>u</p:r>"},
        {"<r><a></a><b></b></r>", "<r><a></a><b></b></r>"},
        {"<r><a></a><b></b></r>", "<r><a></a></r>"},
    };
    for (const TCaso& caso : casos) {
        TArvoreGuardada arvore;
        const TXmlDoc doc = GuardarERetirar(arvore, caso.guardado, caso.pedido);
        ASSERT_TRUE(doc) << caso.pedido;
        const TXmlDoc lido = Ler(caso.pedido);
        EXPECT_EQ(Serializar(doc.get()), Serializar(lido.get())) << caso.pedido;
        EXPECT_EQ(C14N(doc.get(), nullptr), C14N(lido.get(), nullptr)) << caso.pedido;
        EXPECT_FALSE(arvore.Retirar(caso.pedido)) << "handed out once only";
    }
}

TEST(ArvoreGuardada, AnyOtherTextOrTreeGetsNothing) {
    const std::string guardado = "<r><a>1</a><b>2</b></r>";
    const std::string pedidos[] = {
        "<r><a>9</a><g></g><b>2</b></r>",   // changed before the last child
        "<r><a>1</a><g><b>2</b></r>",       // not balanced
        "<r><a>1</a><b>2</b></r><!--c-->",  // something after the root
        "<r><a>1</a><b>2</b></s>",          // another end tag
        "<r><a>1</a>",                      // shorter
    };
    for (const std::string& pedido : pedidos) {
        TArvoreGuardada arvore;
        EXPECT_FALSE(GuardarERetirar(arvore, guardado, pedido)) << pedido;
    }
    // Trees whose last two children are not both elements are not kept.
    for (const std::string& texto :
         {std::string("<r>x<b>2</b></r>"), std::string("<r><a>1</a><b>2</b>x</r>"), std::string("<r><b>2</b></r>")}) {
        TArvoreGuardada arvore;
        EXPECT_FALSE(GuardarERetirar(arvore, texto, texto)) << texto;
    }
    TArvoreGuardada arvore;
    arvore.Guardar(Ler(guardado), guardado);
    arvore.Descartar();
    EXPECT_FALSE(arvore.Retirar(guardado));
}

// Whatever the rest of the later text holds, a tree handed out is the one a full parse of
// that text gives, and a text a full parse refuses gets nothing. Whether a tree was handed out.
bool ConferirComParseCompleto(TArvoreGuardada& arvore, std::string_view pedido) {
    const TXmlDoc doc = arvore.Retirar(pedido);
    if (!doc) return false;
    const TXmlDoc lido = Ler(pedido);
    EXPECT_TRUE(lido) << "a full parse refuses what the kept tree took:\n" << pedido;
    if (!lido) return true;
    EXPECT_EQ(Serializar(doc.get()), Serializar(lido.get())) << pedido;
    EXPECT_EQ(C14N(doc.get(), nullptr), C14N(lido.get(), nullptr)) << pedido;
    return true;
}

// A tree parsed from a text that declares another encoding than its kept text does, and a
// later text that holds what the parser stops at.
TEST(ArvoreGuardada, TheRestIsReadAsAFullParseReadsIt) {
    struct TCaso {
        const char* nome;
        std::string fonte;    // parsed into the kept tree
        std::string prefixo;  // before its serialisation in the kept text
        std::string pedido;
    };
    using namespace std::string_literals;  // a NUL inside a literal
    const std::string utf8(kDeclaracaoUTF8);
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const TCaso casos[] = {
        {"declared ISO-8859-1, kept without a declaration", latin1 + "<r><a>1</a><b>2</b></r>", "",
         "<r><a>1</a><b>\xC3\xA9</b></r>"},
        {"declared ISO-8859-1, kept with the UTF-8 declaration", latin1 + "<r><a>1</a><b>2</b></r>", utf8,
         utf8 + "<r><a>1</a><b>\xC3\xA9</b></r>"},
        {"declared UTF-8, kept with another declaration", "<r><a>1</a><b>2</b></r>", latin1,
         latin1 + "<r><a>1</a><b>\xC3\xA9</b></r>"},
        {"a NUL between elements of the rest", "<r><a>1</a><b>2</b></r>", "", "<r><a>1</a><b>2</b>\0<c/></r>"s},
        {"a NUL after a processing instruction", "<r><a>1</a><b>2</b></r>", "",
         "<r><a>1</a><?p d?>\0<c/><b>2</b></r>"s},
        {"a NUL in an element of the rest", "<r><a>1</a><b>2</b></r>", "", "<r><a>1</a><b>2\0</b></r>"s},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TXmlDoc doc = Ler(caso.fonte);
        ASSERT_TRUE(doc);
        const std::string guardado = caso.prefixo + Serializar(doc.get());
        TArvoreGuardada arvore;
        arvore.Guardar(std::move(doc), guardado);
        ConferirComParseCompleto(arvore, caso.pedido);
    }
}

// Later texts made at random from a fixed seed: the kept text up to the root's last child,
// then pieces well-formed or not (other encodings' bytes, NUL, references to characters XML
// forbids, unknown entities, stray and mismatched tags, undeclared prefixes, document types),
// then, now and then, the last child again, and the root's end tag.
TEST(ArvoreGuardada, GeneratedRestsGiveTheTreeAFullParseGives) {
    const std::string fontes[] = {
        "<r><a>1</a><b>2</b></r>",
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"a\"><x>\xC3\xA9</x></infNFe>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><v>2</v></Signature></NFe>",
        "<p:r xmlns:p=\"urn:p\"><p:a/><p:b/></p:r>",
        std::string(kDeclaracaoUTF8) + "<r><a>1</a><b>2</b></r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>\xE9</a><b>2</b></r>",
    };
    // The first pieces keep a text well-formed; the others may not.
    constexpr std::size_t kBemFormados = 14;
    const std::string_view pedacos[] = {
        "<g>x</g>",
        "<b>3</b>",
        "t",
        "\xC3\xA9",
        "&amp;",
        "&#233;",
        "<![CDATA[<&]]>",
        "<!--c-->",
        "<?p d?>",
        " ",
        "<b xmlns=\"urn:z\"><c/></b>",
        "<q:z xmlns:q=\"urn:q\"/>",
        "<p:z/>",
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>",
        std::string_view("\0", 1),
        "\xE9",
        "\xC3",
        "&#0;",
        "&#6;",
        "&u;",
        "</r>",
        "<x>",
        "</y>",
        "]]>",
        "<!DOCTYPE x>",
        "<?xml version=\"1.0\"?>",
        "<",
        "&",
        "<v a=\"1\" a=\"2\"/>",
    };
    std::mt19937 sorte(4104);
    int tomados = 0;
    for (int n = 0; n < 4000 && !HasFailure(); ++n) {
        const std::string& fonte = fontes[sorte() % std::size(fontes)];
        TXmlDoc doc = Ler(fonte);
        ASSERT_TRUE(doc) << fonte;
        const std::string guardado = (sorte() % 2 == 0 ? std::string(kDeclaracaoUTF8) : "") + Serializar(doc.get());
        const std::string ultimo = SerializarNo(doc.get(), xmlDocGetRootElement(doc.get())->last);
        const std::size_t inicioDoUltimo = guardado.rfind(ultimo);
        std::string pedido = guardado.substr(0, inicioDoUltimo);
        for (int k = static_cast<int>(sorte() % 4); k >= 0; --k)
            pedido += pedacos[sorte() % 3 == 0 ? sorte() % std::size(pedacos) : sorte() % kBemFormados];
        if (sorte() % 2 == 0) pedido += ultimo;
        pedido += guardado.substr(inicioDoUltimo + ultimo.size());
        TArvoreGuardada arvore;
        arvore.Guardar(std::move(doc), guardado);
        if (ConferirComParseCompleto(arvore, pedido)) ++tomados;
    }
    EXPECT_GT(tomados, 1000) << "the kept tree must be taken often, or the comparison proves nothing";
}

}  // namespace
}  // namespace zori::xml
