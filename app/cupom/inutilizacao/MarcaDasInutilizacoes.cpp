/*
 * Keeps a mark of the folders already dealt with, so that the search for voidings without a record
 * can pass over them. The caller reads the old mark, walks the folders with it, and receives the
 * candidate files together with a new mark. That new mark holds true only once the candidates are
 * settled: the caller reports the files it could not read through Ilegivel, which takes their
 * folders out, and then writes the mark. A mark lost or unreadable costs a full search and loses
 * no voiding.
 */
#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/cupom/inutilizacao/TextoDaMarca.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/FolderListing.h"
#include "platform/PrivateFiles.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaDasMarcas = "INUTILIZACOES_REGISTRADAS";
// A folder changed this recently is not marked.
constexpr std::chrono::nanoseconds kMudancaRecente = std::chrono::seconds(2);

// One integer for seconds and nanoseconds, so that two times compare exactly: 5 s and 20 ns give
// 5000000020.
std::int64_t Nanossegundos(const timespec& Momento) {
    return static_cast<std::int64_t>(Momento.tv_sec) * 1000000000 + Momento.tv_nsec;
}

// The environment is part of the file name, so the marks of one issuer in the two environments do
// not overwrite each other.
fs::path ArquivoDaMarca(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaDasMarcas /
           (CNPJ + "-" + zori::TpAmbToStr(Ambiente) + ".txt");
}

std::string TextoDeMarcaIlegivel(const fs::path& Arquivo, std::string_view Motivo) {
    return "A marca das inutilizações registradas " + Arquivo.string() + " não pôde ser lida inteira (" +
           std::string(Motivo) + "): todas as inutilizações guardadas por este monitor são conferidas de novo.";
}

// Nothing when the folder's status cannot be read.
std::optional<TEstadoDaPasta> EstadoDaPasta(const fs::path& Pasta) {
    struct stat estado {};
    if (::stat(Pasta.c_str(), &estado) != 0) return std::nullopt;
    return TEstadoDaPasta{.Modificacao = Nanossegundos(estado.st_mtim),
                          .Mudanca = Nanossegundos(estado.st_ctim),
                          .Inode = static_cast<std::uint64_t>(estado.st_ino)};
}

// A file added within the same tick of the file system's clock would leave the folder's times
// as marked. A folder whose modification time is older shows any change of its entries by that
// time, which the change sets to the clock's.
bool MudouHaPouco(const TEstadoDaPasta& Estado) {
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME, &agora);
    // A folder changed 1.5 s ago gives 1500000000, below the limit of 2000000000, and counts as
    // recent. A time ahead of the clock gives a negative difference and counts as recent too, so
    // such a folder is read again instead of marked.
    return Nanossegundos(agora) - Estado.Modificacao < kMudancaRecente.count();
}

// Whether the folder holds the voidings it held when marked, none of them put there since
// under a name it held (a file renamed into the folder changes its modification time).
bool ComAsMesmasInutilizacoes(const TPastaAssentada& Marcada, const TPastaAssentada& Agora) {
    // The change time and the file number are left out on purpose: a change of permissions, for
    // one, moves the change time without adding a voiding. Such a folder is listed again, but its
    // voidings are not looked up again.
    return Marcada.Estado.Modificacao == Agora.Estado.Modificacao && Marcada.Inutilizacoes == Agora.Inutilizacoes &&
           Marcada.DigestoDosNomes == Agora.DigestoDosNomes;
}

// One walk of the voiding folder, which gathers the candidates and builds the new mark as it goes.
// It holds references to the old mark and to Aviso, so both must outlive it, and Percorrer moves
// the result out, so an object serves one walk.
class TBusca {
public:
    TBusca(const fs::path& Base, const TMarcaDasInutilizacoes& Anterior, const std::string& CNPJ,
           const TAvisoDeLeitura& Aviso)
        : base_(Base), anterior_(Anterior), cnpj_(zori::PadLeft(CNPJ, 14, '0')), aviso_(Aviso) {
        // The folders carried over from the old mark still rely on its record, so the new mark
        // starts with it.
        busca_.Marca.Registro = Anterior.Registro;
    }

    TBuscaDeInutilizacoes Percorrer() {
        Visitar(base_, ".");
        return std::move(busca_);
    }

private:
    // Chave: the folder's path relative to the voiding folder, the key of its mark.
    void Visitar(const fs::path& Pasta, const std::string& Chave) {
        // The status is taken before the listing. A file added while the folder is being listed
        // then leaves the marked status older than the folder's, and the next search sees the
        // difference; taken afterwards, the status would hide that file.
        const std::optional<TEstadoDaPasta> estado = EstadoDaPasta(Pasta);
        const auto marcada = anterior_.Pastas.find(Chave);
        const TPastaAssentada* anterior = marcada == anterior_.Pastas.end() ? nullptr : &marcada->second;
        // A folder with subfolders is not skipped even when its status is unchanged, because a
        // file added deeper changes the times of its own folder and not those of the folders
        // above.
        if (estado && anterior && anterior->Estado == *estado && !anterior->ComSubpastas) {
            busca_.Marca.Pastas[Chave] = *anterior;
            return;
        }
        const zori::TFolderListing lista = zori::ListFolder(Pasta);
        for (const zori::TFolderProblem& problema : lista.problems) Ilegivel(problema.path, problema.reason);
        bool comSubpastas = false;
        std::vector<TInutilizacaoTalvezSemRegistro> guardadas;
        for (const zori::TFolderEntry& entrada : lista.entries) {
            if (entrada.folder) {
                comSubpastas = true;
                const std::string nome = entrada.path.filename().string();
                // The keys leave out the base: folder 2024 under it has the key 2024, and folder
                // 05 in that one has 2024/05.
                Visitar(entrada.path, Chave == "." ? nome : Chave + "/" + nome);
            } else if (std::optional<TInutilizacaoTalvezSemRegistro> guardada = DoEmitente(entrada.path, Chave)) {
                guardadas.push_back(std::move(*guardada));
            }
        }
        // Without a status there is nothing to compare at the next search, so the voidings are
        // handed over and the folder stays unmarked.
        if (!estado) {
            Acrescentar(guardadas);
            return;
        }
        // Made before Acrescentar, which moves the items out of guardadas and would leave no names
        // to count and digest.
        const TPastaAssentada assentada = Assentada(*estado, comSubpastas, guardadas);
        // A folder may be listed again only to reach its subfolders or because its change time
        // moved; if its voidings are the marked ones, they are not handed over a second time.
        if (!anterior || !ComAsMesmasInutilizacoes(*anterior, assentada)) Acrescentar(guardadas);
        // The voidings that were found are already handed over at this point; only the mark is
        // withheld, so that the next search lists the folder again.
        if (!lista.problems.empty() || MudouHaPouco(*estado)) return;
        busca_.Marca.Pastas[Chave] = assentada;
    }

    void Acrescentar(std::vector<TInutilizacaoTalvezSemRegistro>& Guardadas) {
        std::move(Guardadas.begin(), Guardadas.end(), std::back_inserter(busca_.Talvez));
    }

    // The file, when its name names the voiding of one of the issuer's numbers.
    std::optional<TInutilizacaoTalvezSemRegistro> DoEmitente(const fs::path& Arquivo, const std::string& Pasta) const {
        std::optional<TNomeDaInutilizacao> nome = LerNomeDaInutilizacao(Arquivo.filename().string());
        // A voiding of a range is left out here, as the search is for voidings of one number.
        if (!nome || nome->CNPJ != cnpj_ || nome->NumeroInicial != nome->NumeroFinal) return std::nullopt;
        return TInutilizacaoTalvezSemRegistro{Arquivo, std::move(*nome), Pasta};
    }

    // The folder as a mark keeps it: its status, and its saved voidings by name, in an order of
    // their own (a listing's order is the file system's).
    static TPastaAssentada Assentada(const TEstadoDaPasta& Estado, bool ComSubpastas,
                                     const std::vector<TInutilizacaoTalvezSemRegistro>& Guardadas) {
        std::vector<std::string> nomes;
        for (const TInutilizacaoTalvezSemRegistro& guardada : Guardadas)
            nomes.push_back(guardada.Arquivo.filename().string());
        // Sorted so that the same files give the same digest whatever order the listing returns
        // them in.
        std::sort(nomes.begin(), nomes.end());
        std::string lista;
        // The line break after each name keeps neighbours apart: without it, the names ab and c
        // would give the same text as a and bc.
        for (const std::string& nome : nomes) lista += nome + "\n";
        return {.Estado = Estado,
                .ComSubpastas = ComSubpastas,
                .Inutilizacoes = nomes.size(),
                .DigestoDosNomes = DigestoDaMarca(lista)};
    }

    void Ilegivel(const fs::path& Caminho, const std::string& Motivo) {
        // Entered in the new mark whether or not it was known before; otherwise the entry would be
        // told to the log again at every second search. One that can be read again drops out, and
        // a later failure is told anew.
        busca_.Marca.Ilegiveis.insert(Caminho);
        if (!anterior_.Ilegiveis.count(Caminho)) aviso_(TextoDeInutilizacoesIlegiveis(Caminho, Motivo));
    }

    const fs::path base_;
    const TMarcaDasInutilizacoes& anterior_;
    const std::string cnpj_;
    const TAvisoDeLeitura& aviso_;
    TBuscaDeInutilizacoes busca_;
};

}  // namespace

void TMarcaDasInutilizacoes::ConfiarEm(const TRegistroDeReferencia& Outro) {
    // With 40 kept, 52 replaces it; with 52 kept, 40 changes nothing.
    if (!Registro || Registro->Sequencial < Outro.Sequencial) Registro = Outro;
}

TMarcaDasInutilizacoes LerMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ,
                                                zori::TpcnTipoAmbiente Ambiente, const TAvisoDeLeitura& Aviso) {
    const fs::path arquivo = ArquivoDaMarca(NFCE, CNPJ, Ambiente);
    std::optional<std::string> texto;
    try {
        texto = zori::ReadFileIfPresent(arquivo);
    } catch (const zori::EFileReadError& e) {
        Aviso(TextoDeMarcaIlegivel(arquivo, e.what()));
        return {};
    }
    // No file is the normal state before the first mark is written, so it gives an empty mark
    // without a line to the log.
    if (!texto) return {};
    TTextoDaMarcaLido lido = LerTextoDaMarca(*texto);
    // An earlier form is not told to the log: it gives an empty mark, and the next one written
    // replaces it.
    if (lido.Leitura == TLeituraDaMarca::Ilegivel) Aviso(TextoDeMarcaIlegivel(arquivo, "cortada ou alterada"));
    return std::move(lido.Marca);
}

void GravarMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente,
                                 const TMarcaDasInutilizacoes& Marca) {
    const fs::path arquivo = ArquivoDaMarca(NFCE, CNPJ, Ambiente);
    const std::string texto = TextoDaMarca(Marca);
    // A cycle that found nothing new writes nothing.
    if (zori::ReadFileIfReadable(arquivo) == texto) return;
    std::error_code erro;
    // Only reached when the text differs from the one kept. A failure to create the folder is
    // raised as the same exception type as a failed write, so the caller has one kind to handle.
    zori::CreatePrivateFolders(arquivo.parent_path(), erro);
    if (erro)
        throw zori::EAtomicFileError("Não foi possível criar a pasta " + arquivo.parent_path().string() + ": " +
                                     erro.message());
    zori::WriteFileAtomically(arquivo, texto);
}

void TBuscaDeInutilizacoes::Ilegivel(const TInutilizacaoTalvezSemRegistro& Inutilizacao, const std::string& Motivo,
                                     const TMarcaDasInutilizacoes& Anterior, const TAvisoDeLeitura& Aviso) {
    // Erasing a key that is not there does nothing, so several unreadable files of one folder, or
    // a folder left unmarked, need no check.
    Marca.Pastas.erase(Inutilizacao.Pasta);
    Marca.Ilegiveis.insert(Inutilizacao.Arquivo);
    if (!Anterior.Ilegiveis.count(Inutilizacao.Arquivo)) Aviso(Motivo + "; a busca seguiu sem ele.");
}

TBuscaDeInutilizacoes InutilizacoesTalvezSemRegistro(zori::TZORiNFe& NFCE, const TMarcaDasInutilizacoes& Anterior,
                                                     const std::string& CNPJ, const TAvisoDeLeitura& Aviso) {
    // The walk object lives until the end of this statement, and its result is returned by value,
    // so nothing returned refers to it.
    return TBusca(PastaDasInutilizacoes(NFCE), Anterior, CNPJ, Aviso).Percorrer();
}

}  // namespace quiravel
