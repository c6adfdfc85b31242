#pragma once
// TZORiNFe: the NF-e / NFC-e component. This unit holds its configuration (the NF-e root),
// its security layer, the services lookup by web-service layout and the schema names of
// its messages; the document collection, web services and facade operations build on it.
#include "component/ZORiDFe.h"
#include "component/ZORiDFeDANFeReport.h"
#include "component/config/Configuracoes.h"
#include "model/ConversaoNFe.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace zori {

inline constexpr std::string_view kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

class TZORiNFe : public TZORiDFe, public TVinculoDANFe {
public:
    TZORiNFe();
    // A linked report is told that its component is gone.
    ~TZORiNFe() override;

    TConfiguracoesNFe& Configuracoes() const { return static_cast<TConfiguracoesNFe&>(TZORiDFe::Configuracoes()); }

    // "NFe" or "NFCe", after Geral.ModeloDF.
    std::string GetNomeModeloDFe() const override;
    std::string GetNameSpaceURI() const override;
    // The base's e-mail with Status stNFeEmail while it runs, back to stIdle after it, also
    // when it fails.
    void EnviarEmail(std::string_view sPara, std::string_view sAssunto, const std::vector<std::string>& sMensagem = {},
                     const std::vector<std::string>& sCC = {}, const std::vector<std::string>& Anexos = {},
                     std::string_view DadosNFe = {}, std::string_view NomeArq = {},
                     const std::vector<std::string>& sReplyTo = {}, const std::vector<std::string>& sBCC = {}) override;
    // The schema stem of a service's messages ("consStatServ" for "NfeStatusServico"); empty
    // for a name that is no service (the QR-code and consultation addresses).
    std::string NomeServicoToNomeSchema(std::string_view NomeServico) const override;

    using TZORiDFe::LerServicoDeParams;
    using TZORiDFe::LerVersaoDeParams;
    // The lookup of a layout's service for the configured model, state (SVC-AN / SVC-RS
    // under those emission types), environment and layout version.
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    // The version the lookup settles on for the configured state, as "4.00".
    std::string LerVersaoDeParams(TLayOut LayOutServico);

    // The full path of the schema file of a layout's messages at VersaoServico (or the
    // closest lower version), or empty.
    std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    // The path the event schema would have in the schema folder, whether or not it exists;
    // empty for version 0.
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
    // The kind of an XML text by the first of its elements that tells.
    TSchemaNFe IdentificaSchema(std::string_view AXML) const;

    // ---- Document report ---------------------------------------------------------------------
    // The report that prints this component's documents, events and voidings; linked, not
    // owned, and empty unless a caller links one (this system has no concrete report). The
    // link goes both ways: setting it here sets the report's ZORiNFe() to this component and
    // clears the previous report's link when that still points here; a report being
    // destroyed clears it through Notification.
    TZORiDFeDANFeReport* DANFE() const override { return FDANFE; }
    void SetDANFE(TZORiDFeDANFeReport* Value) override;
    void Notification(const TZORiDFeDANFeReport& Removido) override;
    // The documents the report reads for its PDF folder: none here; the component that
    // holds the document collection gives them.
    std::size_t QuantidadeNFe() const override { return 0; }
    const TNFe& NFe(std::size_t Index) const override;

    // ---- Work in progress -------------------------------------------------------------------
    // What the component is doing; the web services set it while an exchange runs and put
    // it back to stIdle when it ends. A new value calls OnStatusChange; the same value
    // calls nothing.
    TStatusZORiNFe Status() const { return FStatus; }
    void SetStatus(TStatusZORiNFe AValue);

    // ---- Status rules -----------------------------------------------------------------------
    // Authority result codes: processed and confirmed are 100, 110, 150, 301, 302, 303;
    // cancelled are 101, 135, 151, 155.
    static bool CstatProcessado(int AValue);
    static bool CstatConfirmada(int AValue);
    static bool CstatCancelada(int AValue);
    // Whether the layout uses the authorisation services: from 3.10 on, except an NFC-e of
    // layout 3.10 in the state of code 13.
    static bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

    // ---- NFC-e QR code and consultation address (ZORiNFeQRCode.cpp) -----------------------
    // The QR-code version used for a layout: veqr000 up to layout 3.10, otherwise the
    // configured version but at least veqr100.
    static TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);
    // The state's NFC-e consultation address for the environment, from the services table.
    std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
    // The complete QR-code text of an NFC-e, sealed with the SHA-1 of its parameters, the CSC
    // id and the CSC (Geral.IdCSC, Geral.CSC). Raises EZORiDFeException when no CSC is
    // configured: a code without it is always refused by the authority. Raises what the
    // services lookup raises for a state without a QR-code address.
    std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, std::string_view AChaveNFe,
                             std::string_view Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                             Currency ValorTotalICMS, std::string_view DigestValue, double Versao);

private:
    static std::unique_ptr<TConfiguracoes> CriarConfiguracoesNFe(TZORiDFe& Owner);

    TStatusZORiNFe FStatus = TStatusZORiNFe::stIdle;
    TZORiDFeDANFeReport* FDANFE = nullptr;
};

}  // namespace zori
