#pragma once
// TZORiDFeReport: the base of every printed form of a fiscal document. It holds what any
// such report needs to be told (printer, copies, preview, PDF folder and name, margins,
// logo, decimal places) and renders nothing itself: a concrete report draws the document
// with some reporting engine. This system has no concrete report.
#include <string>
#include <string_view>

#include "component/CasasDecimais.h"

namespace zori {

class TZORiDFeReport {
public:
    TZORiDFeReport() = default;
    virtual ~TZORiDFeReport() = default;
    TZORiDFeReport(const TZORiDFeReport&) = delete;
    TZORiDFeReport& operator=(const TZORiDFeReport&) = delete;

    std::string Impressora;  // printer name; empty: the default printer
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false;
    std::string Logo;
    std::string Sistema = "Quiravel - componente fiscal ZORi";  // credit line of the printed forms
    std::string Usuario, Site, Email;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    // Full name of the last PDF a concrete report wrote.
    std::string ArquivoPDF;
    // For concrete reports printing on continuous forms.
    bool FormularioContinuo = false;

    // The PDF folder: the value set, trimmed, or the program's folder + "pdf" when none;
    // with UsaSeparadorPathPDF, the per-document folder of GetSeparadorPathPDF beneath it.
    // Always ends with a path delimiter.
    std::string PathPDF() const;
    // A value with a file extension is split: its folder becomes the PDF folder and its
    // file name goes to NomeDocumento. An empty value changes nothing.
    void SetPathPDF(std::string_view Value);
    // The PDF's file name. A value with a folder moves that folder to PathPDF; a name
    // without extension gets ".pdf". An empty value changes nothing.
    const std::string& NomeDocumento() const { return FNomeDocumento; }
    void SetNomeDocumento(std::string_view Value);

    int NumCopias() const { return FNumCopias; }
    void SetNumCopias(int Value);  // negative values are ignored

    // Margins; the unit is the concrete report's.
    double MargemInferior = 8;
    double MargemSuperior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;

    // The folder for the PDFs beneath `aInitialPath`; this base adds nothing.
    virtual std::string GetSeparadorPathPDF(std::string_view aInitialPath) const;
    // A quantity: a whole value without forced decimals in its shortest form ("3"),
    // otherwise by CasasDecimais (mask or qCom places), Brazilian separators.
    virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true) const;
    virtual std::string FormatarValorUnitario(double dValor) const;
    virtual std::string FormatarAliquota(double dValor) const;

private:
    std::string FPathPDF;
    std::string FNomeDocumento;
    int FNumCopias = 1;
};

}  // namespace zori
