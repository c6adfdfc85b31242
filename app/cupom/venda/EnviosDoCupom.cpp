/*
 * Answers searches over the kept copies from a picture of their folders held in memory: a folder's
 * names are fetched on first need, the names a search admits become copies, and a document is
 * parsed when asked for. Searches share those copies through pointers, so a document parsed for
 * one is ready for the next. Discarding or moving changes the disk first and then the picture, so
 * a failure that raises leaves both as they were listed.
 */
#include "app/cupom/venda/EnviosDoCupom.h"

#include <algorithm>

namespace quiravel {

template <typename TEscolha>
void TEnviosDoCupom::Escolher(TPasta& Pasta, const TEscolha& Escolha, std::vector<TCopia*>& Copias) {
    for (const std::string& nome : Pasta.Nomes) {
        if (!Escolha(nome)) continue;
        auto feita = Pasta.Copias.find(nome);
        // Map entries do not move, so pointers handed out by earlier searches survive this
        // insertion.
        if (feita == Pasta.Copias.end())
            feita = Pasta.Copias
                        .emplace(nome, TCopia{.Guardado = EnvioDoArquivo(Pasta.Caminho / nome),
                                              .Lida = false,
                                              .Venda = std::nullopt})
                        .first;
        Copias.push_back(&feita->second);
    }
}

std::vector<TEnviosDoCupom::TCopia*> TEnviosDoCupom::Copias(int Sequencial, const TVenda& Venda,
                                                            const TFiltro& Filtro) {
    std::vector<TCopia*> copias;
    // An index is 16 characters long and a row number shorter, so the two folders differ and no
    // copy comes twice.
    for (const std::string& nome : {IndiceDaVenda(Venda), std::to_string(Sequencial)}) {
        TPasta& pasta = Pasta(nome);
        const bool daLinha = PastaDeLinha(nome);
        Escolher(
            pasta, [&](std::string_view Nome) { return Filtro(LerNomeDoEnvio(Nome), daLinha); }, copias);
    }
    return copias;
}

std::vector<TEnviosDoCupom::TCopia*> TEnviosDoCupom::CopiasComChave(const zori::TChaveAcesso& Chave) {
    if (!todas_) todas_ = ambiente_.PastasDosEnvios();
    const std::string inicio = Chave.Digitos() + "-";
    std::vector<TCopia*> copias;
    for (const std::string& nome : *todas_)
        Escolher(
            Pasta(nome), [&](std::string_view Nome) { return Nome.starts_with(inicio); }, copias);
    return copias;
}

const std::optional<TVenda>& TEnviosDoCupom::Documento(TCopia& Copia) {
    if (!Copia.Lida) {
        // Marked before the read, so a document that is gone or whose reading raises is not tried
        // again and stays without a sale.
        Copia.Lida = true;
        if (!Copia.Guardado.XML.empty() || ambiente_.LerEnvio(Copia.Guardado))
            Copia.Venda = LerVenda(Copia.Guardado.XML);
    }
    return Copia.Venda;
}

void TEnviosDoCupom::Acrescentar(const TEnvioGuardado& Guardado) {
    const std::string pasta = Guardado.Arquivo.parent_path().filename().string();
    // Before the first search by key there is no list to extend: that search will find the new
    // folder on the disk.
    if (todas_ && std::find(todas_->begin(), todas_->end(), pasta) == todas_->end()) todas_->push_back(pasta);
    TPasta* listada = PastaListada(Guardado);
    if (!listada) return;
    const std::string nome = Guardado.Arquivo.filename().string();
    if (std::find(listada->Nomes.begin(), listada->Nomes.end(), nome) == listada->Nomes.end())
        listada->Nomes.push_back(nome);
    // The same document kept again: the file now holds this send's bytes.
    listada->Copias.insert_or_assign(nome, TCopia{.Guardado = Guardado, .Lida = false, .Venda = std::nullopt});
}

void TEnviosDoCupom::Descartar(const TEnvioGuardado& Guardado) {
    ambiente_.DescartarEnvio(Guardado);
    Esquecer(Guardado);
}

void TEnviosDoCupom::Afastar(const TEnvioGuardado& Guardado) {
    ambiente_.AfastarEnvio(Guardado);
    Esquecer(Guardado);
}

TEnviosDoCupom::TPasta& TEnviosDoCupom::Pasta(const std::string& Nome) {
    const auto listada = pastas_.find(Nome);
    if (listada != pastas_.end()) return listada->second;
    // Fetched before the entry is made: if the listing raises, no empty folder stays behind as if
    // already listed.
    TPastaDeEnvios lista = ambiente_.EnviosDaPasta(Nome);
    TPasta& pasta = pastas_[Nome];
    pasta.Caminho = std::move(lista.Caminho);
    pasta.Nomes = std::move(lista.Nomes);
    return pasta;
}

TEnviosDoCupom::TPasta* TEnviosDoCupom::PastaListada(const TEnvioGuardado& Guardado) {
    const auto listada = pastas_.find(Guardado.Arquivo.parent_path().filename().string());
    return listada == pastas_.end() ? nullptr : &listada->second;
}

void TEnviosDoCupom::Esquecer(const TEnvioGuardado& Guardado) {
    TPasta* listada = PastaListada(Guardado);
    if (!listada) return;
    // Copied out before the erasures, since Guardado may refer into the very entry erased below.
    // Pointers to that copy are dead afterwards; the folder's entry stays, even when empty, so it
    // is not listed again.
    const std::string nome = Guardado.Arquivo.filename().string();
    std::erase(listada->Nomes, nome);
    listada->Copias.erase(nome);
}

}  // namespace quiravel
