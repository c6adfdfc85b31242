#pragma once
// A parsed document kept beside the exact text it serialises to, so that checking a later
// text that shares the start of that text can use the tree instead of parsing the whole
// text again (a signer keeps the tree it signed; the document checked next is the signed
// text with the group written after signing and the signature written again).
//
// The tree is handed out at most once, and only when the later text starts with the kept
// text up to the start tag of the root's last child and ends with the root's end tag: what
// lies between is parsed in the root's context and takes the place of that last child,
// which gives the tree that parsing the later text would give. Any other text gets nothing
// and is parsed by the caller as before; so does a text whose part parsed here holds a NUL,
// where a fragment's parse would stop quietly and a whole text's parse fails.
#include "platform/xml/XmlSupport.h"

#include <string>
#include <string_view>

namespace zori::xml {

class TArvoreGuardada {
public:
    // Keeps Doc, whose serialisation (xml::Serializar, after no declaration or the UTF-8 one)
    // is Texto. A document with a document type, with nodes after its root, whose root's last
    // two children are not elements, or read in another encoding than UTF-8 (what is parsed
    // here would be read in it) is not kept, nor is a text with another declaration.
    void Guardar(TXmlDoc Doc, std::string_view Texto);
    // The kept tree as parsing Texto would give it, or null. Nothing is kept afterwards.
    TXmlDoc Retirar(std::string_view Texto);
    void Descartar();

private:
    TXmlDoc FDoc;
    std::string FInicio;  // the kept text up to the start tag of the root's last child
};

}  // namespace zori::xml
