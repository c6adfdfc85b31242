#pragma once
// A certificate store of the tests: a temporary folder made the platform's store folder for
// as long as the object lives, into which test certificates are installed as the platform
// keeps them (a PFX and its INI per certificate).
//
//   zori::test::TRepositorioDeTeste repositorio;
//   repositorio.Instalar("empresa", CertEmpresa());                     // CurrentUser/My
//   repositorio.Instalar("token", cert, {.hardware = true, .pin = "1234"});
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <optional>
#include <string>

namespace zori::test {

// How an installed key is kept (the INI's settings).
struct TOpcoesEntrada {
    wincrypt::DWORD tipoProvedor = wincrypt::PROV_RSA_FULL;
    std::string nomeProvedor = {};
    bool exportavel = true;
    bool hardware = false;
    // The card's PIN (hardware keys); the card blocks after `tentativas` wrong ones.
    std::string pin = {};
    int tentativas = 3;
    bool bloqueado = false;
    // The password written into the INI; empty: the certificate's own.
    std::optional<std::string> senha = {};
    wincrypt::DWORD localizacao = wincrypt::CERT_SYSTEM_STORE_CURRENT_USER;
    std::string store = "My";
};

class TRepositorioDeTeste {
public:
    TRepositorioDeTeste() { wincrypt::DefinirPastaDoRepositorio(pasta_.Path()); }
    ~TRepositorioDeTeste() { wincrypt::DefinirPastaDoRepositorio({}); }
    TRepositorioDeTeste(const TRepositorioDeTeste&) = delete;
    TRepositorioDeTeste& operator=(const TRepositorioDeTeste&) = delete;

    void Instalar(const std::string& nome, const TCertificadoTeste& certificado, const TOpcoesEntrada& o = {}) const {
        wincrypt::TEntradaRepositorio entrada;
        entrada.Senha = o.senha.value_or(certificado.senha);
        entrada.Chave.TipoProvedor = o.tipoProvedor;
        entrada.Chave.NomeProvedor = o.nomeProvedor;
        entrada.Chave.Exportavel = o.exportavel;
        entrada.Chave.Hardware = o.hardware;
        if (o.hardware) entrada.Cartao = wincrypt::TCartao{o.pin, o.tentativas, o.bloqueado};
        wincrypt::InstalarCertificado(o.localizacao, o.store, nome, certificado.pfx, entrada);
    }

    const std::filesystem::path& Pasta() const { return pasta_.Path(); }

private:
    quiravel::test::TempFolder pasta_;
};

}  // namespace zori::test
