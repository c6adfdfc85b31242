#include "platform/xml/ArvoreGuardada.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zori::xml
