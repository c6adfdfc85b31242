#pragma once
// Canonical XML 1.0 without comments of one element's subtree, written straight from the tree
// into a string. libxml2 gives the same bytes, but walks every node of the document through a
// visibility test and writes its output a few bytes a call; signing canonicalises the signed
// element and its SignedInfo for every document, so the common case is written here.
//
// Only what a signed fiscal document holds is written here: elements, attributes, text and
// CDATA (comments are left out, as the canonical form leaves them); namespaces with absolute
// http(s) names; no xml: attribute on the element's ancestors. For anything else (a processing
// instruction or an entity reference in the subtree, a relative or unusual namespace name
// anywhere libxml2 would check it, a declaration without a name, two attributes of one
// expanded name, a document with a document type, a document not in UTF-8, the root element
// itself) the answer is "not here", and the caller asks libxml2, which then also gives its
// failures.
#include <libxml/tree.h>

#include <string>

namespace zori::xml {

// Appends to Saida the canonical form of the subtree at Apice (an element below the root
// element) less the subtree at Excluido (when given, below Apice), and returns true; returns
// false, leaving Saida as it was, when the subtree is not one this writer takes.
bool C14NDireta(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido, std::string& Saida);

// Whether a subtree that the canonical form of another one walks without writing (beside
// that element, or left out inside it) holds nothing that could change the output or make
// libxml2 fail there: only elements with absolute http(s) namespace declarations, text,
// CDATA, comments and processing instructions.
bool SemEfeitoNaC14N(const xmlNode* Raiz);

}  // namespace zori::xml
