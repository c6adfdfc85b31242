/*
 * Works out where a report's PDF goes and writes quantities, unit values and rates as Brazilian
 * text. SetPathPDF and SetNomeDocumento each store one half of a full file name and hand the other
 * half to each other. PathPDF builds the final folder anew on each read, so the stored field holds
 * only the base folder.
 */
#include "component/ZORiDFeReport.h"

#include <cmath>
#include <filesystem>

#include "platform/FormatFloat.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

namespace fs = std::filesystem;

std::string ComBarraFinal(std::string pasta) {
    // An empty folder stays empty; adding a delimiter would turn it into the root.
    if (!pasta.empty() && pasta.back() != fs::path::preferred_separator) pasta += fs::path::preferred_separator;
    return pasta;
}

// The value by the mask, or by the number of places, as the report's setting chooses.
std::string PelasCasasDecimais(const TCasasDecimais& casas, const std::string& mascara, int numeroDeCasas,
                               double valor) {
    const bool porMascara = casas.Formato == TDetFormato::tdetMascara;
    return FormatFloatBR(porMascara ? mascara : TCasasDecimais::MascaraDeCasas(numeroDeCasas), valor);
}

}  // namespace

std::string TZORiDFeReport::PathPDF() const {
    std::string pasta = Trim(FPathPDF);
    if (pasta.empty()) pasta = (ProgramFolder() / "pdf").string();
    pasta = ComBarraFinal(pasta);
    // The per-document folder is computed from the finished base, never stored, so repeated reads
    // do not nest folders.
    if (UsaSeparadorPathPDF) pasta = ComBarraFinal(GetSeparadorPathPDF(pasta));
    return pasta;
}

void TZORiDFeReport::SetPathPDF(std::string_view Value) {
    if (Value == FPathPDF) return;
    const std::string valor = Trim(Value);
    if (valor.empty()) return;
    std::string pasta = valor, arquivo;
    const fs::path caminho(valor);
    if (caminho.has_extension()) {
        pasta = caminho.parent_path().string();
        arquivo = caminho.filename().string();
    }
    // A bare file name such as "nota.pdf" has no folder part, so the current folder is kept.
    if (!pasta.empty()) FPathPDF = ComBarraFinal(pasta);
    if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

void TZORiDFeReport::SetNomeDocumento(std::string_view Value) {
    if (Value == FNomeDocumento) return;
    const std::string valor = Trim(Value);
    if (valor.empty()) return;
    fs::path caminho(valor);
    // The delimiter at the end makes SetPathPDF see a folder even when its last name has a dot:
    // "/out/v1.2/" has no extension, so it is not split again.
    if (caminho.has_parent_path()) SetPathPDF(ComBarraFinal(caminho.parent_path().string()));
    caminho = caminho.filename();
    if (!caminho.has_extension()) caminho += ".pdf";
    FNomeDocumento = caminho.string();
}

void TZORiDFeReport::SetNumCopias(int Value) {
    if (Value >= 0) FNumCopias = Value;
}

std::string TZORiDFeReport::GetSeparadorPathPDF(std::string_view aInitialPath) const {
    return std::string(aInitialPath);
}

std::string TZORiDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const {
    // Unforced, 3.0 leaves no fraction and gives "3", while 2.5 leaves 0.5 and goes on to the mask
    // or places.
    if (!dForcarDecimais && !(dValor - std::trunc(dValor) > 0)) return FloatToStrBR(dValor);
    return PelasCasasDecimais(CasasDecimais, CasasDecimais.MaskqCom, CasasDecimais.qCom(), dValor);
}

std::string TZORiDFeReport::FormatarValorUnitario(double dValor) const {
    return PelasCasasDecimais(CasasDecimais, CasasDecimais.MaskvUnCom, CasasDecimais.vUnCom(), dValor);
}

std::string TZORiDFeReport::FormatarAliquota(double dValor) const {
    return PelasCasasDecimais(CasasDecimais, CasasDecimais.MaskAliquota, CasasDecimais.Aliquota(), dValor);
}

}  // namespace zori
