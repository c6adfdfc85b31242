#pragma once
// Which servers the HTTPS layers trust: the system's CA store plus the bundle
// "ICPBrasil.pem" beside the program when it exists (the tax authorities' servers chain to
// Brazilian roots that Debian does not ship), plus roots given in memory. The server's
// certificate chain and host name are checked unless verification is switched off here
// explicitly; nothing else turns it off.
#include <filesystem>
#include <string>

typedef struct x509_store_st X509_STORE;

namespace zori::http {

struct TConfiancaServidor {
    // Off only by an explicit choice of the configuration.
    bool VerificarServidor = true;
    // PEM bundle of extra roots; empty means "ICPBrasil.pem" in the program folder. A file
    // that does not exist adds nothing.
    std::filesystem::path ArquivoCAs;
    // Extra roots in PEM, added to those of the file.
    std::string CAsPem;
};

// The settings in force (process-wide; safe to read and change from any thread).
TConfiancaServidor ConfiancaServidor();
void DefinirConfiancaServidor(const TConfiancaServidor& Valor);

// Adds the extra roots of the settings to a store that already holds the system's.
// Returns false when a bundle exists but cannot be read.
bool AdicionarRaizesExtras(X509_STORE* Store);

}  // namespace zori::http
