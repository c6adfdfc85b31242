#pragma once
// Text that comes from outside the store (an authority's reply, a fragment handed to the
// object model) is looked over before any parser sees it. Two forms are refused:
//  - a document type declaration: no reply of the authorities carries one, and its
//    entities can make a few kilobytes into gigabytes;
//  - a comment holding "--": not well-formed XML, and slow for the parser to turn down.
// The look is one pass over the text, skipping CDATA sections and processing
// instructions, so its cost is linear whatever the text holds.
#include <string>
#include <string_view>

namespace zori::xml {

enum class TRecusaTexto { Nenhuma, DTD, ComentarioComHifens };

// The first reason the text is refused for, or Nenhuma when it may be parsed.
TRecusaTexto RecusaDoTexto(std::string_view Texto);
// "DTD não permitido", "Comentário com \"--\" não permitido"; empty for Nenhuma.
std::string TextoDaRecusa(TRecusaTexto Recusa);

}  // namespace zori::xml
