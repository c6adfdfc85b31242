#pragma once
// NotaFiscal: one document of the component's collection. It owns its model (TNFe), the
// writer that turns the model into the XML of the national layout (TNFeW) and the reader
// that fills the model from such XML (TNFeR), and keeps the texts of its life: the last XML
// made or loaded (XMLOriginal), the signed XML (XMLAssinado), the writer's alerts, the
// validation error texts and the file it was saved to or loaded from.
//
// Every text is held as UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?>
// (or a declaration of UTF-8 it already had); the security layer and files receive those
// bytes unchanged, and the reader is given the text as it is, its entities decoded field by
// field.
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "collection/NFeR.h"
#include "model/NFe.h"

namespace zori {

class TNFeW;
class TZORiDFeDANFeReport;
class TNotasFiscais;
class TZORiNFe;
class TConfiguracoesNFe;

class NotaFiscal {
public:
    // A document of `Collection2` with the configured model, layout version, environment
    // and emission type, an outgoing sale paid at once, both countries Brazil and the
    // issuer's street number "SEM NUMERO", and the print form (tpImp) of the component's
    // linked report when there is one. The collection must outlive it.
    explicit NotaFiscal(TNotasFiscais& Collection2);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() { return *FNFe; }
    const TNFe& NFe() const { return *FNFe; }
    TNFeW& NFeW() { return *FNFeW; }
    TNFeR& NFeR() { return *FNFeR; }

    std::string NomeArq;  // the file last saved to or loaded from

    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(std::string_view Value) { LerXML(Value); }
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // Stores the text with the UTF-8 declaration; XMLAssinado becomes the same text when it
    // carries a signature, and empty otherwise.
    void SetXMLOriginal(std::string_view AValue);
    // Signs the document first when no signed text is held.
    const std::string& XMLAssinado();
    void SetXMLAssinado(std::string Value) { FXMLAssinado = std::move(Value); }

    // The protocol's status code, by the component's rules.
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const { return FNFe->procNFe.cStat; }
    const std::string& Msg() const { return FNFe->procNFe.xMotivo; }
    // The digits of infNFe.ID: the access key once the writer has run.
    std::string NumID() const;

    const std::string& Alertas() const { return FAlertas; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

    // Writes the model with the configured options and time zone, keeps the text as
    // XMLOriginal and the alerts in Alertas (the outcome: the writer never raises), renames
    // a set NomeArq after a changed key, and returns XMLOriginal.
    std::string GerarXML();
    // The writer's text layout of the document, written with the configured options (the
    // time zone and the technical responsible's code stay as the last generation set them);
    // the XML written beside it is kept as XMLOriginal, as GerarXML keeps it.
    std::string GerarTXT();
    // Checks the certificate against the issuer (unless the security layer has a handler
    // before signing), generates and signs; an NFC-e also gets its QR code and consultation
    // address and is generated again with its signature. Saves the signed text when the
    // configuration asks. Raises what the security layer or the QR code raise.
    void Assinar();
    // Validates XMLAssinado (or XMLOriginal) against the layout's schema. Raises
    // EZORiNFeException with ErroValidacao (or ErroValidacaoCompleto with
    // Geral.ExibirErroSchema) when invalid; a valid document clears both texts.
    void Validar();
    // Verifies the signature; on failure ErroValidacao tells why and the result is false.
    bool VerificarAssinatura();
    // Loads an XML text into the model (a fresh model is expected). Always true; reading
    // errors raise.
    bool LerXML(std::string_view AXML);

    // The model's INI form (collection/IniNFeEscrita.h). Raises EZORiNFeException "NFe
    // Inconsistente para gerar INI. Chave Inválida." ("NFCe" when the component is
    // configured for that model) when infNFe.ID is not a valid access key.
    std::string GerarNFeIni() const;
    // Reads an INI form, or the file it names, into the model (a fresh model is expected;
    // collection/IniNFeLeitura.h says what is accepted and raised) and generates the XML.
    // Always true; failures raise.
    bool LerArqIni(std::string_view AIniString);

    // The tax authority's rejection rules checked on the model (collection/RegrasNegocio.h),
    // with the configured state, environment and emission type and the configured zone's
    // current time. True when none is broken; ErroRegrasdeNegocios holds the messages (empty
    // when none). Never raises for a broken rule and never changes the model.
    bool ValidarRegrasdeNegocios();
    // Whether the digits of infNFe.ID are the identification fields they are made of (the
    // check digit aside).
    bool ValidarConcatChave() const;

    // Saves XMLOriginal (generated first when empty) as NomeArquivo in PathArquivo (both
    // optional: the key's name, the configured dated folder) and keeps the name in NomeArq.
    bool GravarXML(std::string_view NomeArquivo = {}, std::string_view PathArquivo = {});
    // Saves this document's text form (GerarTXT) as it is, without an XML declaration and
    // without the collection's header record, under the name GravarXML would use with the
    // extension ".txt"; NomeArq keeps the XML's name.
    bool GravarTXT(std::string_view NomeArquivo = {}, std::string_view PathArquivo = {});
    // Replaces the stream's content with XMLOriginal (generated first when empty).
    bool GravarStream(std::stringstream& AStream);

    // The key followed by "-nfe.xml"; raises EZORiNFeException "ID Inválido. Impossível
    // Salvar XML" before the key exists.
    std::string CalcularNomeArquivo() const;
    // The configured document folder for the issuer, dated by emission or today.
    std::string CalcularPathArquivo() const;
    // A name with a folder stands as it is; otherwise the name (the key's by default) in
    // PathArquivo, or in CalcularPathArquivo when that is empty.
    std::string CalcularNomeArquivoCompleto(std::string_view NomeArquivo = {}, std::string_view PathArquivo = {}) const;

    // The component's linked report prints this document, or makes its PDF file (into
    // the report's ArquivoPDF), or writes its PDF into the stream, which is emptied first
    // (then true). Without a linked report each raises EZORiNFeException "Componente DA" +
    // the configured model's prefix + " não associado." ("Componente DANFCe não
    // associado." for an NFC-e, "Componente DANFe não associado." for an NF-e) and leaves
    // the stream as it was.
    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(std::stringstream& AStream);
    // E-mails XMLOriginal as "<key>-nfe.xml" through the component's mail sender, with the
    // given attachments; with EnviaPDF and a linked report, also with this document's PDF,
    // which the report makes first.
    void EnviarEmail(std::string_view sPara, std::string_view sAssunto, const std::vector<std::string>& sMensagem,
                     bool EnviaPDF, const std::vector<std::string>& sCC = {},
                     const std::vector<std::string>& Anexos = {}, const std::vector<std::string>& sReplyTo = {});

private:
    TZORiNFe& Componente() const;
    // The component's linked report; raises the missing-report error without one.
    TZORiDFeDANFeReport& Relatorio() const;
    const TConfiguracoesNFe& Configuracoes() const;
    void LerAssinaturaDoTexto();
    // The writer's and its generator's options from the configuration.
    void CopiarOpcoesDoEscritor();
    // Those options, the time zone and the technical responsible's code from the
    // configuration.
    void PrepararEscritor();
    // Keeps the writer's text and alerts after a run, renaming a set NomeArq after a key
    // that changed from `idAnterior`.
    void GuardarTextoGerado(const std::string& idAnterior);
    // The text again after signing, with the QR-code group (see Assinar).
    void GerarXMLAposAssinatura();
    // The text to validate or verify reduced to its NFe element; "" when there is none.
    std::string TextoNFeParaConferir() const;

    TNotasFiscais& FColecao;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeW> FNFeW;
    std::unique_ptr<TNFeR> FNFeR;
    std::string FXMLAssinado;
    std::string FXMLOriginal;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
};

}  // namespace zori
