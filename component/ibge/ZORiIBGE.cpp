/*
 * Answers municipality searches from two in-memory tables, states and municipalities, filled on
 * demand from the cache and then from the web service. A search clears the result list, makes sure
 * the state it needs is loaded, finds a starting place in the sorted municipality table and copies
 * the matches out. Loading one state appends its municipalities, marks the state and saves the
 * cache; that mark is what prevents a second request and duplicate records. Searches by code and
 * by name sort the same table differently, so a position in it does not outlive the next search.
 * Statistics go into records already in the tables.
 */
#include "component/ibge/ZORiIBGE.h"

#include <chrono>
#include <set>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Charset.h"
#include "platform/Descompactacao.h"
#include "platform/FileReading.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/TiraAcentos.h"
#include "platform/windows/internet/WideText.h"

namespace zori {
namespace {

// ObterUFs requests the states again while the table holds fewer than this, as after reading a
// cache that covers only some of them.
constexpr std::size_t kTotalUFs = 27;
constexpr int kCodigosPorPedido = 25;
constexpr int kFaixaDoEstado = 100000;  // a state's municipality codes start at its code times this

constexpr const char* kCaminhoUFs = "/api/v1/localidades/estados/";
constexpr const char* kCaminhoCidades = "/api/v1/localidades/municipios";
// The same numbers are constants in ZORiIBGEListas.cpp, where ParseJSonStat ignores indicators it
// does not know. A number added here needs its counterpart there.
constexpr const char* kIndicadoresUF = "48980|48985";
constexpr const char* kIndicadoresCidade = "29167|29171";

std::string CaminhoCidadesDaUF(int codUF) {
    return "/api/v1/localidades/estados/" + IntToStrZero(codUF, 2) + "/municipios";
}

// "|" separates indicators and localities in the path; it travels escaped.
std::string CaminhoIndicadores(std::string_view indicadores, std::string_view localidades) {
    // The finished path is escaped in one go, so the localities "35|31|" travel as "35%7C31%7C".
    return ReplaceAll("/api/v1/pesquisas/indicadores/" + std::string(indicadores) + "/resultados/" +
                          std::string(localidades),
                      "|", "%7C");
}

EZORiIBGEException UFInvalida(int codUF) {
    return EZORiIBGEException("Código da UF: " + std::to_string(codUF) + " inválido");
}

// The cache file's text as UTF-8, whatever Unicode signature it starts with.
std::string TextoDoCache(const std::string& bytes) {
    const auto comeca = [&](std::string_view assinatura) {
        return bytes.compare(0, assinatura.size(), assinatura) == 0;
    };
    std::u16string largo;
    // After FF FE the low byte comes first: 41 00 gives 00 << 8 | 41, the letter A. After FE FF
    // the same letter is written 00 41. The loop starts past the two signature bytes and leaves
    // out a lone last byte.
    if (comeca("\xFF\xFE") || comeca("\xFE\xFF")) {
        const bool bigEndian = comeca("\xFE\xFF");
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Taken as unsigned char because a plain char of 0x80 or more may be negative, and its
            // sign bits would spoil the other half of the unit.
            const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
            largo += static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
        }
        return winnet::Utf16ToUtf8(largo);
    }
    return TextFileToUtf8(bytes);
}

void EscreverLinhas(std::ostream& saida, const std::vector<std::string>& linhas) {
    for (const auto& linha : linhas) saida << Utf8ToWindows1252(linha) << "\r\n";
}

// Written whole or not at all, so a failure never leaves half a cache behind.
void GravarArquivo(const std::string& nome, const std::vector<std::string>& linhas) {
    std::ostringstream texto;
    EscreverLinhas(texto, linhas);
    try {
        WriteFileAtomically(nome, texto.str());
    } catch (const EAtomicFileError&) {
        throw EZORiIBGEException("Não foi possível gravar o arquivo: " + nome);
    }
}

// Whole days, with the remainder cut off: 47 hours give 1 and 48 give 2. As LerLinhasDoCache
// compares with >, a limit of 1 day is passed only at 48 hours.
int DiasDesde(const std::filesystem::path& arquivo) {
    const auto idade = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(arquivo);
    return static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(idade).count() / 24);
}

}  // namespace

TZORiIBGE::TZORiIBGE() = default;

// The full path is stored back into the field, so later calls find it already complete. An empty
// name stays empty, which LerLinhasDoCache and SalvarCache take as having no cache file.
std::string TZORiIBGE::CacheArquivo() {
    const bool nomeSimples =
        FCacheArquivo.find('\\') == std::string::npos && FCacheArquivo.find('/') == std::string::npos;
    if (!FCacheArquivo.empty() && nomeSimples) FCacheArquivo = (ProgramFolder() / FCacheArquivo).string();
    return FCacheArquivo;
}

void TZORiIBGE::SetIgnorarCaixaEAcentos(bool Value) {
    if (Value == FIgnorarCaixaEAcentos) return;
    FIgnorarCaixaEAcentos = Value;
    // The keys of what is loaded follow the new rule at once; the name order is then stale.
    for (const auto& cidade : FListaCidades) cidade->MunicipioIdx = ChaveDeBusca(cidade->Municipio);
    if (FListaCidades.SortState() == olNome) FListaCidades.SortByCodMunicipio();
}

std::string TZORiIBGE::ChaveDeBusca(std::string_view Nome) const {
    return FIgnorarCaixaEAcentos ? LowerCase(TiraAcentos(Nome)) : std::string(Nome);
}

// ---- Service ------------------------------------------------------------------------------

std::string TZORiIBGE::UnZipHttpDoc() const {
    std::string corpo = RespHTTP();
    try {
        // The body's own bytes decide first. The header is consulted only when they show no known
        // format, and then only for deflate.
        if (DetectarCompactacao(corpo) != TCompactacao::ctNenhuma)
            corpo = Descompactar(corpo, kLimiteResposta);
        else if (SameText(RespHeader("Content-Encoding"), "deflate"))
            corpo = InflarDeflate(corpo, kLimiteResposta);
    } catch (const EDescompactacaoExcedeLimite&) {
        // This clause has to stay ahead of the general one: a reply over the limit must fail, not
        // be read as raw bytes.
        throw;
    } catch (const EZORiException&) {
        // Bytes that only looked compressed are taken as they came.
    }
    return RespIsUTF8() ? corpo : Windows1252ToUtf8(corpo);
}

std::string TZORiIBGE::GetPlano(const std::string& Caminho) {
    // The paths begin with "/", so the slashes that end URLBase are removed from this copy to
    // avoid doubling them.
    std::string base = URLBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    HTTPGet(base + Caminho);
    return UnZipHttpDoc();
}

// Only the request differs from GetPlano. Both replies pass through UnZipHttpDoc, which also
// handles a compressed reply to a plain request.
std::string TZORiIBGE::GetCompactado(const std::string& Caminho) {
    LimparHTTP();
    CabecalhosRequisicao.push_back("Accept-Encoding: deflate, gzip");
    return GetPlano(Caminho);
}

// ---- Tables -------------------------------------------------------------------------------

void TZORiIBGE::ObterUFs() {
    if (!FCacheLido) CarregarCache();
    if (FListaUFs.Count() >= kTotalUFs) return;
    // AddFromJSonStr replaces every state record, and the loaded marks would go with them. They
    // are kept by abbreviation and put back afterwards; without that, ObterCidades would request
    // and append the same municipalities again.
    std::set<std::string> carregadas;
    for (const auto& uf : FListaUFs)
        if (uf->CidadesCarregadas) carregadas.insert(uf->UF);
    FListaUFs.AddFromJSonStr(GetCompactado(kCaminhoUFs));
    for (const auto& uf : FListaUFs) uf->CidadesCarregadas = carregadas.count(uf->UF) > 0;
}

void TZORiIBGE::ObterCidades(int ACodUF) {
    ObterUFs();
    const int indice = FListaUFs.Find(ACodUF);
    if (indice < 0) throw UFInvalida(ACodUF);
    TZORiIBGEUF& uf = FListaUFs[static_cast<std::size_t>(indice)];
    if (uf.CidadesCarregadas) return;
    FListaCidades.AddFromJSonStr(GetPlano(CaminhoCidadesDaUF(ACodUF)));
    // Set only once the reply has been parsed, so the next call retries after a failed request.
    // Set before saving, so a failed write cannot lead to the same records being appended twice.
    uf.CidadesCarregadas = true;
    SalvarCache();
}

void TZORiIBGE::ObterCidades(std::string_view AUF) {
    const int codUF = UFToCodUF(AUF);
    if (codUF <= 0) throw EZORiIBGEException("UF: " + std::string(AUF) + " inválida");
    ObterCidades(codUF);
}

void TZORiIBGE::ObterCidades() {
    ObterUFs();
    bool todas = true;
    for (const auto& uf : FListaUFs) todas = todas && uf->CidadesCarregadas;
    if (todas) return;
    // Read into a separate list so that a failed request or a bad reply leaves the table intact.
    // The table is then replaced, not extended, because it may already hold municipalities that
    // this reply brings again.
    TZORiIBGECidades lidas(this);
    lidas.AddFromJSonStr(GetPlano(kCaminhoCidades));
    FListaCidades.Clear();
    FListaCidades.Absorver(lidas);
    for (const auto& uf : FListaUFs) uf->CidadesCarregadas = true;
    SalvarCache();
}

int TZORiIBGE::UFToCodUF(std::string_view AUF) {
    if (FListaUFs.Empty()) ObterUFs();
    return FListaUFs.UFToCodUF(AUF);
}

// ---- Searches -----------------------------------------------------------------------------

int TZORiIBGE::TerminarBusca() {
    // The handler runs before the count is taken, so if it adds to or removes from Cidades, the
    // returned number follows. It is called for a search without matches too.
    if (OnBuscaEfetuada) OnBuscaEfetuada(*this);
    return static_cast<int>(FCidades.Count());
}

int TZORiIBGE::BuscarPorCodigo(int ACodMun) {
    // Emptied before the checks, so a search that raises leaves no results of the previous one
    // behind.
    FCidades.Clear();
    if (ACodMun == 0) throw EZORiIBGEException("Código do Município deve ser informado");
    // For 3550308 the text "35" is cut out and state 35 is loaded, so a search by code needs the
    // municipalities of one state only.
    ObterCidades(StrToIntDef(std::to_string(ACodMun).substr(0, 2), 0));
    const int indice = FListaCidades.Find(ACodMun, true);
    if (indice >= 0) FCidades.Copy(FListaCidades[static_cast<std::size_t>(indice)]);
    return TerminarBusca();
}

int TZORiIBGE::BuscarPorcUF(int AcUF) {
    FCidades.Clear();
    ObterCidades(AcUF);
    // For state 35 the place sought is 3500000. No municipality needs to have that code: the walk
    // relies on the inexact Find giving the first one at or above it. Code order keeps a state's
    // municipalities together, so the walk can end at the first record of another state.
    const int inicio = FListaCidades.Find(AcUF * kFaixaDoEstado, false);
    // std::max keeps -1 from turning into a huge index in the cast; the test of inicio in the
    // condition then ends the loop before its first turn.
    for (std::size_t i = static_cast<std::size_t>(std::max(inicio, 0));
         inicio >= 0 && i < FListaCidades.Count() && FListaCidades[i].CodUF == AcUF; ++i)
        FCidades.Copy(FListaCidades[i]);
    return TerminarBusca();
}

int TZORiIBGE::BuscarPorUF(std::string_view AUF) { return BuscarPorcUF(UFToCodUF(Trim(AUF))); }

int TZORiIBGE::BuscarPorNome(std::string_view ACidade, std::string_view AUF, bool Exata) {
    FCidades.Clear();
    if (Trim(ACidade).empty()) throw EZORiIBGEException("Nome do Município deve ser informado");
    int codUF = 0;  // any state
    if (!Trim(AUF).empty()) {
        codUF = UFToCodUF(Trim(AUF));
        if (codUF < 0) throw EZORiIBGEException("UF " + std::string(AUF) + " não encontrada");
        ObterCidades(codUF);
    } else {
        ObterCidades();
    }

    // The name must pass through the rule that built each MunicipioIdx. With IgnorarCaixaEAcentos,
    // "São Paulo" is stored under "sao paulo", and the name as typed would not match it.
    const std::string chave = ChaveDeBusca(ACidade);
    const int inicio = FListaCidades.Find(chave, Exata);
    // Every candidate's key must equal the name's (Exata) or start with it; a search never
    // gives a municipality whose name does not match.
    const auto casa = [&](const TZORiIBGECidade& c) {
        return Exata ? c.MunicipioIdx == chave : std::string_view(c.MunicipioIdx).starts_with(chave);
    };
    for (std::size_t i = static_cast<std::size_t>(std::max(inicio, 0));
         inicio >= 0 && i < FListaCidades.Count() && casa(FListaCidades[i]); ++i) {
        // Name order mixes the states, so a record of another state inside the matching run is
        // passed over and does not end the walk.
        if (codUF != 0 && FListaCidades[i].CodUF != codUF) continue;
        FCidades.Copy(FListaCidades[i]);
        if (Exata) break;
    }
    return TerminarBusca();
}

// ---- Statistics ---------------------------------------------------------------------------

void TZORiIBGE::ObterEstatisticasUF() {
    // Each state adds two digits and a bar, as in "11|12|"; the bar after the last code is sent as
    // well.
    std::string localidades;
    for (const auto& uf : FListaUFs) localidades += IntToStrZero(uf->CodUF, 2) + "|";
    FListaUFs.ParseJSonStat(GetCompactado(CaminhoIndicadores(kIndicadoresUF, localidades)));
}

void TZORiIBGE::ObterEstatisticasCidades(std::string_view ListaMunicipios) {
    FListaCidades.ParseJSonStat(GetCompactado(CaminhoIndicadores(kIndicadoresCidade, ListaMunicipios)));
    SalvarCache();
}

void TZORiIBGE::ObterEstatisticasCidade(int ACodMunicipio) { ObterEstatisticasCidades(std::to_string(ACodMunicipio)); }

void TZORiIBGE::ObterEstatisticasCidadesUF(int ACodUF) {
    ObterCidades(ACodUF);
    // The codes are copied out first because every request below searches, and may sort, the table
    // they come from.
    std::vector<int> codigos;
    FListaCidades.SortByCodMunicipio();
    for (const auto& cidade : FListaCidades)
        if (cidade->CodUF == ACodUF) codigos.push_back(cidade->CodMunicipio);

    {
        // The cache is written once, at the end, not after every request.
        struct TCacheSuspenso {
            // The members are initialised in this order: the file name is copied and the handler
            // moved out of the lookup. The destructor gives both back, also when a request throws
            // halfway.
            TZORiIBGE& ibge;
            std::string arquivo = ibge.FCacheArquivo;
            TEventoCache gravar = std::move(ibge.OnGravarCache);
            ~TCacheSuspenso() {
                ibge.FCacheArquivo = arquivo;
                ibge.OnGravarCache = std::move(gravar);
            }
        } suspenso{*this};
        // With neither a file name nor a handler, SalvarCache returns at its first test. The
        // handler is set to null explicitly because a moved-from std::function is left in an
        // unspecified state.
        FCacheArquivo.clear();
        OnGravarCache = nullptr;

        std::string lista;
        int naLista = 0;
        // Sixty codes go out as 25, 25 and 10; the last ten are sent by the call after the loop.
        for (int codigo : codigos) {
            lista += std::to_string(codigo) + "|";
            if (++naLista == kCodigosPorPedido) {
                ObterEstatisticasCidades(lista);
                lista.clear();
                naLista = 0;
            }
        }
        if (!lista.empty()) ObterEstatisticasCidades(lista);
    }
    // Has to stand after the inner block, whose end restores the file name and the handler; inside
    // it this call would write nothing.
    SalvarCache();
}

void TZORiIBGE::ObterEstatisticasCidadesUF(std::string_view AUF) {
    const int codUF = UFToCodUF(AUF);
    if (codUF > 0) ObterEstatisticasCidadesUF(codUF);
}

// ---- Cache --------------------------------------------------------------------------------

void TZORiIBGE::SalvarCidades(std::vector<std::string>& AStringList) {
    // Code order puts each state's municipalities in one run, so its line is written once. A state
    // without municipalities gets no line, which is why ReconstruirTabelas can mark each state it
    // reads as loaded.
    FListaCidades.SortByCodMunicipio();
    AStringList.clear();
    // No state has this code, so the first municipality also brings its state line. Municipalities
    // whose state is not in FListaUFs are written without one.
    int ufAtual = -1;
    for (const auto& cidade : FListaCidades) {
        if (cidade->CodUF != ufAtual) {
            ufAtual = cidade->CodUF;
            const int indice = FListaUFs.Find(ufAtual);
            if (indice >= 0) AStringList.push_back(FListaUFs[static_cast<std::size_t>(indice)].AsString());
        }
        AStringList.push_back(cidade->AsString());
    }
}

void TZORiIBGE::SalvarCidades(std::ostream& AStream) {
    std::vector<std::string> linhas;
    SalvarCidades(linhas);
    EscreverLinhas(AStream, linhas);
}

void TZORiIBGE::SalvarCidades(const std::filesystem::path& AFile, bool Overwrite) {
    const std::string nome = Trim(AFile.string());
    if (nome.empty()) throw EZORiIBGEException("Nome do Arquivo não informado");
    if (!Overwrite && std::filesystem::exists(nome)) throw EZORiIBGEException("Arquivo " + nome + " já existente");
    std::vector<std::string> linhas;
    SalvarCidades(linhas);
    GravarArquivo(nome, linhas);
}

std::vector<std::string> TZORiIBGE::LerLinhasDoCache() {
    std::vector<std::string> linhas;
    bool tratado = false;
    // A handler may fill the lines without setting tratado. They then count only when there is no
    // file: an existing file's lines, or no lines if it is too old, are returned instead.
    if (OnLerCache) OnLerCache(linhas, tratado);
    const std::string arquivo = CacheArquivo();
    if (tratado || arquivo.empty() || !std::filesystem::exists(arquivo)) return linhas;
    if (CacheDiasValidade > 0 && DiasDesde(arquivo) > CacheDiasValidade) {
        std::filesystem::remove(arquivo);
        return {};
    }
    return LinhasDeTexto(TextoDoCache(ReadFileBytes(arquivo)));
}

void TZORiIBGE::ReconstruirTabelas(const std::vector<std::string>& Linhas) {
    FListaUFs.Clear();
    FListaCidades.Clear();
    for (const auto& linha : Linhas) {
        try {
            if (EhLinhaDeUF(linha)) {
                // Filled apart and moved into the table only when complete, so a line that raises
                // adds no half-filled record.
                TZORiIBGEUF uf;
                uf.SetAsString(linha);
                uf.CidadesCarregadas = true;
                FListaUFs.New() = std::move(uf);
            } else {
                TZORiIBGECidade cidade;
                cidade.SetAsString(linha);
                // The key is made with the rule now in force, so a cache saved under the other
                // setting of IgnorarCaixaEAcentos is still searchable.
                cidade.MunicipioIdx = ChaveDeBusca(cidade.Municipio);
                FListaCidades.New() = std::move(cidade);
            }
        } catch (const EZORiException&) {
            // A damaged line costs only itself: its record is fetched again when needed.
        }
    }
}

void TZORiIBGE::CarregarCache() {
    // Set before reading, so ObterUFs does not try again when the reading fails.
    FCacheLido = true;
    if (CacheArquivo().empty() && !OnLerCache) return;
    const std::vector<std::string> linhas = LerLinhasDoCache();
    if (!linhas.empty()) ReconstruirTabelas(linhas);
}

void TZORiIBGE::SalvarCache() {
    const std::string arquivo = CacheArquivo();
    if (arquivo.empty() && !OnGravarCache) return;
    // An empty table raises here, before the handler or the file is reached, so an existing cache
    // is not replaced by one without states or municipalities.
    if (FListaUFs.Empty()) throw EZORiIBGEException("Tabelas de UF não está na memória");
    if (FListaCidades.Empty()) throw EZORiIBGEException("Tabelas de Cidades não está na memória");
    std::vector<std::string> linhas;
    SalvarCidades(linhas);
    bool tratado = false;
    // The handler receives the lines by reference: unless it sets tratado, its changes to them go
    // into the file.
    if (OnGravarCache) OnGravarCache(linhas, tratado);
    if (!tratado && !arquivo.empty()) GravarArquivo(arquivo, linhas);
}

}  // namespace zori
