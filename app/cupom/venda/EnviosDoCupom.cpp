#include "app/cupom/venda/EnviosDoCupom.h"

#include <algorithm>

namespace quiravel {

std::vector<TEnviosDoCupom::TCopia>& TEnviosDoCupom::Copias(const TVenda& Venda) {
    const std::string indice = IndiceDaVenda(Venda);
    if (indice_ == indice) return copias_;
    copias_.clear();
    for (TEnvioGuardado& guardado : ambiente_.EnviosGuardados(Venda))
        copias_.push_back(TCopia{.Guardado = std::move(guardado), .Lida = false, .Venda = std::nullopt});
    indice_ = indice;
    return copias_;
}

const std::optional<TVenda>& TEnviosDoCupom::Documento(TCopia& Copia) {
    if (!Copia.Lida) {
        Copia.Lida = true;
        if (!Copia.Guardado.XML.empty() || ambiente_.LerEnvio(Copia.Guardado))
            Copia.Venda = LerVenda(Copia.Guardado.XML);
    }
    return Copia.Venda;
}

void TEnviosDoCupom::Acrescentar(const TEnvioGuardado& Guardado) {
    if (!indice_) return;
    const auto mesmo = std::find_if(copias_.begin(), copias_.end(),
                                    [&](const TCopia& copia) { return copia.Guardado.Arquivo == Guardado.Arquivo; });
    // The same document kept again: the file now holds this send's bytes.
    if (mesmo != copias_.end()) copias_.erase(mesmo);
    copias_.push_back(TCopia{.Guardado = Guardado, .Lida = false, .Venda = std::nullopt});
}

void TEnviosDoCupom::Descartar(const TEnvioGuardado& Guardado) {
    ambiente_.DescartarEnvio(Guardado);
    Esquecer(Guardado);
}

void TEnviosDoCupom::Afastar(const TEnvioGuardado& Guardado) {
    ambiente_.AfastarEnvio(Guardado);
    Esquecer(Guardado);
}

void TEnviosDoCupom::Esquecer(const TEnvioGuardado& Guardado) {
    std::erase_if(copias_, [&](const TCopia& copia) { return copia.Guardado.Arquivo == Guardado.Arquivo; });
}

}  // namespace quiravel
