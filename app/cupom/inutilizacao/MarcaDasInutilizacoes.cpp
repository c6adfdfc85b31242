#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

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

fs::path ArquivoDaMarca(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaDasMarcas /
           (CNPJ + "-" + zori::TpAmbToStr(Ambiente) + ".txt");
}

// The line's next field, up to a blank, taken off the line.
std::string_view Campo(std::string_view& Linha) {
    const std::size_t fim = std::min(Linha.find(' '), Linha.size());
    const std::string_view campo = Linha.substr(0, fim);
    Linha.remove_prefix(std::min(fim + 1, Linha.size()));
    return campo;
}

template <typename T>
bool Numero(std::string_view Texto, T& Valor) {
    const auto [fim, erro] = std::from_chars(Texto.data(), Texto.data() + Texto.size(), Valor);
    return erro == std::errc() && fim == Texto.data() + Texto.size();
}

// "registro <SEQUENCIAL> <model> <series> <first number> <last number>",
// "pasta <time> <0|1> <folder>" or "ilegivel <path>": the last field of the last two is the rest
// of the line. A line of another form is left out.
void LerLinha(std::string_view Linha, TMarcaDasInutilizacoes& Marca) {
    const std::string_view tipo = Campo(Linha);
    if (tipo == "registro") {
        TRegistroDeReferencia registro;
        if (Numero(Campo(Linha), registro.Sequencial) && Numero(Campo(Linha), registro.Modelo) &&
            Numero(Campo(Linha), registro.Serie) && Numero(Campo(Linha), registro.NumeroInicial) &&
            Numero(Linha, registro.NumeroFinal))
            Marca.Registro = registro;
    } else if (tipo == "pasta") {
        TPastaAssentada pasta;
        int subpastas = 0;
        if (Numero(Campo(Linha), pasta.Modificacao) && Numero(Campo(Linha), subpastas) && !Linha.empty()) {
            pasta.ComSubpastas = subpastas != 0;
            Marca.Pastas[std::string(Linha)] = pasta;
        }
    } else if (tipo == "ilegivel" && !Linha.empty()) {
        Marca.Ilegiveis.insert(fs::path(Linha));
    }
}

std::string TextoDaMarca(const TMarcaDasInutilizacoes& Marca) {
    std::string texto;
    if (const auto& r = Marca.Registro)
        texto += "registro " + std::to_string(r->Sequencial) + " " + std::to_string(r->Modelo) + " " +
                 std::to_string(r->Serie) + " " + std::to_string(r->NumeroInicial) + " " +
                 std::to_string(r->NumeroFinal) + "\n";
    for (const auto& [pasta, assentada] : Marca.Pastas)
        texto +=
            "pasta " + std::to_string(assentada.Modificacao) + (assentada.ComSubpastas ? " 1 " : " 0 ") + pasta + "\n";
    for (const fs::path& ilegivel : Marca.Ilegiveis) texto += "ilegivel " + ilegivel.string() + "\n";
    return texto;
}

class TBusca {
public:
    TBusca(const fs::path& Base, const TMarcaDasInutilizacoes& Anterior, const std::string& CNPJ,
           const TAvisoDeLeitura& Aviso)
        : base_(Base), anterior_(Anterior), cnpj_(zori::PadLeft(CNPJ, 14, '0')), aviso_(Aviso) {
        busca_.Marca.Registro = Anterior.Registro;
    }

    TBuscaDeInutilizacoes Percorrer() {
        Visitar(base_, ".");
        return std::move(busca_);
    }

private:
    // Chave: the folder's path relative to the voiding folder, the key of its mark.
    void Visitar(const fs::path& Pasta, const std::string& Chave) {
        std::error_code erro;
        const fs::file_time_type modificacao = fs::last_write_time(Pasta, erro);
        const auto marcada = anterior_.Pastas.find(Chave);
        const bool inalterada =
            !erro && marcada != anterior_.Pastas.end() && marcada->second.Modificacao == Ticks(modificacao);
        if (inalterada && !marcada->second.ComSubpastas) {
            busca_.Marca.Pastas[Chave] = marcada->second;
            return;
        }
        const zori::TFolderListing lista = zori::ListFolder(Pasta);
        for (const zori::TFolderProblem& problema : lista.problems) Ilegivel(problema.path, problema.reason);
        bool comSubpastas = false;
        for (const zori::TFolderEntry& entrada : lista.entries) {
            if (entrada.folder) {
                comSubpastas = true;
                const std::string nome = entrada.path.filename().string();
                Visitar(entrada.path, Chave == "." ? nome : Chave + "/" + nome);
            } else if (!inalterada) {
                Acrescentar(entrada.path, Chave);
            }
        }
        if (erro || !lista.problems.empty() || fs::file_time_type::clock::now() - modificacao < kMudancaRecente) return;
        busca_.Marca.Pastas[Chave] = {Ticks(modificacao), comSubpastas};
    }

    void Acrescentar(const fs::path& Arquivo, const std::string& Pasta) {
        std::optional<TNomeDaInutilizacao> nome = LerNomeDaInutilizacao(Arquivo.filename().string());
        if (nome && nome->CNPJ == cnpj_ && nome->NumeroInicial == nome->NumeroFinal)
            busca_.Talvez.push_back({Arquivo, std::move(*nome), Pasta});
    }

    void Ilegivel(const fs::path& Caminho, const std::string& Motivo) {
        busca_.Marca.Ilegiveis.insert(Caminho);
        if (!anterior_.Ilegiveis.count(Caminho)) aviso_(TextoDeInutilizacoesIlegiveis(Caminho, Motivo));
    }

    static std::int64_t Ticks(fs::file_time_type Momento) { return Momento.time_since_epoch().count(); }

    const fs::path base_;
    const TMarcaDasInutilizacoes& anterior_;
    const std::string cnpj_;
    const TAvisoDeLeitura& aviso_;
    TBuscaDeInutilizacoes busca_;
};

}  // namespace

void TMarcaDasInutilizacoes::ConfiarEm(const TRegistroDeReferencia& Outro) {
    if (!Registro || Registro->Sequencial < Outro.Sequencial) Registro = Outro;
}

TMarcaDasInutilizacoes LerMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ,
                                                zori::TpcnTipoAmbiente Ambiente) {
    TMarcaDasInutilizacoes marca;
    const std::string texto = zori::ReadFileBytes(ArquivoDaMarca(NFCE, CNPJ, Ambiente));
    for (std::string_view resto = texto; !resto.empty();) {
        const std::size_t fim = std::min(resto.find('\n'), resto.size());
        LerLinha(resto.substr(0, fim), marca);
        resto.remove_prefix(std::min(fim + 1, resto.size()));
    }
    return marca;
}

void GravarMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente,
                                 const TMarcaDasInutilizacoes& Marca) {
    const fs::path arquivo = ArquivoDaMarca(NFCE, CNPJ, Ambiente);
    const std::string texto = TextoDaMarca(Marca);
    // A cycle that found nothing new writes nothing.
    if (zori::ReadFileIfReadable(arquivo) == texto) return;
    std::error_code erro;
    zori::CreatePrivateFolders(arquivo.parent_path(), erro);
    if (erro)
        throw zori::EAtomicFileError("Não foi possível criar a pasta " + arquivo.parent_path().string() + ": " +
                                     erro.message());
    zori::WriteFileAtomically(arquivo, texto);
}

void TBuscaDeInutilizacoes::Ilegivel(const TInutilizacaoTalvezSemRegistro& Inutilizacao, const std::string& Motivo,
                                     const TMarcaDasInutilizacoes& Anterior, const TAvisoDeLeitura& Aviso) {
    Marca.Pastas.erase(Inutilizacao.Pasta);
    Marca.Ilegiveis.insert(Inutilizacao.Arquivo);
    if (!Anterior.Ilegiveis.count(Inutilizacao.Arquivo)) Aviso(Motivo + "; a busca seguiu sem ele.");
}

TBuscaDeInutilizacoes InutilizacoesTalvezSemRegistro(zori::TZORiNFe& NFCE, const TMarcaDasInutilizacoes& Anterior,
                                                     const std::string& CNPJ, const TAvisoDeLeitura& Aviso) {
    return TBusca(PastaDasInutilizacoes(NFCE), Anterior, CNPJ, Aviso).Percorrer();
}

}  // namespace quiravel
