#pragma once
// TZORiIBGE: finds Brazilian municipalities by code, by state or by name, and lists the
// states, from the localities service of the statistics institute (IBGE), a JSON data
// service reached by HTTPS GET under the base address URLBase. What it fetched stays in
// two tables (ListaUFs, ListaCidades) and in a text cache file, so that a state's
// municipalities are requested once; area and population of states and municipalities
// come from the same institute's indicators service.
//
// Cache file: lines ended by CR LF, written in Windows-1252 (read back as UTF-8 when it
// starts with a Unicode signature or is valid UTF-8). Each state with municipalities in the
// table gets its line (TZORiIBGEUF::AsString) followed by those of its municipalities, in
// ascending code order. A line whose first "|" is its third character is a state line.
//
// Searches (Buscar...) fill Cidades with copies, fire OnBuscaEfetuada and return how many
// were found. Failures raise EZORiIBGEException with the texts quoted below; the HTTP
// client's failures arrive as http::EZORiHTTPException. A failed fetch leaves the tables as
// they were.
//
// Not thread-safe: one thread uses a lookup at a time.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "component/ibge/ZORiIBGEException.h"
#include "component/ibge/ZORiIBGEListas.h"
#include "platform/http/ZORiHTTP.h"

namespace zori {

class TZORiIBGE : public http::TZORiHTTP {
public:
    // Hands the cache lines to a handler; setting Tratado keeps the file out of it.
    using TEventoCache = std::function<void(std::vector<std::string>& ConteudoCache, bool& Tratado)>;

    // The most a reply may inflate to: the whole country's municipalities fit many times over.
    static constexpr std::size_t kLimiteResposta = std::size_t{64} << 20;

    TZORiIBGE();

    TZORiIBGEUFs& ListaUFs() { return FListaUFs; }
    TZORiIBGECidades& ListaCidades() { return FListaCidades; }
    // The result of the last search.
    TZORiIBGECidades& Cidades() { return FCidades; }

    // Scheme and host of the institute's data service.
    std::string URLBase = "https://servicodados.ibge.gov.br";
    // Age limit of the cache file in whole days; 0: no limit.
    int CacheDiasValidade = 0;
    std::function<void(TZORiIBGE& Sender)> OnBuscaEfetuada;
    // Supplies the cache lines instead of the file.
    TEventoCache OnLerCache;
    // Receives the cache lines before the file is written.
    TEventoCache OnGravarCache;

    // Default "ZORiIBGE.txt". A bare file name (no folder part) is read back placed in the
    // program's folder, and kept so.
    std::string CacheArquivo();
    void SetCacheArquivo(std::string_view Value) { FCacheArquivo = Value; }

    // Names compared without letter case and accents. Changing it rebuilds the search keys
    // of the municipalities in the table.
    bool IgnorarCaixaEAcentos() const { return FIgnorarCaixaEAcentos; }
    void SetIgnorarCaixaEAcentos(bool Value);
    // The search key of a name: the name itself, or, with IgnorarCaixaEAcentos, without
    // accents and in lower case.
    std::string ChaveDeBusca(std::string_view Nome) const;

    // ---- Searches -------------------------------------------------------------------------
    // By seven-digit code. 0 raises "Código do Município deve ser informado"; the state is
    // the first two digits (a state that does not exist raises as ObterCidades).
    int BuscarPorCodigo(int ACodMun);
    // Every municipality of a state, by state code or by abbreviation (trimmed; an unknown
    // abbreviation raises "Código da UF: -1 inválido").
    int BuscarPorcUF(int AcUF);
    int BuscarPorUF(std::string_view AUF);
    // By name, within the state AUF when it is not blank (an abbreviation of no state
    // raises "UF " + AUF + " não encontrada"), else in every state. Exata: the first
    // municipality whose key equals the name's; otherwise every one whose key starts with
    // it. A blank name raises "Nome do Município deve ser informado".
    int BuscarPorNome(std::string_view ACidade, std::string_view AUF = {}, bool Exata = false);

    // ---- Tables ---------------------------------------------------------------------------
    // Reads the cache once, then fetches the states when fewer than 27 are in the table;
    // states whose municipalities were loaded stay marked so.
    void ObterUFs();
    // Every municipality, unless every state's are loaded already; writes the cache.
    void ObterCidades();
    // One state's municipalities, unless loaded already; writes the cache. An unknown code
    // raises "Código da UF: <code> inválido", an unknown abbreviation "UF: <AUF> inválida".
    void ObterCidades(int ACodUF);
    void ObterCidades(std::string_view AUF);
    // State code of an abbreviation (the states loaded when the table is empty); -1 when
    // no state has it.
    int UFToCodUF(std::string_view AUF);

    // ---- Statistics (area and population) -------------------------------------------------
    // Of every state in the table; neither loads the states nor writes the cache.
    void ObterEstatisticasUF();
    // Of municipalities already in the table (codes separated by "|"); writes the cache.
    void ObterEstatisticasCidade(int ACodMunicipio);
    void ObterEstatisticasCidades(std::string_view ListaMunicipios);
    // Of every municipality of a state (loaded first), 25 codes per request; the cache is
    // written once at the end. An abbreviation of no state does nothing.
    void ObterEstatisticasCidadesUF(int ACodUF);
    void ObterEstatisticasCidadesUF(std::string_view AUF);

    // ---- Cache ----------------------------------------------------------------------------
    // The cache lines, sorting the municipality table by code.
    void SalvarCidades(std::vector<std::string>& AStringList);
    void SalvarCidades(std::ostream& AStream);
    // Raises "Nome do Arquivo não informado" for a blank name and "Arquivo <name> já
    // existente" when the file exists and Overwrite is false.
    void SalvarCidades(const std::filesystem::path& AFile, bool Overwrite = true);
    // Marks the cache read and rebuilds both tables from its lines, when it gives any. A
    // file older than CacheDiasValidade days is deleted and the tables stay as they are.
    // Lines that do not parse are skipped.
    void CarregarCache();
    // With a cache file or an OnGravarCache handler: raises "Tabelas de UF não está na
    // memória" or "Tabelas de Cidades não está na memória" for an empty table, else hands
    // the lines to the handler and writes them to the file.
    void SalvarCache();

private:
    // The reply's text: decompressed when its bytes or its Content-Encoding say so, as
    // UTF-8 when the reply says so, else from Windows-1252. Bytes that only looked
    // compressed are taken as they came; a reply that would inflate past kLimiteResposta
    // raises EDescompactacaoExcedeLimite.
    std::string UnZipHttpDoc() const;
    std::string GetPlano(const std::string& Caminho);
    std::string GetCompactado(const std::string& Caminho);
    int TerminarBusca();
    TZORiIBGEUF& UFCarregavel(int ACodUF);
    std::vector<std::string> LerLinhasDoCache();
    void ReconstruirTabelas(const std::vector<std::string>& Linhas);

    TZORiIBGEUFs FListaUFs{this};
    TZORiIBGECidades FListaCidades{this};
    TZORiIBGECidades FCidades{this};
    std::string FCacheArquivo = "ZORiIBGE.txt";
    bool FIgnorarCaixaEAcentos = false;
    bool FCacheLido = false;
};

}  // namespace zori
