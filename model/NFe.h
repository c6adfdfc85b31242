#pragma once
// TNFe: one electronic invoice (model 55) or consumer invoice (model 65) of layout 4.00 in
// memory, a tree of groups named after the layout's elements (conventions in
// model/NFeGrupo.h). The document collection owns one per document; the reader fills it
// from XML, the application patches it, the writer turns it into XML, the signing step
// fills its signature element.
#include <functional>
#include <string_view>

#include "model/NFeCobrancaPagamento.h"
#include "model/NFeIdentificacao.h"
#include "model/NFeInformacoes.h"
#include "model/NFeItem.h"
#include "model/NFeParticipantes.h"
#include "model/NFeTotal.h"
#include "model/NFeTransporte.h"
#include "model/ProcNFe.h"
#include "model/Signature.h"

namespace zori {

class TNFe {
public:
    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;

    // Every group present, every list empty; both addresses in Brazil (cPais 1058,
    // xPais "BRASIL").
    TNFe();

    // A deep copy of every group, the signature values and the protocol record included.
    void Assign(const TNFe& Source) { *this = Source; }

    // Reads a complete document XML (UTF-8) into this model through the document reader.
    // Reading errors are the reader's. Raises EZORiException when no reader is installed.
    void SetXMLString(std::string_view AValue);

    // How SetXMLString reads: fills the given model from the XML text. The document
    // collection, which owns the reader, installs it once; it stays for the process.
    using TLeitorXML = std::function<void(TNFe& modelo, std::string_view xml)>;
    static void InstalarLeitor(TLeitorXML leitor);
};

}  // namespace zori
