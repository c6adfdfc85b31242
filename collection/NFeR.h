#pragma once
// TNFeR: fills an NF-e / NFC-e document model from the XML of the national layout,
// versions 2.00 to 4.00. The text may be a bare NFe element or a processed document
// (nfeProc) that also carries the authorisation protocol.
//
// The reader narrows the text reader's current group to each group before reading its
// fields, and reads every item from a text that holds that item alone, so no field read
// ever searches the whole document. A group that is absent assigns none of its fields
// (the recipient's IE indicator aside); the lists it reads are cleared first.
//
// The work is split by family: NFeR.cpp (frame, identification, parties), NFeRItens.cpp
// (items, products and taxes) and NFeRTotais.cpp (totals to protocol).
#include <string>
#include <string_view>

#include "collection/Leitor.h"
#include "model/NFe.h"

namespace zori {

class TNFeR {
public:
    TLeitor Leitor;

    // `AOwner` must outlive the reader, which does not own it.
    explicit TNFeR(TNFe& AOwner) : FNFe(AOwner) {}
    TNFeR(const TNFeR&) = delete;
    TNFeR& operator=(const TNFeR&) = delete;

    TNFe& NFe() const { return FNFe; }

    // Reads Leitor.Arquivo into the model and returns true. Only the groups found are
    // assigned, so the model should be freshly built. Raises EZORiException "Não encontrei
    // o atributo: Id" / "...: versao" for a text without an infNFe Id holding a digit or
    // without a numeric versao, and EConversaoLeitor for a date, an item number, a
    // retTransp cMunFG or a forDia dia that cannot be converted. The model keeps what was
    // read before a failure.
    bool LerXml();

private:
    // ---- Field reads from the current group -----------------------------------------------
    std::string Str(std::string_view tag) { return Leitor.rCampo(TpcnTipoCampo::tcStr, tag).Texto(); }
    std::string Esp(std::string_view tag) { return Leitor.rCampo(TpcnTipoCampo::tcEsp, tag).Texto(); }
    int Int(std::string_view tag) { return Leitor.rCampo(TpcnTipoCampo::tcInt, tag).Inteiro(); }
    // The text of a number (tcInt or a decimal type): "0" for an absent field.
    std::string NumTexto(TpcnTipoCampo tipo, std::string_view tag) { return Leitor.rCampo(tipo, tag).Texto(); }
    Currency Dec(TpcnTipoCampo tipo, std::string_view tag) { return Leitor.rCampo(tipo, tag).Decimal(); }
    double Flt(TpcnTipoCampo tipo, std::string_view tag) { return Leitor.rCampo(tipo, tag).Flutuante(); }
    TDateTime Dat(TpcnTipoCampo tipo, std::string_view tag) { return Leitor.rCampo(tipo, tag).DataHora(); }
    template <class E>
    static E Via(E (*conversao)(bool&, std::string_view), const std::string& texto) {
        bool ok = false;
        return conversao(ok, texto);
    }
    bool Desde(double versao) const { return FVersao >= versao; }

    // ---- Frame, identification and parties (NFeR.cpp) --------------------------------------
    void LerFrame();
    void LerIde();
    void LerNFref();
    void LerEmit();
    void LerAvulsa();
    void LerDest();
    void LerLocais();
    void LerautXML();

    // ---- Items (NFeRItens.cpp) ---------------------------------------------------------------
    void LerItens();
    void LerItem(TDetCollectionItem& item);
    void LerProd(TDetCollectionItem& item);
    void LerCredPresumido(TProd& prod);
    void LerListasProd(TProd& prod);
    void LerDI(TProd& prod);
    void LerVeicProd(TveicProd& veiculo);
    void LerComb(TComb& comb);
    void LerImposto(TImposto& imposto);
    void LerICMS(TICMS& icms);
    void LerIPI(TIPI& ipi);
    void LerContribuicoes(TImposto& imposto);
    void LerISSQN(TISSQN& issqn);
    void LerDevolEObs(TDetCollectionItem& item);

    // ---- Totals to protocol (NFeRTotais.cpp) ---------------------------------------------------
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerInfAdic();
    void LerGruposFinais();
    void LerCana();
    void LerSignature();
    void LerProtNFe();

    TNFe& FNFe;
    double FVersao = 0;
};

}  // namespace zori

namespace zori {

// Makes TNFe::SetXMLString read through a TNFeR over the model, with the text unchanged.
// Called by the document collection; calling it again changes nothing.
void InstalarLeitorNFe();

}  // namespace zori
