#pragma once
// The state of one run of the business-rule check (collection/RegrasNegocio.h) and the
// small reading helpers its rules share. Internal to the check's units.
#include <string>
#include <string_view>

#include "collection/RegrasNegocio.h"

namespace zori::regras {

inline constexpr std::string_view kSemGTIN = "SEM GTIN";
inline constexpr int kCodigoGLP = 210203001;  // ANP code of liquefied petroleum gas

struct TVerificacao {
    const TNFe& nfe;
    const TContextoRegras& contexto;
    TDateTime Agora;  // the reception moment the date rules compare with
    std::string Erros;

    void Adicionar(std::string_view mensagem) { Erros.append(mensagem).append("\r\n"); }
    // An item rule's message ends with the item's number.
    void Adicionar(std::string_view mensagem, const TDetCollectionItem& item) {
        Erros.append(mensagem).append(std::to_string(item.Prod.nItem)).append("]\r\n");
    }

    bool NFCe() const { return nfe.Ide.modelo == 65; }
    bool NFe() const { return nfe.Ide.modelo == 55; }
    bool Desde400() const { return nfe.infNFe.Versao >= 4.0; }
};

// A rule of the whole document and a rule of one item: the message added when it fails.
struct TRegra {
    std::string_view Mensagem;
    bool (*Falha)(const TVerificacao&);
};
struct TRegraItem {
    std::string_view Mensagem;
    bool (*Falha)(const TVerificacao&, const TDetCollectionItem&);
};

template <class Regras>
void Aplicar(TVerificacao& v, const Regras& regras) {
    for (const TRegra& regra : regras)
        if (regra.Falha(v)) v.Adicionar(regra.Mensagem);
}
template <class Regras>
void Aplicar(TVerificacao& v, const Regras& regras, const TDetCollectionItem& item) {
    for (const TRegraItem& regra : regras)
        if (regra.Falha(v, item)) v.Adicionar(regra.Mensagem, item);
}

// Empty once leading and trailing blanks are removed.
bool EmBranco(std::string_view texto);
// The digits of the trimmed text.
std::string Digitos(std::string_view texto);
// The state code of a state's abbreviation, 0 for a text that is not one.
int CodigoDaUF(std::string_view uf);
// The number the first two digits of a code make (3550308 gives 35), 0 for a code of none.
int DoisPrimeirosDigitos(int codigo);
// Whether two values differ by more than `tolerancia`, the difference rounded to nine
// decimals first so that a difference of exactly the tolerance passes.
bool DiferemMaisQue(double a, double b, double tolerancia);
// Days from `depois` back to `antes` (negative when `antes` is later).
double Dias(TDateTime depois, TDateTime antes);

// The item, total and payment rules, after the rules of the whole document.
void VerificarItensTotaisEPagamentos(TVerificacao& v);

}  // namespace zori::regras
