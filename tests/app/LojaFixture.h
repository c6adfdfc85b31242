#pragma once
// A store wired to the local double of the tax authority, as a till's monitor sees it: the
// store's row holds the company's test certificate (the one the double accepts), the till's
// row the OpenSSL back ends and a security code, the program folder the official schemas,
// the trusted test authority and the services table pointing at the double; "Veldrix.ini"
// asks for the test environment. Coupons are inserted with the XML a till would store.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/CupomFixture.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/NfceFixture.h"

namespace quiravel::test {

// "YYYY-MM-DDThh:mm:ss-03:00" of a local time, as a till and the double's clock write it.
std::string DataHoraComFuso(zori::TDateTime momento);
// A key of 44 digits with the digits from Posicao (1-based) on replaced by Trecho, and its
// check digit made again.
std::string ComTrecho(const std::string& Chave, std::size_t Posicao, const std::string& Trecho);

class LojaFixture : public CupomFixture {
protected:
    // The store's state decides the SP/CE rules; the double plays that state, with more
    // options of its command line when given.
    explicit LojaFixture(const std::string& estado = "SP", const std::vector<std::string>& argumentosDaAutoridade = {});

    // A coupon as the till stores it: the test document of the options as XMLNFE, "NFe" +
    // its key as CHAVENFE, its number and series, and the till's cancellation reason.
    void InserirCupomComXml(int sequencial, const std::string& status, const zori::test::TOpcoesNfce& opcoes);
    void InserirCupomComXml(int sequencial, int numero, const std::string& status) {
        InserirCupomComXml(sequencial, status, OpcoesDoCupom(numero));
    }
    // The test document of a coupon of this store issued a minute ago, offline, series 1; the
    // price of its items follows its number, so that sales of different numbers differ.
    zori::test::TOpcoesNfce OpcoesDoCupom(int numero) const;
    // The same document of a real sale, as a till set for production keeps it (tpAmb 1, where
    // OpcoesDoCupom's is a test sale's, tpAmb 2), in the series given.
    zori::test::TOpcoesNfce VendaReal(int numero, int serie = 1) const;
    // The time-out of every exchange with the double, in milliseconds: room for a healthy
    // exchange on a small, busy machine. A test waits this long only for an answer that
    // never comes.
    int TimeOutMs = 20000;

    // The store's certificate in the certificate store beside the program (as "empresa"), and
    // the till's row naming it by serial number with the default back ends, the store's own
    // certificate columns emptied.
    void CertificadoNoRepositorio();

    // Runs one cycle with the certificate, the coupons and the double of this store.
    void Ciclo();
    // The double's clock and the monitor's, moved on together from now.
    void AdiantarRelogios(std::chrono::seconds quanto);
    // A coupon of status "G" authorised by a cycle of its own, then moved to `status`.
    void CupomAutorizado(int sequencial, int numero, const std::string& status);

    // STATUSNFE/CANCELADO/CSTAT of a coupon ("-" for NULL), read afresh.
    std::string Situacao(int sequencial);
    // The key of a coupon, its CHAVENFE without the "NFe".
    std::string Chave(int sequencial);
    // The till's contingency flag.
    std::string Contingencia();
    // The requests the double received for one service ("autorizacao", "consulta",
    // "evento", "inutilizacao"), in order, and the body of the last one.
    int Pedidos(const std::string& servico);
    std::string UltimoCorpo(const std::string& servico);
    // Every key the double was asked about (the <chNFe> of a consultation), with the times it was.
    std::map<std::string, int> ConsultasPorChave();
    // The double's documents ("nfe <key> <protocol> <cStat> autorizada|cancelada").
    std::vector<std::string> NotasNaAutoridade();
    // The rows of a table.
    int Registros(const std::string& tabela);
    // The folder of the kept copies of sends.
    std::filesystem::path Enviados() const;
    // The processed voidings saved under the voiding folder, whatever their month.
    std::vector<std::filesystem::path> InutilizacoesGuardadas() const;

    // The sales as the till stored them (InserirCupomComXml), for the checker of the promise.
    TVendasDaLoja vendas;

    std::string estado;
    std::unique_ptr<zori::test::TAutoridadeLocal> autoridade;
};

}  // namespace quiravel::test
