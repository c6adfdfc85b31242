#pragma once
// What the coupon work writes to the store beside the row's status: an authorisation found by
// a send or a consultation, and the records of an accepted cancellation or voiding.
#include <optional>
#include <string>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace quiravel {

// An authorisation of the coupon, found by a send or by a consultation.
struct TGravacaoAutorizacao {
    std::string Protocolo;
    std::string Chave;  // "NFe" followed by the key, as the document's Id
    std::string XML;    // the processed document; stored with a till's "<[CDATA[" slip mended
    // The batch's receipt; a consultation has none and leaves the column as it was.
    std::optional<std::string> Recibo;
    // The day written into DATA (renumbering; SP and CE), and into DATAEMISSAO too with
    // TambemDataEmissao (SP and CE).
    std::optional<zori::TDateTime> Data;
    bool TambemDataEmissao = false;
    // The coupon's new number after a renumbering.
    std::optional<int> Numero;
};

// A cancellation the authority accepted, as the XML_CANCELAMENTO table keeps it.
struct TRegistroCancelamento {
    std::string Modelo;
    std::string Serie;
    int Numero = 0;
    std::string Chave;      // the digits of the event's Id
    std::string ChaveCanc;  // the key of the cancelled coupon
    zori::Currency Valor;
    std::string XML;  // the processed event
};

// A voiding the authority accepted, as the XML_INUTILIZACAO table keeps it.
struct TRegistroInutilizacao {
    std::string Modelo;
    std::string Serie;
    int Numero = 0;     // first and last number of the range
    std::string Chave;  // the digits of the voiding's Id
    std::string XML;    // the processed voiding
};

}  // namespace quiravel
