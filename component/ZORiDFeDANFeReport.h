#pragma once
// TZORiDFeDANFeReport: the base of the DANFE, the printed form of an NF-e or NFC-e. It
// links to the fiscal component, declares the print and PDF operations that a concrete
// report supplies (each raises here), and holds the text and value rules that every DANFE
// layout shares, ready to use.
//
// Item positions (inItem, ANItem) count from 0 in the document's item list.
#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "component/ZORiDFeReport.h"
#include "model/ConversaoGeral.h"
#include "model/ConversaoImpostos.h"
#include "platform/Currency.h"

namespace zori {

class TNFe;
class TZORiDFe;
class TZORiDFeDANFeReport;

// How the approximate taxes are shown.
enum class TpcnTributos : std::uint8_t { trbNenhum, trbNormal, trbSeparadamente };
// Where an item's additional information goes.
enum class TinfAdcProd : std::uint8_t { infNenhum, infDescricao, infSeparadamente };
// The parts of an item's net value.
enum class TValorLiquido : std::uint8_t { TVLFrete, TVLDesconto, TVLOutros, TVLSeguros };
using TValorLiquidoFlag = std::set<TValorLiquido>;

// The fiscal component's side of the link (TZORiNFe implements it; the component that holds
// the document collection gives the documents). The report sets the component's link when it
// is linked, tells it when it is destroyed, and reads the documents for the PDF folder. Each
// side clears the other's link only while it still points back, so that moving a report to
// another component (from either side) leaves exactly the new pair linked.
class TVinculoDANFe {
public:
    virtual TZORiDFeDANFeReport* DANFE() const = 0;
    // Must do nothing when Value is the report already linked; otherwise store Value,
    // unlink the previous report when its ZORiNFe() is still this component, and call
    // Value->SetZORiNFe with this component.
    virtual void SetDANFE(TZORiDFeDANFeReport* Value) = 0;
    // `Removido` is being destroyed: the link becomes empty when it is that report.
    virtual void Notification(const TZORiDFeDANFeReport& Removido) = 0;
    virtual std::size_t QuantidadeNFe() const = 0;
    virtual const TNFe& NFe(std::size_t Index) const = 0;

protected:
    ~TVinculoDANFe() = default;
};

class TZORiDFeDANFeReport : public TZORiDFeReport {
public:
    TZORiDFeDANFeReport() = default;
    // Clears the linked component's link to this report.
    ~TZORiDFeDANFeReport() override;

    // The class name the not-implemented errors show; a concrete report gives its own.
    virtual std::string ClassName() const { return "TZORiDFeDANFeReport"; }

    // The linked fiscal component; not owned, and it must outlive the link (a component
    // being destroyed calls ComponenteRemovido). Only an NF-e component (TZORiNFe) is
    // accepted: any other raises EZORiNFeException "ZORiDANFE.NFE deve ser do tipo
    // TZORiNFe" and keeps the old link. A component that implements TVinculoDANFe gets
    // its link set to this report, and the old one's is cleared.
    TZORiDFe* ZORiNFe() const { return FZORiNFe; }
    void SetZORiNFe(TZORiDFe* Value);
    // Forgets the link when `Componente` is the linked component.
    void ComponenteRemovido(const TZORiDFe& Componente);

    TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TpcnTipoImpressao Value) { FTipoDANFE = Value; }

    std::string Protocolo;
    bool Cancelada = false;
    Currency vTribFed, vTribEst, vTribMun;  // approximate taxes
    std::string FonteTributos, ChaveTributos;
    TpcnTributos ImprimeTributos = TpcnTributos::trbNormal;
    bool ExibeTotalTributosItem = false;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool QuebraLinhaEmDetalhamentos = true;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ImprimeTotalLiquido = false;
    bool ImprimeXPedNItemPed = false;
    // The document of the linked component whose data choose the PDF folder.
    std::size_t IndexImpressaoIndividual = 0;

    // The component's save-folder rule (its file settings) for the document at
    // IndexImpressaoIndividual beneath `aInitialPath`: dated by its emission or by now
    // (EmissaoPathNFe), with the model's name as literal when AdicionarLiteral is on.
    // Without a linked component holding documents, `aInitialPath` unchanged.
    std::string GetSeparadorPathPDF(std::string_view aInitialPath) const override;

    // ---- Print operations: a concrete report renders the document (or, without one,
    // what it chooses) on the printer, as a PDF file in PathPDF named NomeDocumento, or into
    // the stream. Here each raises EZORiNFeException "<operation> não implementado em: " +
    // ClassName().
    virtual void ImprimirDANFE(const TNFe* ANFe = nullptr);
    // Prints as cancelled: Cancelada is on only during ImprimirDANFE.
    virtual void ImprimirDANFECancelado(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumido(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    virtual void ImprimirEVENTO(const TNFe* ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);

    // ---- Text rules shared by every layout (each gives a new text) ------------------------
    // CR LF with QuebraLinhaEmDetalhamentos, else " - ".
    virtual std::string SeparadorDetalhamentos() const;
    // The barcode with ImprimeCodigoEan unless it is empty or "SEM GTIN", else the code.
    virtual std::string ManterCodigo(std::string_view scEAN, std::string_view scProd) const;
    // The trade name with ImprimeNomeFantasia when there is one, else the company name.
    virtual std::string ManterNomeImpresso(std::string_view sXNome, std::string_view sXFant) const;
    // Commercial and, when given, taxable unit / quantity / unit value, one per line.
    virtual std::string ManterUnidades(std::string_view sUCom, std::string_view sUTrib) const;
    virtual std::string ManterQuantidades(double dQCom, double dQTrib) const;
    virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib) const;
    // infAdFisco, followed by "; " when infCpl follows and it does not end with ";".
    virtual std::string ManterInfAdFisco(const TNFe& ANFe) const;
    // " CNPJ: " (14 characters) or " CPF: " and the number in display form; blank stays.
    virtual std::string TrataDocumento(std::string_view sCNPJCPF) const;
    // With infDescricao: the separator and the item's infAdProd (";" become separators).
    // Empty for a position outside the items.
    virtual std::string ManterinfAdProd(const TNFe& aNFE, std::size_t inItem) const;
    // With ImprimeXPedNItemPed and an order number or item: ";N.Pedido = <xPed>  N.Item =
    // <nItemPed>" with ";" as separators. The position must be an item's (else raises
    // EZORiException).
    virtual std::string ManterXPedNItemPed(const TNFe& aNFE, std::size_t inItem) const;
    virtual std::string ManterInfCompl(const TNFe& ANFe) const;
    // "xCampo: xTexto" of each taxpayer observation (with ImprimeInfContr) or tax-office
    // observation, joined by ";" and closed by "; "; empty without any.
    virtual std::string ManterInfContr(const TNFe& ANFe) const;
    virtual std::string ManterObsFisco(const TNFe& ANFe) const;
    // Each referenced process, joined by ";" and closed by "; ".
    virtual std::string ManterProcreferenciado(const TNFe& ANFe) const;
    // The item total (net of discount with ImprimeTotalLiquido), two places.
    virtual std::string ManterVprod(double dVProd, double dvDesc) const;
    // The ICMS situation code for the normal regime (and for 02, 15, 53, 61), else the
    // simple regime's code.
    virtual std::string ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) const;
    // The item's approximate tax with ExibeTotalTributosItem, else 0, two places.
    virtual std::string ManterdvTotTrib(double dvTotTrib) const;
    // The item's description with its additional information and order reference; empty
    // for a position outside the items.
    std::string ManterXProd(const TNFe& aNFE, std::size_t inItem) const;

    // ---- Values (0 for a position outside the items) --------------------------------------
    // Discounts, the relieved ICMS included with ExibeICMSDesoneradoComoDesconto.
    double CalcularValorDescontoTotal(const TNFe& ANFE) const;
    double CalcularValorDescontoItem(const TNFe& ANFE, std::size_t ANItem) const;
    // vProd less the discount (TVLDesconto) plus vOutro (TVLOutros) plus freight and
    // insurance together (TVLFrete or TVLSeguros); without a set, all four.
    double CalcularValorLiquidoItem(const TNFe& ANFE, std::size_t ANItem, const TValorLiquidoFlag& ATipoCalculo) const;
    double CalcularValorLiquidoItem(const TNFe& ANFE, std::size_t ANItem) const;

private:
    [[noreturn]] void NaoImplementado(std::string_view Operacao) const;
    TVinculoDANFe* Vinculo() const;

    TZORiDFe* FZORiNFe = nullptr;
    TpcnTipoImpressao FTipoDANFE = TpcnTipoImpressao::tiRetrato;
};

}  // namespace zori
