/*
 * Keeps a text mark, per issuer and environment, of the voiding folders already settled, so that a
 * search looks again only at what changed. A search compares each folder's modification time with
 * the earlier mark, collects the issuer's voiding files from changed folders as possibly lacking a
 * record, and builds a new mark beside them. A folder that could not be settled is left out of the
 * new mark, which brings it back in the next search. Reading and writing the mark are separate
 * steps that the caller puts around the search.
 */
#include "app/cupom/MarcaDasInutilizacoes.h"

#include <chrono>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/FolderListing.h"
#include "platform/PrivateFiles.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaDasMarcas = "INUTILIZACOES_REGISTRADAS";
// A folder changed this recently is not marked: a file added within the same tick of the
// file system's clock would leave its time as marked.
constexpr std::chrono::seconds kMudancaRecente{2};

// The issuer and the environment are both in the name, so the marks of two issuers, or of tests
// and production, do not overwrite each other.
fs::path ArquivoDaMarca(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaDasMarcas /
           (CNPJ + "-" + zori::TpAmbToStr(Ambiente) + ".txt");
}

// The rest of the line after the separating blank.
std::string Resto(std::istringstream& Linha) {
    std::string resto;
    std::getline(Linha >> std::ws, resto);
    return resto;
}

// The free text stands last because a path may hold blanks: "pasta 1234 1 2024/03" gives time
// 1234, with subfolders, for the folder "2024/03". A line of unknown kind, or one whose numbers do
// not parse, is dropped; a folder lost that way is merely listed again.
void LerLinha(const std::string& Texto, TMarcaDasInutilizacoes& Marca) {
    std::istringstream linha(Texto);
    std::string tipo;
    linha >> tipo;
    if (tipo == "registro") {
        TRegistroDeReferencia registro;
        if (linha >> registro.Sequencial) Marca.Registro = TRegistroDeReferencia{registro.Sequencial, Resto(linha)};
    } else if (tipo == "pasta") {
        TPastaAssentada pasta;
        if (linha >> pasta.Modificacao >> pasta.ComSubpastas) Marca.Pastas[Resto(linha)] = pasta;
    } else if (tipo == "ilegivel") {
        Marca.Ilegiveis.insert(Resto(linha));
    }
}

// The words and the order of fields must stay in step with LerLinha, which reads them back.
std::string TextoDaMarca(const TMarcaDasInutilizacoes& Marca) {
    std::ostringstream texto;
    if (Marca.Registro) texto << "registro " << Marca.Registro->Sequencial << " " << Marca.Registro->Chave << "\n";
    for (const auto& [pasta, assentada] : Marca.Pastas)
        texto << "pasta " << assentada.Modificacao << " " << assentada.ComSubpastas << " " << pasta << "\n";
    for (const fs::path& ilegivel : Marca.Ilegiveis) texto << "ilegivel " << ilegivel.string() << "\n";
    return texto.str();
}

// Serves one search: Percorrer moves the result out. It holds references to the earlier mark and
// to the warning function, so both must outlive it.
class TBusca {
public:
    TBusca(const fs::path& Base, const TMarcaDasInutilizacoes& Anterior, const std::string& CNPJ,
           const TAvisoDeLeitura& Aviso)
        : base_(Base), anterior_(Anterior), cnpj_(zori::PadLeft(CNPJ, 14, '0')), aviso_(Aviso) {
        // The reference record is carried over, since the walk finds none itself and the new mark
        // would otherwise lose it.
        busca_.Marca.Registro = Anterior.Registro;
    }

    TBuscaDeInutilizacoes Percorrer() {
        Visitar(base_);
        return std::move(busca_);
    }

private:
    void Visitar(const fs::path& Pasta) {
        // Relative to the base, with forward slashes; the base itself becomes ".", so the name
        // written in the mark is not blank.
        const std::string chave = Pasta.lexically_relative(base_).generic_string();
        std::error_code erro;
        // The time is taken before the listing. A file added in between changes the folder's time,
        // so the older time in the mark no longer matches and the next search lists the folder
        // again.
        const fs::file_time_type modificacao = fs::last_write_time(Pasta, erro);
        const auto marcada = anterior_.Pastas.find(chave);
        const bool inalterada =
            !erro && marcada != anterior_.Pastas.end() && marcada->second.Modificacao == Ticks(modificacao);
        // A file added to a subfolder changes the subfolder's time, not its parent's. An unchanged
        // folder may therefore be skipped whole only when it has no subfolders; otherwise it is
        // still listed, to go down into them.
        if (inalterada && !marcada->second.ComSubpastas) {
            busca_.Marca.Pastas[chave] = marcada->second;
            return;
        }
        const zori::TFolderListing lista = zori::ListFolder(Pasta);
        for (const zori::TFolderProblem& problema : lista.problems) Ilegivel(problema.path, problema.reason);
        bool comSubpastas = false;
        for (const zori::TFolderEntry& entrada : lista.entries) {
            if (entrada.folder) {
                comSubpastas = true;
                Visitar(entrada.path);
            } else if (!inalterada) {
                // An unchanged folder's own files were offered by an earlier search and are not
                // offered again.
                Acrescentar(entrada.path, chave);
            }
        }
        // erro is tested first, as the time means nothing when it could not be read. A folder
        // changed one second ago stays unmarked and its files come up again next time; so does one
        // whose time lies in the future, the difference being negative.
        if (erro || !lista.problems.empty() || fs::file_time_type::clock::now() - modificacao < kMudancaRecente) return;
        busca_.Marca.Pastas[chave] = {Ticks(modificacao), comSubpastas};
    }

    void Acrescentar(const fs::path& Arquivo, const std::string& Pasta) {
        std::optional<TNomeDaInutilizacao> nome = LerNomeDaInutilizacao(Arquivo.filename().string());
        // A file voiding 5 to 5 is taken; one voiding 5 to 8 is passed over.
        if (nome && nome->CNPJ == cnpj_ && nome->NumeroInicial == nome->NumeroFinal)
            busca_.Talvez.push_back({Arquivo, std::move(*nome), Pasta});
    }

    // Warns once: the path goes into the new mark, and the next search finds it there and stays
    // silent. Once a search no longer meets the problem the path drops out, so a later failure
    // warns again.
    void Ilegivel(const fs::path& Caminho, const std::string& Motivo) {
        busca_.Marca.Ilegiveis.insert(Caminho);
        if (!anterior_.Ilegiveis.count(Caminho))
            aviso_("As inutilizações guardadas em " + Caminho.string() +
                   " não puderam ser lidas, e a busca seguiu sem elas: " + Motivo);
    }

    static std::int64_t Ticks(fs::file_time_type Momento) { return Momento.time_since_epoch().count(); }

    const fs::path base_;
    const TMarcaDasInutilizacoes& anterior_;
    const std::string cnpj_;
    const TAvisoDeLeitura& aviso_;
    TBuscaDeInutilizacoes busca_;
};

}  // namespace

// The reference only moves forward: 7 gives way to 9, but not to 5 or to another 7.
void TMarcaDasInutilizacoes::ConfiarEm(const TRegistroDeReferencia& Outro) {
    if (!Registro || Registro->Sequencial < Outro.Sequencial) Registro = Outro;
}

TMarcaDasInutilizacoes LerMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ,
                                                zori::TpcnTipoAmbiente Ambiente) {
    TMarcaDasInutilizacoes marca;
    // An empty text gives an empty mark, under which no folder counts as unchanged and the search
    // covers them all.
    std::istringstream texto(zori::ReadFileBytes(ArquivoDaMarca(NFCE, CNPJ, Ambiente)));
    for (std::string linha; std::getline(texto, linha);) LerLinha(linha, marca);
    return marca;
}

void GravarMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente,
                                 const TMarcaDasInutilizacoes& Marca) {
    const fs::path arquivo = ArquivoDaMarca(NFCE, CNPJ, Ambiente);
    std::error_code erro;
    zori::CreatePrivateFolders(arquivo.parent_path(), erro);
    if (erro)
        throw zori::EAtomicFileError("Não foi possível criar a pasta " + arquivo.parent_path().string() + ": " +
                                     erro.message());
    zori::WriteFileAtomically(arquivo, TextoDaMarca(Marca));
}

void TBuscaDeInutilizacoes::Ilegivel(const TInutilizacaoTalvezSemRegistro& Inutilizacao, const std::string& Motivo,
                                     const TMarcaDasInutilizacoes& Anterior, const TAvisoDeLeitura& Aviso) {
    // For a file the search offered and the caller then could not read. Taking its folder out of
    // the mark makes the next search list it again; Anterior must be the mark that search started
    // from, or the warning repeats.
    Marca.Pastas.erase(Inutilizacao.Pasta);
    Marca.Ilegiveis.insert(Inutilizacao.Arquivo);
    if (!Anterior.Ilegiveis.count(Inutilizacao.Arquivo)) Aviso(Motivo + "; a busca seguiu sem ele.");
}

TBuscaDeInutilizacoes InutilizacoesTalvezSemRegistro(zori::TZORiNFe& NFCE, const TMarcaDasInutilizacoes& Anterior,
                                                     const std::string& CNPJ, const TAvisoDeLeitura& Aviso) {
    return TBusca(PastaDasInutilizacoes(NFCE), Anterior, CNPJ, Aviso).Percorrer();
}

}  // namespace quiravel
