/*
 * Implements the common part of a certificate back end: it chooses where the certificate comes
 * from, fetches the bytes and caches its data, while opening a PFX, reading a store and hashing
 * are refused here and left to derived classes. CarregarCertificado drives a load: it unloads,
 * takes the first configured source, calls LerInfoCertificadoCarregado to fill FpDadosCertificado,
 * then marks the certificate as loaded. File and URL sources both end as bytes in the facade's
 * DadosPFX, opened by CarregarCertificadoDeDadosPFX. The Cert getters trigger that load on demand,
 * so a first query can raise a loading error.
 */
#include "security/DFeSSLCryptClass.h"

#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/PrivateFiles.h"
#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"

#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include <vector>

namespace zori {
namespace {

namespace fs = std::filesystem;

// Whole days between two local dates (the time of day is ignored).
int DiasEntre(TDateTime de, TDateTime ate) {
    // Each value is floored before subtracting, so 10.9 to 11.1 counts as 1 day although only 0.2
    // has passed. Negative when ate lies before de.
    return static_cast<int>(std::floor(ate.Value()) - std::floor(de.Value()));
}

// The bytes of a PFX file. A path that exists but is no readable file (a folder, a file
// without read permission, a read that fails) is the component's error naming the path,
// never a library exception the caller does not expect.
std::string LerArquivo(const std::string& caminho) {
    if (std::optional<std::string> bytes = ReadFileIfReadable(caminho)) return std::move(*bytes);
    throw EZORiDFeException("Arquivo: " + caminho + " não pode ser lido");
}

// Replaces the cache file as a whole (a PFX: its owner's alone, in folders created for the
// owner), so a failure never leaves a truncated PFX behind.
void SubstituirArquivo(const std::string& caminho, const std::string& bytes) {
    const fs::path destino(caminho);
    std::error_code ec;
    if (destino.has_parent_path()) CreatePrivateFolders(destino.parent_path(), ec);
    try {
        WriteFileAtomically(destino, bytes);
    } catch (const EAtomicFileError&) {
        throw EZORiDFeException("Erro ao gravar o arquivo: " + caminho);
    }
}

// A file whose status cannot be read gives a default TDateTime instead of an error.
TDateTime DataDeModificacao(const std::string& caminho) {
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) return TDateTime();
    return TDateTime::FromUnix(info.st_mtime);
}

// Fills the first %d, then the first %s. The text goes in last, so a percent sequence inside a URL
// is not taken for a placeholder. A template without %d ignores codigo, which is why some callers
// pass 0.
std::string Formatar(std::string_view modelo, int codigo, std::string_view texto) {
    std::string s(modelo);
    const std::size_t d = s.find("%d");
    if (d != std::string::npos) s.replace(d, 2, std::to_string(codigo));
    const std::size_t t = s.find("%s");
    if (t != std::string::npos) s.replace(t, 2, texto);
    return s;
}

}  // namespace

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// Ends in a throw on every path; the value-returning members whose whole body is this call depend
// on that.
void TDFeSSLCryptClass::Recusar(std::string_view Operacao, bool NaoImplementado) const {
    std::string texto = "\"" + std::string(Operacao) + "\"";
    texto += NaoImplementado ? " não implementado em: " : " não suportado em: ";
    texto += NomeClasse();
    throw EZORiDFeException(texto);
}

void TDFeSSLCryptClass::LerStream(std::istream& AStream,
                                  const std::function<void(const char*, std::size_t)>& Atualizar) {
    constexpr std::size_t kTamanhoBloco = 32768;
    // A stream already read to its end still carries its fail state, which would make the seek
    // fail; clearing comes first.
    AStream.clear();
    AStream.seekg(0, std::ios::beg);
    std::vector<char> buffer(kTamanhoBloco);
    while (AStream) {
        AStream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A short last read sets the fail state but still delivers bytes, so gcount decides, not
        // the stream state: 70000 bytes arrive as 32768, 32768 and 4464. An empty stream never
        // calls Atualizar.
        const std::streamsize lido = AStream.gcount();
        if (lido <= 0) break;
        Atualizar(buffer.data(), static_cast<std::size_t>(lido));
    }
}

void* TDFeSSLCryptClass::GetCertContextWinApi() { return nullptr; }

std::string TDFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    std::error_code ec;
    if (!fs::exists(arquivo, ec)) throw EZORiDFeException("Arquivo: " + arquivo + " não encontrado");
    // From here on the certificate's source is the bytes.
    FpDFeSSL.SetDadosPFX(LerArquivo(arquivo));
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
    // Both settings are copied before anything loads, because loading the cached file calls
    // SetDadosPFX and the source set last wins.
    const std::string arquivoCache = FpDFeSSL.ArquivoPFX();
    const std::string url = FpDFeSSL.URLPFX();

    std::string cnpjAnterior;
    std::error_code ec;
    if (!arquivoCache.empty() && fs::exists(arquivoCache, ec)) {
        CarregarCertificadoDeArquivoPFX();
        // CarregarCertificado reads this data only after the loader returns, but the expiry date
        // and CNPJ are needed here already.
        LerInfoCertificadoCarregado();
        const int diasRestantes = DiasEntre(TDateTime::Today(), FpDadosCertificado.DataVenc());
        cnpjAnterior = FpDadosCertificado.CNPJ();
        // With more than 15 days left the cache is used as it is. Closer to expiry it is used only
        // if the file was written today: with 10 days left, yesterday's file leads to a download
        // and today's does not.
        const bool cacheBom = diasRestantes > 15 || DataDeModificacao(arquivoCache).DateOnly() >= TDateTime::Today();
        if (cacheBom) return;
    }

    std::string bytes;
    const bool usavaCertificado = FpDFeSSL.UseCertificateHTTP();
    // The certificate is still being loaded at this point, so a send that first loads it would
    // come back into this method. The previous setting is restored on success and on failure.
    FpDFeSSL.SetUseCertificateHTTP(false);
    try {
        bytes = FpDFeSSL.HTTPGet(url);
    } catch (...) {
        FpDFeSSL.SetUseCertificateHTTP(usavaCertificado);
        throw;
    }
    FpDFeSSL.SetUseCertificateHTTP(usavaCertificado);
    const int codigo = FpDFeSSL.HTTPResultCode();
    // HTTPGet does not check the result code itself; 200 to 202 are accepted.
    if (codigo < 200 || codigo > 202)
        throw EZORiDFeException(Formatar("Http erro %d, baixando Certificado de %s", codigo, url));

    const std::string invalido = Formatar("Certificado obtido de %s é inválido", 0, url);
    if (bytes.empty()) throw EZORiDFeException(invalido);
    try {
        FpDFeSSL.SetDadosPFX(bytes);
        // The setter ignores bytes equal to the current ones, so the explicit unload also covers a
        // download identical to the cached file.
        DescarregarCertificado();
        CarregarCertificadoDeDadosPFX();
    } catch (const std::exception&) {
        throw EZORiDFeException(invalido);
    }

    if (!cnpjAnterior.empty() && CertCNPJ() != cnpjAnterior)
        throw EZORiDFeException(Formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", 0, url));

    // Written after the downloaded bytes have opened, so a reply that is no usable PFX leaves the
    // cached file untouched.
    if (!arquivoCache.empty()) SubstituirArquivo(arquivoCache, bytes);
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() { Recusar("CarregarCertificadoDeDadosPFX", true); }

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { Recusar("CarregarCertificadoDeNumeroSerie"); }

// Does nothing instead of refusing, since CarregarCertificado calls it after every successful
// load.
void TDFeSSLCryptClass::LerInfoCertificadoCarregado() {}

void TDFeSSLCryptClass::Clear() {
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::Versao() { return {}; }

std::string TDFeSSLCryptClass::CalcHash(std::istream&, TSSLDgst, bool) { Recusar("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(std::istream&, TSSLDgst, const std::string&, bool) { Recusar("ValidarHash"); }

// Clear empties the certificate list too, so each load or unload also discards that list.
void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { Recusar("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { Recusar("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) { Recusar("CarregarCertificadoPublico"); }

// URLPFX is tested first because ArquivoPFX may then be just its cache. DadosPFX precedes
// ArquivoPFX, so bytes already read from a file are used without reading it again. On failure
// everything is unloaded before the exception goes on, and FpCertificadoLido turns true only after
// the data has been read.
void TDFeSSLCryptClass::CarregarCertificado() {
    DescarregarCertificado();
    Clear();
    try {
        if (!FpDFeSSL.URLPFX().empty())
            CarregarCertificadoDeURLPFX();
        else if (!FpDFeSSL.DadosPFX().empty())
            CarregarCertificadoDeDadosPFX();
        else if (!FpDFeSSL.ArquivoPFX().empty())
            CarregarCertificadoDeArquivoPFX();
        else if (!FpDFeSSL.NumeroSerie().empty())
            CarregarCertificadoDeNumeroSerie();
        else
            throw EZORiDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
        LerInfoCertificadoCarregado();
    } catch (...) {
        DescarregarCertificado();
        throw;
    }
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
    if (!FpCertificadoLido) CarregarCertificado();
}

// Tests the serial number before the loaded flag: data already present is returned as it is, and a
// loaded certificate without a serial number is not loaded again on each query.
void TDFeSSLCryptClass::CarregarCertificadoSeVazio() {
    if (FpDadosCertificado.NumeroSerie().empty()) CarregarCertificadoSeNecessario();
}

std::string TDFeSSLCryptClass::CertNumeroSerie() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.NumeroSerie();
}

TDateTime TDFeSSLCryptClass::CertDataVenc() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.DataVenc();
}

std::string TDFeSSLCryptClass::CertSubjectName() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.SubjectName();
}

std::string TDFeSSLCryptClass::CertIssuerName() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.IssuerName();
}

std::string TDFeSSLCryptClass::CertCertificadora() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.Certificadora();
}

std::string TDFeSSLCryptClass::CertRazaoSocial() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.RazaoSocial();
}

std::string TDFeSSLCryptClass::CertCNPJ() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.CNPJ();
}

TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
    CarregarCertificadoSeVazio();
    return FpDadosCertificado.Tipo();
}

}  // namespace zori
