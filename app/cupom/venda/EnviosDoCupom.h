#pragma once
// The copies kept of a sale's sends (CopiasDoCupom.h) as one coupon's work sees them. Identical
// sales share the folder of their index, so a backlog of one product at one price may file a
// thousand copies together: the folders are listed once, when first asked, and a copy's
// document is read and parsed at most once, only when the work asks for it (EnviosDaVenda.h
// asks only for the copies whose names may be the sale's). The copies the work itself keeps,
// discards or moves are noted as it does, so the list stays true to the folders for the whole
// work of the coupon.
#include <optional>
#include <string>
#include <vector>

#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"

namespace quiravel {

class TEnviosDoCupom {
public:
    // A copy, and its document once read.
    struct TCopia {
        TEnvioGuardado Guardado;
        bool Lida = false;
        // The sale its document holds (LerVenda); nothing when it holds none or cannot be read.
        std::optional<TVenda> Venda;
    };

    // Ambiente must outlive this object.
    explicit TEnviosDoCupom(IAmbienteDoCupom& Ambiente) : ambiente_(Ambiente) {}

    // The copies filed under the sale's index and under the row's SEQUENCIAL, as listed at the
    // first call for that index and changed since by this work.
    std::vector<TCopia>& Copias(const TVenda& Venda);
    // Reads the copy's document the first time it is asked.
    const std::optional<TVenda>& Documento(TCopia& Copia);

    // A copy this work just kept (it joins the list once the list was made).
    void Acrescentar(const TEnvioGuardado& Guardado);
    // Forgets a copy (IAmbienteDoCupom::DescartarEnvio).
    void Descartar(const TEnvioGuardado& Guardado);
    // Moves a copy out of every search (IAmbienteDoCupom::AfastarEnvio, which raises when it
    // cannot: the copy then stays in the list).
    void Afastar(const TEnvioGuardado& Guardado);

    IAmbienteDoCupom& Ambiente() const { return ambiente_; }

private:
    void Esquecer(const TEnvioGuardado& Guardado);

    IAmbienteDoCupom& ambiente_;
    // The index listed, once it was.
    std::optional<std::string> indice_;
    std::vector<TCopia> copias_;
};

}  // namespace quiravel
