#pragma once
// What the coupon work writes to the store beside the row's status: an authorisation found by
// a send or a consultation, and the records of an accepted cancellation or voiding; and the
// condition every such write carries.
#include <optional>
#include <string>

#include "model/ChaveAcesso.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace quiravel {

// The coupon row as the work read it when it began. Every write about the row requires it to
// be so still: an old coupon is pending for the monitor of every till, so another monitor may
// have finished it meanwhile (a final status, a recorded code, a protocol) or given it a new
// number (a key), and what it wrote is never written over. The till's sales program may still
// ask for a cancellation ("G" to "C" or "*") while the coupon is worked; the writes allow for
// that. Each write of the work leaves in it the row as that write left it.
struct TCupomLido {
    int Sequencial = 0;
    std::string Status;     // STATUSNFE
    std::string Protocolo;  // PROTOCOLO, empty for none
    std::string Chave;      // CHAVENFE as the row holds it (a key or not), empty for none
    int CStat = 0;          // CSTAT the work itself wrote (a refusal), 0 for none: not another's
};

// A write found the coupon row no longer as the work read it (or gone): nothing was written.
// The coupon's work ends there; what() names the row as it now stands.
class ECupomAlterado : public zori::EZORiException {
public:
    using EZORiException::EZORiException;
};

// An authorisation of the coupon, found by a send or by a consultation.
struct TGravacaoAutorizacao {
    std::string Protocolo;
    zori::TChaveAcesso Chave;  // CHAVENFE takes it as the document's Id: "NFe" followed by the key
    std::string XML;           // the processed document; stored with a till's "<[CDATA[" slip mended
    // The batch's receipt; a consultation has none and leaves the column as it was.
    std::optional<std::string> Recibo{};
    // The day written into DATA (renumbering; SP and CE), and into DATAEMISSAO too with
    // TambemDataEmissao (SP and CE).
    std::optional<zori::TDateTime> Data{};
    bool TambemDataEmissao = false;
    // The coupon's new number after a renumbering.
    std::optional<int> Numero{};
};

// A coupon renumbered after a refusal as a duplicate, as its row takes it before the send.
struct TReservaDeNumero {
    std::string Serie;
    int Numero = 0;
    zori::TChaveAcesso Chave;  // the signed document's, written as its Id
    std::string XML;           // the signed document
};

// A cancellation the authority accepted, as the XML_CANCELAMENTO table keeps it.
struct TRegistroCancelamento {
    std::string Modelo;
    std::string Serie;
    int Numero = 0;
    std::string Chave;             // the digits of the event's Id
    zori::TChaveAcesso ChaveCanc;  // the key of the cancelled coupon, written as its digits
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

// What the write of an accepted cancellation's or voiding's record did. The record tables
// stand apart from the row: the record of a legal act is kept whatever became of the row (the
// till may delete it, another monitor may finish it), and only the row's own change waits
// for the row to be as the work read it.
struct TRegistroGravado {
    // False when the store held the record already.
    bool Inserido = false;
    // Empty when the row was marked; otherwise how the row stands (gone, or changed by
    // another program), for the log: the row was left as it is.
    std::string CupomNaoMarcado;
};

}  // namespace quiravel
