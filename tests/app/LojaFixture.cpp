/*
 * Builds a store whose data module, window and database talk to a local double of the tax
 * authority, and gives tests the steps and readings to drive it. The constructor starts the double
 * first, because the trust files, the services table and the certificate in the store's row come
 * from it. A test then inserts coupons, whose documents are also kept in `vendas`, and runs cycles
 * through the timer's handler. Results are read from two sides: the database, and the double's
 * list of requests and documents.
 */
#include "tests/app/LojaFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/ConfiguraNFCE.h"
#include "app/UDM.h"
#include "model/ChaveAcesso.h"
#include "platform/DateTime.h"
#include "platform/HexText.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "tests/support/TestPki.h"

namespace quiravel::test {
namespace {

// The environment variable wins over the path built into the test program, even when it is set to
// an empty text.
std::string PastaSchemas() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

}  // namespace

// The sign is printed apart and the hours and minutes come from absolute values, so that a
// negative offset carries one sign: -210 minutes gives "-03:30", not "-03:-30".
std::string DataHoraComFuso(zori::TDateTime momento) {
    const int offset = momento.UtcOffsetMinutes();
    char fuso[16];
    std::snprintf(fuso, sizeof fuso, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                  std::abs(offset) % 60);
    return momento.Format("YYYY-MM-DDTHH:nn:ss") + fuso;
}

// The old check digit is dropped first, leaving 43 digits, and worked out again from the changed
// body. Posicao 3 with "2611" overwrites indexes 2 to 5. Trecho must end by digit 43, or the key
// grows longer than 44.
std::string ComTrecho(const std::string& Chave, std::size_t Posicao, const std::string& Trecho) {
    std::string corpo = Chave.substr(0, zori::TChaveAcesso::kDigitos - 1);
    corpo.replace(Posicao - 1, Trecho.size(), Trecho);
    return corpo + std::to_string(zori::TChaveAcesso::DigitoVerificador(corpo));
}

LojaFixture::LojaFixture(const std::string& estadoDaLoja, const std::vector<std::string>& argumentosDaAutoridade)
    : estado(estadoDaLoja) {
    zori::test::TOpcoesAutoridade opcoes;
    opcoes.uf = estado;
    // The authority knows the store's CSC (the one written below) and holds the store in its
    // registry, so that it checks the coupons' QR code and emitter as a real one does.
    opcoes.argumentos = {"--csc", "1:0123456789ABCDEF0123456789ABCDEF", "--cadastro", "11222333000181"};
    // The caller's arguments go after the store's own, which stay in place.
    opcoes.argumentos.insert(opcoes.argumentos.end(), argumentosDaAutoridade.begin(), argumentosDaAutoridade.end());
    autoridade = std::make_unique<zori::test::TAutoridadeLocal>(opcoes);
    const std::filesystem::path pasta = program.Path();
    autoridade->InstalarConfianca(pasta);
    autoridade->EscreverTabelaServicos(pasta / "ZORiNFeServicos.ini");
    // PASTASCHEMAS in the store's row below names this link, so the schemas are reached inside the
    // program folder without being copied.
    std::filesystem::create_directory_symlink(PastaSchemas(), pasta / "Schemas");
    // Appending keeps the server and path the file already holds; opening it without `app` would
    // empty it.
    std::ofstream(pasta / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";

    const zori::test::TCertificadoTeste& certificado = autoridade->Certificado();
    // The CGC and the security code must stay equal to the ones given to the double above, though
    // written differently: punctuation in the CGC, leading zeros in the token's id. The
    // certificate is binary, so it enters the SQL text as a hexadecimal literal.
    db.Execute("UPDATE PADRAO SET ESTADO = '" + estado + "', CGC = '11.222.333/0001-81', CERTIFICADOA1 = x'" +
               zori::BytesToHex(certificado.pfx) + "', SENHACERTIFICADO = '" + certificado.senha +
               "', PASTASCHEMAS = 'Schemas', INFORMARRESPTECNICA = 'N';\n"
               "UPDATE MSAUT SET NFCEIDTOKEN = '000001', NFCETOKEN = '0123456789ABCDEF0123456789ABCDEF', "
               "CRYPTLIB_NFCE = 'cryOpenSSL', HTTPLIB_NFCE = 'httpOpenSSL', XMLSIGNLIB_NFCE = 'xsLibXml2', "
               "SSLTYPE_NFCE = 'LT_TLSv1_2', EMITIRCONTIGENCIA = 'N';\n");
    form->ConfiguraNFCE = [this] {
        ConfiguraNFCE(*dm, *form, dm->NFCE);
        // Set after ConfiguraNFCE so that the test's time-out has the last word. TimeOutMs is read
        // at every call, so a test may change it between cycles.
        dm->NFCE.Configuracoes().WebServices().SetTimeOut(TimeOutMs);
    };
}

// Number 7 gives the code 10000007, which keeps eight digits, and items of 1007 cents each.
zori::test::TOpcoesNfce LojaFixture::OpcoesDoCupom(int numero) const {
    zori::test::TOpcoesNfce o;
    o.Itens = 3;
    o.Numero = numero;
    o.Serie = 1;
    o.CodigoNumerico = 10000000 + numero;
    o.TipoEmissao = 9;
    o.Emissao = DataHoraComFuso(zori::TDateTime::Now().AddSeconds(-60));
    o.CentavosPorItem = 1000 + numero;
    o.UF = estado;
    return o;
}

zori::test::TOpcoesNfce LojaFixture::VendaReal(int numero, int serie) const {
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(numero);
    opcoes.Ambiente = 1;
    opcoes.Serie = serie;
    return opcoes;
}

// The row must exist before DefinirTextos updates it. Document and key are made from the same
// options, so they agree; changing one alone would store a coupon whose CHAVENFE is not its
// document's.
void LojaFixture::InserirCupomComXml(int sequencial, const std::string& status, const zori::test::TOpcoesNfce& opcoes) {
    InserirCupom(sequencial, std::to_string(opcoes.Serie), opcoes.Numero, status);
    vendas[sequencial] = zori::test::NfceDeTeste(opcoes);
    DefinirTextos(sequencial, {{"XMLNFE", vendas[sequencial]},
                               {"CHAVENFE", "NFe" + zori::test::ChaveNfceDeTeste(opcoes)},
                               {"XML_CANCELAMENTO", "Cliente desistiu da compra no caixa"}});
}

// Undoes the certificate and back-end columns the constructor filled, so call it before the cycle
// that should use the repository. The serial number comes from OpcoesEmpresa and has to be that of
// the certificate installed here.
void LojaFixture::CertificadoNoRepositorio() {
    const zori::test::TCertificadoTeste& certificado = autoridade->Certificado();
    zori::wincrypt::TEntradaRepositorio entrada;
    entrada.Senha = certificado.senha;
    zori::wincrypt::DefinirPastaDoRepositorio(program.Path() / "certstore");
    zori::wincrypt::InstalarCertificado(zori::wincrypt::CERT_SYSTEM_STORE_CURRENT_USER, "My", "empresa",
                                        certificado.pfx, entrada);
    // The cycle itself points the store at the program's folder.
    zori::wincrypt::DefinirPastaDoRepositorio({});
    db.Execute(
        "UPDATE PADRAO SET CERTIFICADOA1 = NULL, SENHACERTIFICADO = NULL;\n"
        "UPDATE MSAUT SET CRYPTLIB_NFCE = NULL, HTTPLIB_NFCE = NULL, XMLSIGNLIB_NFCE = NULL, "
        "NFCECERTIFICADO = '" +
        zori::test::OpcoesEmpresa().serialHex + "', NFCESENHACERTIFICADO = '" + certificado.senha + "';\n");
}

void LojaFixture::Ciclo() { dm->Timer1Timer(); }

void LojaFixture::AdiantarRelogios(std::chrono::seconds quanto) {
    autoridade->AvancarRelogio(quanto);
    const auto segundos = quanto.count();
    // The offset is added to the real time at each reading, so the monitor's clock keeps running.
    // A second call replaces this offset instead of adding to it.
    form->Agora = [segundos] { return zori::TDateTime::Now().AddSeconds(segundos); };
}

// "E/-/-" means status E with CANCELADO and CSTAT both NULL. When that check fails, ASSERT leaves
// this method alone: the status stays unmoved and the calling test goes on.
void LojaFixture::CupomAutorizado(int sequencial, int numero, const std::string& status) {
    InserirCupomComXml(sequencial, numero, "G");
    Ciclo();
    ASSERT_EQ(Situacao(sequencial), "E/-/-") << LogDoMes();
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '" + status +
               "' WHERE SEQUENCIAL = " + std::to_string(sequencial) + ";\n");
}

int LojaFixture::Registros(const std::string& tabela) { return std::stoi(Coluna("SELECT COUNT(*) FROM " + tabela)); }

// In SQL, joining a NULL to a text gives NULL, so without COALESCE one empty column would hide the
// other two. A coupon that does not exist reads as "<no row>".
std::string LojaFixture::Situacao(int sequencial) {
    return Coluna(
        "SELECT COALESCE(STATUSNFE, '-') || '/' || COALESCE(CANCELADO, '-') || '/' || "
        "COALESCE(CAST(CSTAT AS VARCHAR(10)), '-') FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
        std::to_string(sequencial));
}

// Meant for a coupon that has its key: a NULL column arrives as "<null>" and would be cut to
// "ll>".
std::string LojaFixture::Chave(int sequencial) { return ColunaDoCupom(sequencial, "CHAVENFE").substr(3); }

std::string LojaFixture::Contingencia() { return Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"); }

int LojaFixture::Pedidos(const std::string& servico) {
    int n = 0;
    for (const auto& pedido : autoridade->Pedidos())
        if (pedido.servico == servico) ++n;
    return n;
}

// Zero stands for no request found, which gives an empty text; otherwise the last match in the
// double's list wins.
std::string LojaFixture::UltimoCorpo(const std::string& servico) {
    int ultimo = 0;
    for (const auto& pedido : autoridade->Pedidos())
        if (pedido.servico == servico) ultimo = pedido.numero;
    return ultimo == 0 ? std::string() : autoridade->CorpoDoPedido(ultimo);
}

std::map<std::string, int> LojaFixture::ConsultasPorChave() {
    std::map<std::string, int> consultas;
    for (const auto& pedido : autoridade->Pedidos()) {
        if (pedido.servico != "consulta") continue;
        const std::string corpo = autoridade->CorpoDoPedido(pedido.numero);
        const std::size_t inicio = corpo.find("<chNFe>");
        const std::size_t fim = corpo.find("</chNFe>", inicio);
        // The 7 is the length of "<chNFe>". Without the opening tag, the search for the closing
        // one starts at npos and fails too, so such a body is not counted.
        if (inicio != std::string::npos && fim != std::string::npos)
            ++consultas[corpo.substr(inicio + 7, fim - inicio - 7)];
    }
    return consultas;
}

std::filesystem::path LojaFixture::Enviados() const { return program.Path() / "NFCE_OUTROS" / "ENVIADOS"; }

// The voiding folder must exist already, since the iterator throws on a missing one. The order of
// the paths is unspecified.
std::vector<std::filesystem::path> LojaFixture::InutilizacoesGuardadas() const {
    std::vector<std::filesystem::path> arquivos;
    for (const auto& entrada : std::filesystem::recursive_directory_iterator(program.Path() / "NFCE_INUT"))
        if (entrada.path().filename().string().ends_with("-procInutNFe.xml")) arquivos.push_back(entrada.path());
    return arquivos;
}

std::vector<std::string> LojaFixture::NotasNaAutoridade() {
    std::vector<std::string> notas;
    for (const std::string& linha : autoridade->Situacao())
        if (linha.rfind("nfe ", 0) == 0) notas.push_back(linha);
    return notas;
}

}  // namespace quiravel::test
