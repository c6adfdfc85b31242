#pragma once
// The copies kept of the sales' sends (CopiasDoCupom.h) as one coupon's work sees them: its one
// reader of them, whatever the work asks. Identical sales share the folder of their index, so a
// backlog of one product at one price may file thousands of copies together: each folder is
// listed once, when first asked, and a copy is made of a name only when the question admits it
// (its filter, on what the name says: NomeDoEnvio.h), so a name the work does not want costs
// its comparison alone. A copy's document is read and parsed at most once, only when the work
// asks for it. The copies the work itself keeps, discards or moves are noted as it does, so
// what it lists stays true to the folders for the whole work of the coupon.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/venda/NomeDoEnvio.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "model/ChaveAcesso.h"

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
    // Whether the question admits a copy, from its name alone. DaLinha: the copy lies in a
    // row's SEQUENCIAL folder (TEnvioGuardado::DaLinha).
    using TFiltro = std::function<bool(const TNomeDoEnvio& Nome, bool DaLinha)>;

    // Ambiente must outlive this object. Sequencial: the row whose work this is.
    TEnviosDoCupom(IAmbienteDoCupom& Ambiente, int Sequencial) : ambiente_(Ambiente), sequencial_(Sequencial) {}

    // The copies of the sale of the row Sequencial that Filtro admits: those filed under the
    // sale's index, then those an earlier version filed under the row's SEQUENCIAL. The
    // copies stay this object's; the list is good until the next copy is kept or forgotten.
    std::vector<TCopia*> Copias(int Sequencial, const TVenda& Venda, const TFiltro& Filtro);
    // The same for this work's row.
    std::vector<TCopia*> Copias(const TVenda& Venda, const TFiltro& Filtro) {
        return Copias(sequencial_, Venda, Filtro);
    }
    // The copies of any sale whose names begin with the key's digits, in every folder.
    std::vector<TCopia*> CopiasComChave(const zori::TChaveAcesso& Chave);
    // Reads the copy's document the first time it is asked.
    const std::optional<TVenda>& Documento(TCopia& Copia);

    // A copy this work just kept (it joins its folder once the folder was listed).
    void Acrescentar(const TEnvioGuardado& Guardado);
    // Forgets a copy (IAmbienteDoCupom::DescartarEnvio).
    void Descartar(const TEnvioGuardado& Guardado);
    // Moves a copy out of every search (IAmbienteDoCupom::AfastarEnvio, which raises when it
    // cannot: the copy then stays where it was).
    void Afastar(const TEnvioGuardado& Guardado);

    IAmbienteDoCupom& Ambiente() const { return ambiente_; }
    int Sequencial() const { return sequencial_; }

private:
    // A folder as it was listed, and the copies made of its names, by name.
    struct TPasta {
        std::filesystem::path Caminho;
        std::vector<std::string> Nomes;
        std::map<std::string, TCopia, std::less<>> Copias;
    };

    TPasta& Pasta(const std::string& Nome);
    // Adds to Copias the copies of the folder whose names Escolha admits, making each once.
    // Escolha: whether a name is wanted (bool(std::string_view)); called for every name of the
    // folder, so it is called as it is, not through a std::function.
    template <typename TEscolha>
    static void Escolher(TPasta& Pasta, const TEscolha& Escolha, std::vector<TCopia*>& Copias);
    // The listed folder the copy lies in, or nothing.
    TPasta* PastaListada(const TEnvioGuardado& Guardado);
    void Esquecer(const TEnvioGuardado& Guardado);

    IAmbienteDoCupom& ambiente_;
    const int sequencial_;
    std::map<std::string, TPasta, std::less<>> pastas_;
    // Every folder's name, once the key's search listed them.
    std::optional<std::vector<std::string>> todas_;
};

}  // namespace quiravel
