// The CPF and CNPJ kinds of the validator: the rule itself is shared with the XML helpers
// (model/DocumentoCPFCNPJ.h); here it gets the validator's messages.
#include "component/Validador.h"
#include "model/DocumentoCPFCNPJ.h"

namespace zori {

void TZORiValidador::ValidarCPF() {
    AjustarComZeros(11);
    const TConferenciaCPFCNPJ conferencia = ConferirCPF(fsDocto);
    fsDigitoCalculado = conferencia.digitosCalculados;
    switch (conferencia.situacao) {
        case TSituacaoCPFCNPJ::Valido: break;
        case TSituacaoCPFCNPJ::FormatoInvalido: fsMsgErro = "CPF deve ter 11 dígitos. (Apenas números)"; break;
        case TSituacaoCPFCNPJ::SequenciaInvalida: fsMsgErro = "CPF inválido !"; break;
        case TSituacaoCPFCNPJ::DigitoInvalido: FalhaDigito("CPF inválido.", ".. Dígito calculado: "); break;
    }
}

void TZORiValidador::ValidarCNPJ() {
    AjustarComZeros(14);
    const TConferenciaCPFCNPJ conferencia = ConferirCNPJ(fsDocto);
    fsDigitoCalculado = conferencia.digitosCalculados;
    switch (conferencia.situacao) {
        case TSituacaoCPFCNPJ::Valido: break;
        case TSituacaoCPFCNPJ::FormatoInvalido: fsMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)"; break;
        case TSituacaoCPFCNPJ::SequenciaInvalida: fsMsgErro = "CNPJ inválido."; break;
        case TSituacaoCPFCNPJ::DigitoInvalido: FalhaDigito("CNPJ inválido.", ".. Digito calculado: "); break;
    }
}

}  // namespace zori
