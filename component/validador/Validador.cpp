/*
 * Checks or formats a document number according to its kind, using a table that pairs each kind
 * with a member function for the check and a function for the display form. Validar cleans the
 * number, finds the row and runs the check; fsMsgErro carries the outcome, with empty meaning
 * valid. The checks share fsDocto, fsDigitoCalculado and the calculator fsModulo, so one object
 * holds the state of a single check at a time. The free functions at the end use a new validator
 * per call.
 */
#include "component/validador/Validador.h"

#include <array>

#include "component/validador/FormatacaoDocumento.h"
#include "model/DocumentoCPFCNPJ.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace zori {

// One row per kind: its name in the empty-number message, its check and its display form.
struct TZORiValidador::TTipoInfo {
    TZORiValTipoDocto tipo;
    const char* nome;
    void (TZORiValidador::*validar)();
    // Receives the cleaned number; `complemento` is the state, which FormatarIE needs and the
    // adapters below ignore.
    std::string (*formatar)(std::string_view documento, std::string_view complemento);
};

namespace {

// Fits a one-argument formatter to the table's two-argument pointer; each formatter gets its own
// plain function at compile time.
template <std::string (*Formatador)(std::string_view)>
std::string SemComplemento(std::string_view documento, std::string_view) {
    return Formatador(documento);
}

std::string SemFormato(std::string_view documento, std::string_view) { return std::string(documento); }

}  // namespace

const TZORiValidador::TTipoInfo& TZORiValidador::Info(TZORiValTipoDocto tipo) {
    using T = TZORiValTipoDocto;
    using namespace validador;
    // Rows are found by `tipo`, not by position, so their order is free. A new kind needs a row
    // here and a larger array size; without the row the lookup throws, whatever RaiseExcept says.
    static const std::array<TTipoInfo, 17> kTipos = {{
        {T::docCPF, "CPF", &TZORiValidador::ValidarCPF, SemComplemento<FormatarCPF>},
        {T::docCNPJ, "CNPJ", &TZORiValidador::ValidarCNPJ, SemComplemento<FormatarCNPJ>},
        {T::docUF, "UF", &TZORiValidador::ValidarUFDocumento, SemFormato},
        {T::docInscEst, "Inscrição Estadual", &TZORiValidador::ValidarIE, FormatarIE},
        {T::docNumCheque, "Número de Cheque", &TZORiValidador::ValidarCheque, SemComplemento<FormatarCheque>},
        {T::docPIS, "PIS", &TZORiValidador::ValidarPIS, SemComplemento<FormatarPIS>},
        {T::docCEP, "CEP", &TZORiValidador::ValidarCEP, SemComplemento<FormatarCEP>},
        {T::docCartaoCredito, "Número de Cartão", &TZORiValidador::ValidarCartaoCredito, SemFormato},
        {T::docSuframa, "SUFRAMA", &TZORiValidador::ValidarSuframa, SemComplemento<FormatarSUFRAMA>},
        {T::docGTIN, "GTIN", &TZORiValidador::ValidarGTIN, SemFormato},
        {T::docRenavam, "Renavam", &TZORiValidador::ValidarRenavam, SemFormato},
        {T::docEmail, "E-Mail", &TZORiValidador::ValidarEmail, SemFormato},
        {T::docCNH, "Carteira Nacional de Habilitação", &TZORiValidador::ValidarCNH, SemFormato},
        {T::docPrefixoGTIN, "Prefixo do Código GTIN", &TZORiValidador::ValidarPrefixoGTIN, SemFormato},
        {T::docCAEPF, "CAEPF", &TZORiValidador::ValidarCAEPF, SemComplemento<FormatarCAEPF>},
        {T::docPlacaMercosul, "Placa", &TZORiValidador::ValidarPlaca, SemComplemento<FormatarPlaca>},
        {T::docCNS, "Número Cartão Nacional do SUS", &TZORiValidador::ValidarCNS, SemFormato},
    }};
    for (const TTipoInfo& info : kTipos)
        if (info.tipo == tipo) return info;
    throw EZORiException("Tipo de documento informado inválido!");
}

std::string TZORiValidador::LimpaDocto() const {
    // Dots and hyphens belong to an e-mail address, so it is only trimmed.
    if (fsTipoDocto == TZORiValTipoDocto::docEmail) return Trim(fsDocumento);
    return LimparDocumento(fsDocumento, fsIgnorarChar);
}

void TZORiValidador::SetDocumento(std::string_view valor) {
    // Setting the same number again keeps the message and computed digits of the last check.
    if (valor == fsDocumento) return;
    fsDocumento = valor;
    fsMsgErro = "Função Validar não foi chamada";
    fsDigitoCalculado.clear();
    // Lets DoctoValidado be read before Validar runs, cleaned by the kind and ignored characters
    // set at this moment.
    fsDocto = LimpaDocto();
}

bool TZORiValidador::Validar() {
    fsMsgErro.clear();
    // Cleaned again because the kind or ignored characters may have changed since SetDocumento,
    // and an earlier check may have filled fsDocto with zeros.
    fsDocto = LimpaDocto();
    fsDigitoCalculado.clear();

    const TTipoInfo& info = Info(fsTipoDocto);
    if (fsDocto.empty()) {
        if (fsPermiteVazio) return true;
        fsMsgErro = std::string(info.nome) + " não pode ser vazio.";
    }
    // Skipped for an empty number, so that the check cannot replace the message set above.
    if (fsMsgErro.empty()) (this->*info.validar)();
    if (fsMsgErro.empty()) return true;

    if (fsOnMsgErro) fsOnMsgErro(fsMsgErro);
    if (fsRaiseExcept) throw EZORiException(fsMsgErro);
    return false;
}

// Starts from Documento again, so it needs no earlier Validar and does not show zeros that a check
// filled in.
std::string TZORiValidador::Formatar() const { return Info(fsTipoDocto).formatar(LimpaDocto(), fsComplemento); }

void TZORiValidador::AjustarComZeros(std::size_t tamanho) {
    // Changes the working copy only: with length 11, "123456789" becomes "00123456789" in
    // DoctoValidado while Documento stays as written.
    if (fsAjustarTamanho) fsDocto = PadLeft(fsDocto, tamanho, '0');
}

void TZORiValidador::FalhaDigito(std::string_view mensagem, std::string_view rotulo) {
    fsMsgErro = mensagem;
    // The caller must have set fsDigitoCalculado before this point, or nothing follows the label.
    if (fsExibeDigitoCorreto) fsMsgErro += std::string(rotulo) + fsDigitoCalculado;
}

void TZORiValidador::CalcularPadraoSobre(std::string_view documento, TZORiCalcDigFormula formula) {
    // CalculoPadrao has to run first, since it sets the formula back to modulus 11. It also
    // discards weights left by an earlier calculation, and Calcular replaces the earlier results,
    // so a check with two digits must read the first before calling again.
    fsModulo.CalculoPadrao();
    fsModulo.SetFormulaDigito(formula);
    fsModulo.SetDocumento(documento);
    fsModulo.Calcular();
}

namespace validador {

// The default settings apply: an empty number is invalid, and a failed check is returned as text,
// not raised. The Boolean of Validar can be ignored because the message tells the same.
std::string ValidarDocumento(TZORiValTipoDocto tipoDocto, std::string_view documento, std::string_view complemento) {
    TZORiValidador validador;
    validador.SetTipoDocto(tipoDocto);
    validador.SetDocumento(documento);
    validador.SetComplemento(complemento);
    validador.Validar();
    return validador.MsgErro();
}

std::string ValidarCPF(std::string_view documento) { return ValidarDocumento(TZORiValTipoDocto::docCPF, documento); }

std::string ValidarCNPJ(std::string_view documento) { return ValidarDocumento(TZORiValTipoDocto::docCNPJ, documento); }

std::string ValidarCNPJouCPF(std::string_view documento) {
    // Only the digits are counted, but the text is passed on as written: "123.456.789-09" has 11
    // and goes to the CPF check.
    return OnlyNumber(documento).size() > 11 ? ValidarCNPJ(documento) : ValidarCPF(documento);
}

std::string ValidarIE(std::string_view aIE, std::string_view aUF) {
    return ValidarDocumento(TZORiValTipoDocto::docInscEst, aIE, aUF);
}

std::string ValidarGTIN(std::string_view documento) { return ValidarDocumento(TZORiValTipoDocto::docGTIN, documento); }

std::string ValidarPrefixoGTIN(std::string_view documento) {
    return ValidarDocumento(TZORiValTipoDocto::docPrefixoGTIN, documento);
}

}  // namespace validador
}  // namespace zori
