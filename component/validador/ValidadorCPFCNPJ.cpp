// The CPF and CNPJ kinds of the validator: the rule and its messages are shared with the
// XML helpers and the security layer (model/DocumentoCPFCNPJ.h).
#include "component/validador/Validador.h"
#include "model/DocumentoCPFCNPJ.h"

namespace zori {

void TZORiValidador::ValidarCPF() {
    AjustarComZeros(11);
    const TConferenciaCPFCNPJ conferencia = ConferirCPF(fsDocto);
    fsDigitoCalculado = conferencia.digitosCalculados;
    fsMsgErro = MensagemCPF(conferencia, fsExibeDigitoCorreto);
}

void TZORiValidador::ValidarCNPJ() {
    AjustarComZeros(14);
    const TConferenciaCPFCNPJ conferencia = ConferirCNPJ(fsDocto);
    fsDigitoCalculado = conferencia.digitosCalculados;
    fsMsgErro = MensagemCNPJ(conferencia, fsExibeDigitoCorreto);
}

}  // namespace zori
