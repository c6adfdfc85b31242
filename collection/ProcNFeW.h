#pragma once
// The writer of the processed document (nfeProc): the signed NFe element followed by the
// authority's protNFe element, inside one root element, the form in which an authorised
// document is stored. It works on a protocol record (TProcNFe) and writes into the
// record's own generator.
#include <string>
#include <string_view>

#include "model/ProcNFe.h"

namespace zori {

// Writes the wrapper of ProcNFe.XML_NFe and ProcNFe.XML_prot into
// ProcNFe.Gerador.ArquivoFormatoXML and returns true when no alert was recorded. When both
// texts are empty they are built first: the document from the file PathNFe, the protocol
// from a saved receipt-query reply (PathRetConsReciNFe), a saved protocol-query reply
// (PathRetConsSitNFe) or, with neither, from the record's own fields.
//
// A protocol built from a protocol-query reply takes every field from the part that holds
// the protocol (infProt, or infCanc for a cancelled document), not from the reply around it,
// a protocol built from the record's fields has its texts escaped, and a protocol built here
// carries the cMsg/xMsg pair only with a message in xMsg, so what is written validates
// against the processed document's schema. A protocol given with an
// XML declaration of its own loses it.
//
// Nothing raises; every problem is an alert in Gerador.ListaDeAlertas, and an alert leaves
// ArquivoFormatoXML as it was. Besides the problems of missing files, keys and protocol
// numbers, these are alerts too, so a mixed-up pair is never stored as an authorised
// document: only one of the two texts given, a document text without its "<NFe xmlns"
// element, a protocol whose access key (or, when both are known, whose digest) is not the
// document's, and a wrapper that would not be well-formed XML.
bool GerarXMLProcNFe(TProcNFe& ProcNFe);

// "<TAG>" + the text between the first "<TAG>" and the next "</TAG>" in Texto + "</TAG>";
// the element is written empty when either tag is missing.
std::string PreencherTAG(std::string_view TAG, std::string_view Texto);

}  // namespace zori
