// How the readers' work grows with their input, over texts that double in size: the kind of
// garbled or hostile text an authority's reply or a stored file may bring. Each row carries
// "x_rsa2048" (the time of one read divided by one bare RSA-2048 signature of the same run,
// on the CPU where that ratio is lowest: the thread takes the CPUs in turn, RsaPuro.h says
// why) and "x_rsa2048_por_MiB" (the same per MiB of input): linear work keeps the second
// figure flat from row to row, and the fitted complexity at the end of each family reads
// O(N); "paginas_novas_por_MiB" tells a step of the memory's mapping from one of the code.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks/RsaPuro.h"
#include "collection/Leitor.h"
#include "collection/NFeR.h"
#include "collection/ProcNFeW.h"
#include "platform/Base64.h"
#include "platform/IniFile.h"
#include "tests/support/Compactar.h"
#include "webservices/eventos/RetEventoNFe.h"
#include "webservices/mensagens/ConsReciDFe.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/mensagens/RetConsSitNFe.h"
#include "webservices/mensagens/RetDistDFeInt.h"

namespace {

using quiravel::bench::kTempoDoRodizio;
using quiravel::bench::TRazaoRsa2048;

constexpr int kMenor = 1 << 15;
constexpr int kMaior = 1 << 22;
// The largest reply the senders take: a saved reply may be that long.
constexpr int kMaiorResposta = 1 << 26;

// Memory pages the thread has touched for the first time so far (minor page faults).
double PaginasNovas() {
    rusage uso{};
    getrusage(RUSAGE_THREAD, &uso);
    return static_cast<double>(uso.ru_minflt);
}

// Runs `ler` over a text of `bytes` bytes per iteration, each run timed beside one bare
// signature, and reports the counters above, and "paginas_novas_por_MiB": the memory pages
// one read touches for the first time, per MiB of input. A read that asks the C library for
// blocks of several MiB gets them mapped afresh each time and pays a page fault per 4 KiB
// page touched (the library gives such blocks back to the system when they are freed); a
// step in the time per MiB that comes with a step in this figure is that, not the reader's
// own work.
template <class Ler>
void Medir(benchmark::State& state, std::size_t bytes, Ler&& ler) {
    TRazaoRsa2048 razao(1, quiravel::bench::TColocacao::RodizioDeNucleos);
    double paginas = 0;
    double leituras = 0;
    const auto lerContando = [&] {
        const double antes = PaginasNovas();
        ler();
        paginas += PaginasNovas() - antes;
        ++leituras;
    };
    for (auto _ : state) state.SetIterationTime(razao.Medir(lerContando));
    const double mebibytes = static_cast<double>(bytes) / (1 << 20);
    state.counters["x_rsa2048"] = razao.Razao();
    state.counters["x_rsa2048_por_MiB"] = razao.Razao() / mebibytes;
    state.counters["paginas_novas_por_MiB"] = leituras > 0 ? paginas / leituras / mebibytes : 0;
    state.SetComplexityN(static_cast<benchmark::IterationCount>(bytes));
}

// A well-formed document whose comment holds nothing but "<": every "<" opens a run that
// ends only at the comment's end.
void BM_LeitorComentarioDeMenores(benchmark::State& state) {
    const auto tamanho = static_cast<std::size_t>(state.range(0));
    const std::string texto = "<a><!-- " + std::string(tamanho, '<') + " --><b>1</b><c x=\"2\"/></a>";
    Medir(state, texto.size(), [&] {
        zori::TLeitor leitor;
        leitor.Arquivo = texto;
        leitor.Grupo = texto;
        benchmark::DoNotOptimize(leitor.rCampo(zori::TpcnTipoCampo::tcInt, "b").Inteiro());
        benchmark::DoNotOptimize(leitor.rAtributo("x", "c"));
        benchmark::DoNotOptimize(leitor.rExtrai(1, "b"));
    });
}
// clang-format off
BENCHMARK(BM_LeitorComentarioDeMenores)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// Comment and CDATA openers that are never closed, before the field.
void BM_LeitorAberturasSemFecho(benchmark::State& state) {
    std::string texto = "<a>";
    while (texto.size() < static_cast<std::size_t>(state.range(0))) texto += "<!--<![CDATA[";
    texto += "<b>1</b></a>";
    Medir(state, texto.size(), [&] {
        zori::TLeitor leitor;
        leitor.Arquivo = texto;
        leitor.Grupo = texto;
        benchmark::DoNotOptimize(leitor.rCampo(zori::TpcnTipoCampo::tcInt, "b").Inteiro());
        benchmark::DoNotOptimize(leitor.rExtrai(1, "b"));
    });
}
// clang-format off
BENCHMARK(BM_LeitorAberturasSemFecho)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// A text field made of "&" with no ";" anywhere.
void BM_LeitorTextoDeEComerciais(benchmark::State& state) {
    const auto tamanho = static_cast<std::size_t>(state.range(0));
    const std::string texto = "<x>" + std::string(tamanho, '&') + "</x>";
    Medir(state, texto.size(), [&] {
        zori::TLeitor leitor;
        leitor.Grupo = texto;
        benchmark::DoNotOptimize(leitor.rCampo(zori::TpcnTipoCampo::tcStr, "x").Texto());
    });
}
// clang-format off
BENCHMARK(BM_LeitorTextoDeEComerciais)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// The NF-e reader over a document with ever more repeated groups (authorised downloaders,
// each product's NVE codes, the duplicates of its bill).
void BM_NFeRGruposRepetidos(benchmark::State& state) {
    std::string texto = "<NFe><infNFe versao=\"4.00\" Id=\"NFe35240512345678000195650010000012341000012345\"><ide/>";
    const auto tamanho = static_cast<std::size_t>(state.range(0));
    for (int n = 0; texto.size() < tamanho / 3; ++n) texto += "<autXML><CNPJ>" + std::to_string(n) + "</CNPJ></autXML>";
    texto += "<det nItem=\"1\"><prod>";
    while (texto.size() < 2 * tamanho / 3) texto += "<NVE>AA0001</NVE>";
    texto += "</prod></det><total/><cobr>";
    while (texto.size() < tamanho) texto += "<dup><nDup>1</nDup><vDup>1.00</vDup></dup>";
    texto += "</cobr></infNFe></NFe>";
    Medir(state, texto.size(), [&] {
        zori::TNFe nfe;
        zori::TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = texto;
        benchmark::DoNotOptimize(leitor.LerXml());
    });
}
// clang-format off
BENCHMARK(BM_NFeRGruposRepetidos)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// The processed-document writer over a saved receipt-query reply made of protNFe elements
// that are never closed, up to the largest reply: the cost per MiB at 64 MiB stays within
// twice the cost per MiB at 1 MiB.
void BM_ProcessadoReciboDeProtocolosAbertos(benchmark::State& state) {
    const auto pasta =
        std::filesystem::temp_directory_path() / ("quiravel-crescimento-" + std::to_string(state.range(0)));
    std::filesystem::create_directories(pasta);
    const std::string nfe = (pasta / "nfe.xml").string();
    const std::string recibo = (pasta / "rec.xml").string();
    std::ofstream(nfe, std::ios::binary) << "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                                            "Id=\"NFe35240512345678000195650010000012341000012345\"/></NFe>";
    std::string resposta = "<retConsReciNFe>";
    while (resposta.size() < static_cast<std::size_t>(state.range(0))) resposta += "<protNFe>";
    resposta += "</retConsReciNFe>";
    std::ofstream(recibo, std::ios::binary) << resposta;
    Medir(state, resposta.size(), [&] {
        zori::TProcNFe proc;
        proc.Versao = "4.00";
        proc.PathNFe = nfe;
        proc.PathRetConsReciNFe = recibo;
        benchmark::DoNotOptimize(zori::GerarXMLProcNFe(proc));
    });
    std::filesystem::remove_all(pasta);
}
// clang-format off
BENCHMARK(BM_ProcessadoReciboDeProtocolosAbertos)->RangeMultiplier(2)->Range(kMenor, kMaiorResposta)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// An INI text whose one section holds ever more keys.
void BM_IniSecaoDeMuitasChaves(benchmark::State& state) {
    std::string texto = "[Secao]\r\n";
    for (int n = 0; texto.size() < static_cast<std::size_t>(state.range(0)); ++n)
        texto += "Chave" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
    Medir(state, texto.size(), [&] {
        const zori::TMemIniFile ini(texto);
        benchmark::DoNotOptimize(ini.ReadString("secao", "chave0", ""));
    });
}
// clang-format off
BENCHMARK(BM_IniSecaoDeMuitasChaves)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// ---- The authority's replies ------------------------------------------------------------

// A SOAP reply whose envelope holds, before the result, a run of "<" and then the result's
// element opened again and again under other prefixes and never closed.
std::string EnvelopeHostil(std::size_t tamanho, const std::string& resultado) {
    std::string texto = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
    texto += std::string(tamanho / 2, '<');
    for (int n = 0; texto.size() < tamanho; ++n) texto += "<p" + std::to_string(n) + ":nfeResultMsg>";
    return texto + "<nfeResultMsg>" + resultado + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

void BM_SoapResultadoEmEnvelopeHostil(benchmark::State& state) {
    const std::string texto = EnvelopeHostil(static_cast<std::size_t>(state.range(0)), "<retConsStatServ/>");
    Medir(state, texto.size(), [&] { benchmark::DoNotOptimize(zori::SepararResultado(texto, {"nfeResultMsg"})); });
}
// clang-format off
BENCHMARK(BM_SoapResultadoEmEnvelopeHostil)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// The protocol query as its service reads it: the result taken out of a hostile envelope,
// then read by the tree reader.
void BM_ConsultaProtocoloEmEnvelopeHostil(benchmark::State& state) {
    const std::string retorno =
        "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<verAplic>1</verAplic><cStat>100</cStat><xMotivo>Autorizado</xMotivo><cUF>35</cUF>"
        "<chNFe>35240512345678000195650010000012341000012345</chNFe></retConsSitNFe>";
    const std::string texto = EnvelopeHostil(static_cast<std::size_t>(state.range(0)), retorno);
    Medir(state, texto.size(), [&] {
        zori::TRetConsSitNFe leitor("4.00");
        leitor.XmlRetorno = zori::ResultadoParaLeitura(zori::SepararResultado(texto, {"nfeResultMsg"}));
        benchmark::DoNotOptimize(leitor.LerXml());
    });
}
// clang-format off
BENCHMARK(BM_ConsultaProtocoloEmEnvelopeHostil)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// A receipt answer with ever more protocols.
void BM_ReciboDeMuitosProtocolos(benchmark::State& state) {
    std::string texto = "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat>";
    for (int n = 0; texto.size() < static_cast<std::size_t>(state.range(0)); ++n)
        texto += "<protNFe versao=\"4.00\"><infProt><chNFe>" + std::to_string(n) +
                 "</chNFe><nProt>1</nProt><cStat>100</cStat></infProt></protNFe>";
    texto += "</retConsReciNFe>";
    Medir(state, texto.size(), [&] {
        zori::TRetConsReciDFe leitor;
        leitor.Leitor.Arquivo = texto;
        benchmark::DoNotOptimize(leitor.LerXML());
    });
}
// clang-format off
BENCHMARK(BM_ReciboDeMuitosProtocolos)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// A distribution answer with ever more documents, each a small summary.
void BM_DistribuicaoDeMuitosDocumentos(benchmark::State& state) {
    const std::string resumo = zori::EncodeBase64(quiravel::test::Compactar(
        "<resNFe><chNFe>35240512345678000195650010000012341000012345</chNFe><xNome>A</xNome></resNFe>",
        quiravel::test::Moldura::GZip));
    std::string texto = "<retDistDFeInt versao=\"1.01\"><tpAmb>2</tpAmb><cStat>138</cStat><loteDistDFeInt>";
    for (int n = 0; texto.size() < static_cast<std::size_t>(state.range(0)); ++n)
        texto += "<docZip NSU=\"" + std::to_string(n) + "\" schema=\"resNFe_v1.01.xsd\">" + resumo + "</docZip>";
    texto += "</loteDistDFeInt></retDistDFeInt>";
    Medir(state, texto.size(), [&] {
        zori::TRetDistDFeInt leitor;
        leitor.Leitor.Arquivo = texto;
        benchmark::DoNotOptimize(leitor.LerXml());
    });
}
// clang-format off
BENCHMARK(BM_DistribuicaoDeMuitosDocumentos)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

// An event batch answer with ever more answers.
void BM_EventoDeMuitasRespostas(benchmark::State& state) {
    std::string texto =
        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
        "<tpAmb>2</tpAmb><cStat>128</cStat>";
    for (int n = 0; texto.size() < static_cast<std::size_t>(state.range(0)); ++n)
        texto += "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>" + std::to_string(n) +
                 "</nProt></infEvento></retEvento>";
    texto += "</retEnvEvento>";
    Medir(state, texto.size(), [&] {
        zori::TRetEventoNFe leitor;
        leitor.XmlRetorno = texto;
        benchmark::DoNotOptimize(leitor.LerXml());
    });
}
// clang-format off
BENCHMARK(BM_EventoDeMuitasRespostas)->RangeMultiplier(2)->Range(kMenor, kMaior)->UseManualTime()
    ->MinTime(kTempoDoRodizio)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// clang-format on

}  // namespace
