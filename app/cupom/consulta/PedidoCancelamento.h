#pragma once
// The one cancellation event of a coupon, as the coupon work asks the authority for it:
// right after the authorisation of a coupon the till asked to cancel, or after a
// consultation found a coupon of status "?", "X" or "*" authorised.
#include <optional>
#include <string>
#include <string_view>

#include "app/cupom/contexto/DadosLoja.h"
#include "model/ChaveAcesso.h"
#include "model/ConversaoEventos.h"
#include "platform/DateTime.h"

namespace quiravel {

struct TPedidoCancelamento {
    // The event batch number: the coupon's number plus 1974.
    int idLote = 0;
    zori::TChaveAcesso chNFe;
    std::string CNPJ;
    zori::TDateTime dhEvento;
    zori::TpcnTpEvento tpEvento = zori::TpcnTpEvento::teCancelamento;
    int cOrgao = -1;
    // Detail: what the event writer puts into the message depends on tpEvento (the author's
    // organ, application version and substitute key belong to the cancellation by
    // substitution only).
    std::string nProt;
    std::string xJust{};
    int cOrgaoAutor = -1;
    std::string verAplic{};
    std::optional<zori::TChaveAcesso> chNFeRef{};
};

// What a coupon row gives the cancellation.
struct TCupomACancelar {
    std::string Status;           // STATUSNFE when the cancellation is decided
    std::string Serie;            // SERIENOTAFISCAL
    int Numero = 0;               // NUMERONOTAFISCAL
    zori::TDateTime DataEmissao;  // DATAEMISSAO
    std::string Justificativa;    // XML_CANCELAMENTO, the till's reason
};

// The date of a cancellation event: the authority's clock as the monitor knows it
// (AgoraNaAutoridade), but never before the document's emission plus one second (Emissao; empty
// when not known): a document issued ahead of the authority's clock, within its margin, is
// authorised, and an event dated before its emission is refused (577).
zori::TDateTime DataDoEvento(zori::TDateTime AgoraNaAutoridade, zori::TDateTime Emissao);

// The cancellation right after the authorisation: plain, justified by the till's reason.
TPedidoCancelamento CancelamentoImediato(const TCupomACancelar& Cupom, const TDadosLoja& Loja,
                                         const zori::TChaveAcesso& Chave, std::string_view Protocolo,
                                         zori::TDateTime Agora);

// A "?" coupon outside SP may be cancelled by substitution.
bool PodeSubstituir(const TCupomACancelar& Cupom, const TDadosLoja& Loja);

// The cancellation after a consultation: by substitution for "?" outside SP when a real
// substitute document exists (Substituta, its key), otherwise plain: the authority refuses a
// substitution that names a document it does not hold. Justified by the till's reason only for
// "*".
TPedidoCancelamento CancelamentoPorConsulta(const TCupomACancelar& Cupom, const TDadosLoja& Loja,
                                            const zori::TChaveAcesso& Chave, std::string_view Protocolo,
                                            zori::TDateTime Agora,
                                            const std::optional<zori::TChaveAcesso>& Substituta = std::nullopt);

// The key a coupon that takes the place of the cancelled one is given: number + 1, series and
// date the same, emission type 9, numeric code number + 1975, model 65. Raises
// EChaveAcessoInvalida when the row's fields make no key (a negative series or number).
zori::TChaveAcesso ChaveSubstituta(const TCupomACancelar& Cupom, const TDadosLoja& Loja);

// This program's version: major, minor and release, with the build number too when
// Quatronumeros.
std::string VersaoPrograma(bool Quatronumeros = false);

}  // namespace quiravel
