#pragma once
// Helpers of the document writer's tests: a complete consumer invoice of layout 4.00, a
// writer over the component's utilities, reading back what was written, and validation
// against the official schema folder.
#include <memory>
#include <string>
#include <vector>

#include "component/utilitarios/NFeWUtilitariosDFe.h"
#include "model/NFeW.h"

namespace zori::teste {

// The options a complete consumer invoice is built with.
struct TOpcoesNFCe {
    TpcnCRT CRT = TpcnCRT::crtSimplesNacional;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    TForcarGeracaoTag rejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag rejeicao906 = TForcarGeracaoTag::fgtNunca;
};

// An NFC-e 4.00 of a pharmacy issued offline (dhCont, xJust): two items (CSOSN 102 with CST
// 40 and PIS/COFINS 49; CSOSN 500 with CST 60 and PIS/COFINS 99), unit "UN", a recipient
// CPF, cash and card with change, a technical responsible. No signature, no QR code yet.
void PreencherNFCe(TNFe& nfe, const TOpcoesNFCe& opcoes = {});

// The signature values of a signed document (fake, but of the right form).
void Assinar(TNFe& nfe);
// The offline QR code (version 2) and the consultation address of a generated document.
void PreencherQrCode(TNFe& nfe);

// A model with its writer over the component's utilities.
struct TDocumento {
    TNFe nfe;
    TNFeW escritor{nfe, TNFeWUtilitariosDFe::Instancia()};
    // Runs the writer; the XML text.
    const std::string& Gerar() {
        escritor.GerarXml();
        return escritor.Gerador.ArquivoFormatoXML;
    }
    const std::vector<std::string>& Alertas() const { return escritor.Gerador.ListaDeAlertas; }
};

// The NFC-e of PreencherNFCe as it goes out: generated, signed, with its QR code, generated
// again with the writer options of `opcoes`.
std::unique_ptr<TDocumento> NFCeCompleta(const TOpcoesNFCe& opcoes = {});

// ---- Reading back what was written ------------------------------------------------------------

// The local names of the child elements of the `ocorrencia`-th element named `elemento`
// (document order); raises when there is none. The text must be well-formed.
std::vector<std::string> Filhos(const std::string& xml, const std::string& elemento, int ocorrencia = 0);
// Whether an element of that name exists at all.
bool Existe(const std::string& xml, const std::string& elemento);
// The text of the `ocorrencia`-th element named `elemento`; raises when there is none.
std::string Texto(const std::string& xml, const std::string& elemento, int ocorrencia = 0);
// Number of elements of that name.
int Contar(const std::string& xml, const std::string& elemento);

// The messages of the official nfe_v4.00.xsd for the text; empty when it is valid.
std::string ValidarNFe400(const std::string& xml);
// The same against procNFe_v4.00.xsd, for a processed document.
std::string ValidarProcNFe400(const std::string& xml);

}  // namespace zori::teste
