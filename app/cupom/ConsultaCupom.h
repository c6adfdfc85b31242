#pragma once
// The settlement of a coupon of status "?", "X" or "*" by consultation: the authority is
// asked for the situation of the coupon's key; an authorised coupon is cancelled with one
// event, one the authority holds cancelled is set cancelled, and any other coupon's number
// is voided. A key that starts with "00" never reached the authority: its number is voided
// at once. Accepted cancellations and voidings are kept in their record tables.
//
// Failures of loading, of the consultation and of the event reach the caller (the cycle logs
// them; the coupon is tried again at the next cycle). The contingency flag is not touched.
#include "app/cupom/ContextoCupom.h"

namespace quiravel {

class TConsultaCupom {
public:
    explicit TConsultaCupom(TContextoCupom& Contexto) : C(Contexto) {}

    // Works the coupon row the context holds, with the collection empty.
    void Executar();

private:
    void Cancelar(const TRespostaConsulta& Consulta);
    void Inutilizar();

    TContextoCupom& C;
};

}  // namespace quiravel
