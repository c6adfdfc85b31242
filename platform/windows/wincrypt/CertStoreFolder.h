#pragma once
// The system certificate stores of this platform, kept as folders: under the root
// ("certstore" beside the program unless set otherwise) one folder per location
// ("CurrentUser", "LocalMachine") and in it one folder per store name ("My"), holding PFX
// files, each with an INI file of the same name beside it:
//
//   certstore/CurrentUser/My/empresa.pfx
//   certstore/CurrentUser/My/empresa.ini    [Certificado]
//                                           Senha=...          the PFX's password
//                                           TipoProvedor=24    1 RSA full, 24 RSA AES, 0 CNG
//                                           NomeProvedor=      empty: the type's default
//                                           Exportavel=1       the private key may be exported
//                                           Hardware=0         the key lives on a card
//                                           PIN=...            the card's PIN (Hardware=1)
//                                           TentativasPIN=3    wrong PINs before it blocks
//                                           Bloqueado=0        the card is blocked
//                                           Recipiente=        key container name
//
// Folder and file names are found without regard to case. Entries are read in file-name
// order, which is the store's order. Each PFX is opened once per process while neither of
// its two files changes; an entry whose PFX does not open with its password is left out of
// the store, and an entry's file that exists but cannot be read (no permission, a folder in
// its place) makes opening the store raise EFileReadError (FileReading.h). Both files hold a private key or its password: the store writes them 0600 in
// folders it creates 0700, whatever the umask.
#include "platform/windows/wincrypt/KeyContainers.h"
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zori::wincrypt {

struct CERT_CONTEXT;

// The root of the store folders (process-wide). Empty restores the default, "certstore"
// in the program's folder.
std::filesystem::path PastaDoRepositorio();
void DefinirPastaDoRepositorio(const std::filesystem::path& Pasta);

// A store name is one plain folder name: not empty, no separator, not "." or "..".
bool NomeDeStoreValido(std::string_view Nome);
// The folder of a store (which may not exist); nothing for a location other than
// CERT_SYSTEM_STORE_CURRENT_USER and CERT_SYSTEM_STORE_LOCAL_MACHINE.
std::optional<std::filesystem::path> PastaDoStore(DWORD Localizacao, std::string_view Nome);

// What the INI file of an entry holds.
struct TEntradaRepositorio {
    std::string Senha;
    TPropriedadesChave Chave;
    // The card of a hardware key.
    std::optional<TCartao> Cartao;
    // Empty: a name made from the entry's place in the store.
    std::string Recipiente;
};

// Writes an entry into a store folder (created when missing): Nome + ".pfx" with the bytes
// and Nome + ".ini" with the settings, each whole or not at all. Raises EZORiException when a
// folder or file cannot be written, and before writing anything when a text value (password,
// provider, container, PIN) holds a control character, which the INI file cannot keep.
void InstalarCertificado(DWORD Localizacao, std::string_view Store, std::string_view Nome, std::string_view PFX,
                         const TEntradaRepositorio& Entrada);

// Receives the warnings of reading a store (process-wide; none by default): an entry whose
// files others can read is used, and named here each time it is read anew.
void DefinirAvisoDoRepositorio(std::function<void(const std::string&)> Aviso);

// New references to the certificates of a store folder, in the store's order.
std::vector<const CERT_CONTEXT*> ContextosDaPasta(const std::filesystem::path& Pasta);

}  // namespace zori::wincrypt
