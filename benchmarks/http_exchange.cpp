// One status exchange with the local double of the authority over HTTPS, through the
// application's default sender, three ways: as every exchange went before (a new
// connection, and the trusted roots read again for it), with the process's one store of
// trusted roots (a new connection each time), and over a kept connection. Each row carries,
// as multiples of one bare RSA-2048 signature timed after each exchange (medians of the
// run's samples): the exchange ("x_rsa2048"), the double's own time on it as its journal
// reports it ("servidor_x_rsa2048") and the client's part, the exchange less the double's
// time ("cliente_x_rsa2048"); and the client's part in milliseconds ("cliente_ms").
#include "benchmarks/RsaPuro.h"
#include "platform/http/KeptConnections.h"
#include "platform/http/ServerTrust.h"
#include "security/DFeSSL.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quiravel::bench::TRazaoRsa2048;
using zori::test::TServico;

enum TModo : int { kComoAntes, kRaizesCompartilhadas, kConexaoMantida };

constexpr const char* kNsStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
constexpr int kTrocas = 60;

double Mediana(std::vector<double> amostras) {
    if (amostras.empty()) return 0;
    const auto meio = amostras.begin() + static_cast<std::ptrdiff_t>(amostras.size() / 2);
    std::nth_element(amostras.begin(), meio, amostras.end());
    if (amostras.size() % 2 == 1) return *meio;
    return (*meio + *std::max_element(amostras.begin(), meio)) / 2;
}

// The double, the trust file that names its authority, and the sender with the company's
// certificate, made once for the program.
struct TAmbiente {
    zori::test::TAutoridadeLocal autoridade;
    quiravel::test::TempFolder pasta;
    zori::TDFeSSL ssl;

    TAmbiente() {
        autoridade.InstalarConfianca(pasta.Path());
        Confiar("");
        ssl.SetSSLCryptLib(zori::TSSLCryptLib::cryOpenSSL);
        ssl.SetDadosPFX(autoridade.Certificado().pfx);
        ssl.SetSenha(autoridade.Certificado().senha);
        ssl.SetSSLHttpLib(zori::TSSLHttpLib::httpWinHttp);
        ssl.SetUseCertificateHTTP(true);
    }
    // A different text of roots in memory makes the next connection build its store again,
    // as every connection did before the store was shared.
    void Confiar(const std::string& pemExtra) {
        zori::http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = pasta.Path() / "ICPBrasil.pem";
        confianca.CAsPem = pemExtra;
        zori::http::DefinirConfiancaServidor(confianca);
    }
    void Status() {
        const std::string resposta = ssl.Enviar(
            "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
                std::string(kNsStatus) +
                "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>",
            autoridade.Url(TServico::Status), std::string(kNsStatus) + "/nfeStatusServicoNF");
        if (resposta.find("<cStat>107</cStat>") == std::string::npos) throw std::runtime_error(resposta);
    }
};

TAmbiente& Ambiente() {
    static TAmbiente ambiente;
    return ambiente;
}

void BM_TrocaHttps(benchmark::State& state) {
    const auto modo = static_cast<TModo>(state.range(0));
    TAmbiente& a = Ambiente();
    quiravel::bench::AssinarRsaPuro();
    a.Status();  // warm: the certificate opened, the double's first answer made
    a.autoridade.Zerar();
    TRazaoRsa2048 razao;
    std::vector<double> trocas;
    int rodada = 0;
    for (auto _ : state) {
        if (modo != kConexaoMantida) zori::http::FecharConexoesMantidas();
        if (modo == kComoAntes) a.Confiar((++rodada % 2) ? a.autoridade.CaPem() : std::string());
        const double segundos = razao.Medir([&] { a.Status(); });
        trocas.push_back(segundos);
        state.SetIterationTime(segundos);
    }
    const std::vector<zori::test::TPedidoRecebido> pedidos = a.autoridade.Pedidos();
    if (pedidos.size() != trocas.size()) {
        state.SkipWithError("the double's journal does not match the exchanges");
        return;
    }
    std::vector<double> servidor, cliente;
    for (std::size_t i = 0; i < trocas.size(); ++i) {
        servidor.push_back(static_cast<double>(pedidos[i].microssegundosServidor) / 1e6);
        cliente.push_back(trocas[i] - servidor.back());
    }
    // The signature's median, from the ratio the helper reports.
    const double piso = Mediana(trocas) / razao.Razao();
    state.counters["x_rsa2048"] = razao.Razao();
    state.counters["servidor_x_rsa2048"] = Mediana(servidor) / piso;
    state.counters["cliente_x_rsa2048"] = Mediana(cliente) / piso;
    state.counters["cliente_ms"] = Mediana(cliente) * 1e3;
    a.Confiar("");
}
BENCHMARK(BM_TrocaHttps)
    ->ArgName("modo")
    ->Arg(kComoAntes)
    ->Arg(kRaizesCompartilhadas)
    ->Arg(kConexaoMantida)
    ->Iterations(kTrocas)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
