#pragma once
// TZORiValidador: checks a Brazilian document number of a given kind (CPF, CNPJ, state
// registration, postal code, GTIN, ...) and answers valid, or invalid with a Portuguese
// message; it also formats a number for display. The free functions of namespace
// `validador` wrap it for one-line use and return the message, empty when the number is
// valid (the Boolean checks of the fiscal utilities are built on them).
#include <functional>
#include <string>
#include <string_view>

#include "component/validador/CalculoDigito.h"

namespace zori {

// The order is the layout of the kinds; each has its name in the empty-number message.
enum class TZORiValTipoDocto {
    docCPF,
    docCNPJ,
    docUF,
    docInscEst,
    docNumCheque,
    docPIS,
    docCEP,
    docCartaoCredito,
    docSuframa,
    docGTIN,
    docRenavam,
    docEmail,
    docCNH,
    docPrefixoGTIN,
    docCAEPF,
    docPlacaMercosul,
    docCNS,
};

using TZORiValidadorMsg = std::function<void(const std::string& mensagem)>;

class TZORiValidador {
public:
    TZORiValidador() = default;
    TZORiValidador(const TZORiValidador&) = delete;
    TZORiValidador& operator=(const TZORiValidador&) = delete;

    // Characters removed before checking (default "./-").
    const std::string& IgnorarChar() const { return fsIgnorarChar; }
    void SetIgnorarChar(std::string_view valor) { fsIgnorarChar = valor; }
    // The number as the caller wrote it. A new number resets the message to
    // "Função Validar não foi chamada" until Validar runs.
    const std::string& Documento() const { return fsDocumento; }
    void SetDocumento(std::string_view valor);
    // The state abbreviation, for the state registration and the postal code.
    const std::string& Complemento() const { return fsComplemento; }
    void SetComplemento(std::string_view valor) { fsComplemento = valor; }
    TZORiValTipoDocto TipoDocto() const { return fsTipoDocto; }
    void SetTipoDocto(TZORiValTipoDocto valor) { fsTipoDocto = valor; }
    // An empty number is valid.
    bool PermiteVazio() const { return fsPermiteVazio; }
    void SetPermiteVazio(bool valor) { fsPermiteVazio = valor; }
    // Left-fill the number with zeros to the kind's length before checking.
    bool AjustarTamanho() const { return fsAjustarTamanho; }
    void SetAjustarTamanho(bool valor) { fsAjustarTamanho = valor; }
    // Append the computed check digits to the message of a wrong digit.
    bool ExibeDigitoCorreto() const { return fsExibeDigitoCorreto; }
    void SetExibeDigitoCorreto(bool valor) { fsExibeDigitoCorreto = valor; }
    // Raise EZORiException with the message instead of returning false.
    bool RaiseExcept() const { return fsRaiseExcept; }
    void SetRaiseExcept(bool valor) { fsRaiseExcept = valor; }
    // Called with the message of every failed check (before any raise).
    void SetOnMsgErro(TZORiValidadorMsg handler) { fsOnMsgErro = std::move(handler); }

    // The cleaned number the checks worked on (some checks fill it to its length).
    const std::string& DoctoValidado() const { return fsDocto; }
    // Message of the last check; empty when it was valid.
    const std::string& MsgErro() const { return fsMsgErro; }
    // Check digits computed by the last check, where the kind computes any.
    const std::string& DigitoCalculado() const { return fsDigitoCalculado; }
    TZORiCalcDigito& Modulo() { return fsModulo; }

    bool Validar();
    // Documento cleaned and laid into the kind's display form (kinds without one give
    // the cleaned number).
    std::string Formatar() const;

private:
    struct TTipoInfo;
    static const TTipoInfo& Info(TZORiValTipoDocto tipo);
    std::string LimpaDocto() const;
    // Left-fills DoctoValidado with zeros to `tamanho` when AjustarTamanho is on.
    void AjustarComZeros(std::size_t tamanho);
    // Sets the message of a wrong check digit, with the computed digits appended after
    // `rotulo` when ExibeDigitoCorreto is on.
    void FalhaDigito(std::string_view mensagem, std::string_view rotulo);
    void CalcularPadraoSobre(std::string_view documento, TZORiCalcDigFormula formula);

    void ValidarCPF();
    void ValidarCNPJ();
    void ValidarUF(const std::string& uf);
    void ValidarUFDocumento();
    void ValidarIE();
    void ValidarCheque();
    void ValidarPIS();
    void ValidarCEP();
    void ValidarCartaoCredito();
    void ValidarSuframa();
    void ValidarGTIN();
    void ValidarRenavam();
    void ValidarEmail();
    void ValidarCNH();
    void ValidarPrefixoGTIN();
    void ValidarCAEPF();
    void ValidarPlaca();
    void ValidarCNS();

    std::string fsIgnorarChar = "./-";
    std::string fsDocumento;
    std::string fsComplemento;
    std::string fsDocto;
    std::string fsMsgErro;
    bool fsRaiseExcept = false;
    TZORiValidadorMsg fsOnMsgErro;
    TZORiValTipoDocto fsTipoDocto = TZORiValTipoDocto::docCPF;
    bool fsPermiteVazio = false;
    bool fsAjustarTamanho = false;
    TZORiCalcDigito fsModulo;
    bool fsExibeDigitoCorreto = false;
    std::string fsDigitoCalculado;
};

namespace validador {

// Each returns the empty text when the number is valid, otherwise the validator's
// message; an empty number is invalid.
std::string ValidarDocumento(TZORiValTipoDocto tipoDocto, std::string_view documento,
                             std::string_view complemento = {});
std::string ValidarCPF(std::string_view documento);
std::string ValidarCNPJ(std::string_view documento);
// CNPJ when the number has more than 11 digits, CPF otherwise.
std::string ValidarCNPJouCPF(std::string_view documento);
std::string ValidarIE(std::string_view aIE, std::string_view aUF);
std::string ValidarGTIN(std::string_view documento);
std::string ValidarPrefixoGTIN(std::string_view documento);
// The GTIN check digit of the digits before it (at most 13; shorter codes are read with
// leading zeros), weighted 3, 1, 3... from the right.
std::string CalcularDV(std::string_view gtinSemDigito);

}  // namespace validador
}  // namespace zori
