/*
 * Reads folders of PFX and INI pairs into certificate contexts, and writes such pairs.
 * ContextosDaPasta lists and sorts a folder and asks Entrada for each PFX; Entrada keeps a
 * process-wide map of opened entries and calls AbrirEntrada only when it has no context or the
 * files' times or sizes changed. AbrirEntrada takes the password and key settings from the INI,
 * opens the PFX and registers the container of its key. The map keeps one reference per opened
 * entry and callers receive duplicates. The root folder, the map and the warning callback each
 * have their own mutex.
 */
#include "platform/windows/wincrypt/CertStoreFolder.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "platform/FileReading.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/WinCryptHandles.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace zori::wincrypt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSecao = "Certificado";

struct TLocalizacao {
    DWORD valor;
    std::string_view pasta;
};

constexpr TLocalizacao kLocalizacoes[] = {
    {CERT_SYSTEM_STORE_CURRENT_USER, "CurrentUser"},
    {CERT_SYSTEM_STORE_LOCAL_MACHINE, "LocalMachine"},
};

// Two stamps are equal only when all four fields are. The sizes help where the times cannot: a
// rewrite within the clock's resolution still shows when the length differs.
struct TVersaoDosArquivos {
    fs::file_time_type pfx, ini;
    std::uintmax_t tamanhoPfx = 0, tamanhoIni = 0;
    bool operator==(const TVersaoDosArquivos&) const = default;
};

struct TEntradaLida {
    TVersaoDosArquivos versao;
    // One reference held for the process; null when the entry does not open.
    PCCERT_CONTEXT contexto = nullptr;
};

// Taken while gLock is held, when AbrirEntrada asks for the root, so code holding this mutex must
// not go on to read entries.
std::mutex gLockPasta;
fs::path gPasta;
std::mutex gLock;  // the entries read
std::mutex gLockAviso;
std::function<void(const std::string&)> gAviso;

// Kept for the life of the process (never destroyed, so no certificate is released after the
// cryptographic library has been shut down at exit).
std::map<fs::path, TEntradaLida>& Entradas() {
    static auto* entradas = new std::map<fs::path, TEntradaLida>;
    return *entradas;
}

TVersaoDosArquivos VersaoDe(const fs::path& pfx, const fs::path& ini) {
    // Errors are ignored on purpose of the comparison: a missing file gives the minimum time and
    // the largest size value, a steady stamp of its own. An INI that appears later therefore
    // changes the stamp and the entry is read again.
    std::error_code erro;
    TVersaoDosArquivos v;
    v.pfx = fs::last_write_time(pfx, erro);
    v.tamanhoPfx = fs::file_size(pfx, erro);
    v.ini = fs::last_write_time(ini, erro);
    v.tamanhoIni = fs::file_size(ini, erro);
    return v;
}

std::string_view PastaDaLocalizacao(DWORD Localizacao) {
    for (const TLocalizacao& l : kLocalizacoes)
        if (l.valor == Localizacao) return l.pasta;
    // The empty text means an unknown location; PastaDoStore turns it into no folder.
    return {};
}

// An entry's file that exists but cannot be read raises EFileReadError: the certificate it holds
// may be the one asked for, and leaving it out would pass for a store without it.
TEntradaRepositorio LerIni(const fs::path& ini) {
    // A missing INI counts as an empty one, so every key takes its default: empty password,
    // PROV_RSA_FULL, exportable, no card.
    const TMemIniFile arquivo(ReadFileIfPresent(ini).value_or(std::string()));
    TEntradaRepositorio e;
    e.Senha = arquivo.ReadString(kSecao, "Senha", "");
    e.Chave.TipoProvedor = static_cast<DWORD>(arquivo.ReadInteger(kSecao, "TipoProvedor", PROV_RSA_FULL));
    e.Chave.NomeProvedor = arquivo.ReadString(kSecao, "NomeProvedor", "");
    e.Chave.Exportavel = arquivo.ReadBool(kSecao, "Exportavel", true);
    e.Chave.Hardware = arquivo.ReadBool(kSecao, "Hardware", false);
    e.Recipiente = arquivo.ReadString(kSecao, "Recipiente", "");
    // The PIN keys count only with Hardware=1; otherwise Cartao stays empty whatever the file
    // says.
    if (e.Chave.Hardware) {
        TCartao cartao;
        cartao.PIN = arquivo.ReadString(kSecao, "PIN", "");
        cartao.Tentativas = arquivo.ReadInteger(kSecao, "TentativasPIN", 3);
        cartao.Bloqueado = arquivo.ReadBool(kSecao, "Bloqueado", false);
        e.Cartao = std::move(cartao);
    }
    return e;
}

void Avisar(const std::string& Texto) {
    std::function<void(const std::string&)> aviso;
    {
        // The callback is copied under the lock and called outside it, so it may itself call
        // DefinirAvisoDoRepositorio. It still runs inside Entrada's gLock and must not read a
        // store folder.
        std::lock_guard guard(gLockAviso);
        aviso = gAviso;
    }
    if (aviso) aviso(Texto);
}

// An entry's files hold a private key and its password: anyone but the owner able to read
// them is worth a warning (the entry is still used: refusing it would stop the store).
void AvisarSeOutrosLeem(const fs::path& Arquivo) {
    struct stat info {};
    // Only the read bits of group and others count: 0644 warns, 0600 and 0620 do not. A file that
    // cannot be examined, such as a missing INI, gives no warning.
    if (::stat(Arquivo.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    char modo[8];
    // The mask drops the file-type bits that st_mode also carries, leaving at most four octal
    // digits, such as 0644, which fit in modo.
    std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    Avisar("Repositório de certificados: o arquivo " + Arquivo.string() + " pode ser lido por outros usuários (modo " +
           modo + "); deveria ser 0600");
}

PCCERT_CONTEXT AbrirEntrada(const fs::path& pfx, const fs::path& ini) {
    AvisarSeOutrosLeem(pfx);
    AvisarSeOutrosLeem(ini);
    TEntradaRepositorio entrada = LerIni(ini);
    const TSenhaEmClaro senha(std::move(entrada.Senha));
    std::string motivo;
    auto certificado =
        http::TCertContext::AbrirPFX(ReadFileIfPresent(pfx).value_or(std::string()), senha.Texto(), motivo);
    // The text in motivo is not passed on: the entry is simply absent from the store.
    if (!certificado) return nullptr;
    std::shared_ptr<TRecipienteChave> recipiente;
    if (certificado->Chave() != nullptr) {
        std::string nome = entrada.Recipiente;
        if (nome.empty()) {
            std::error_code erro;
            // The default name is the path below the root without its extension:
            // CurrentUser/My/empresa.pfx gives "CurrentUser/My/empresa". The same file name in two
            // stores thus gives two container names.
            nome = fs::relative(pfx, PastaDoRepositorio(), erro).replace_extension().generic_string();
        }
        recipiente = RegistrarRecipiente(std::move(nome), certificado, entrada.Chave, std::move(entrada.Cartao));
    }
    return CriarContexto(std::move(certificado), std::move(recipiente));
}

// The entry as it is now: the one read before while its files are unchanged.
PCCERT_CONTEXT Entrada(const fs::path& pfx) {
    const fs::path ini = FindFileIgnoringCase(pfx.parent_path(), pfx.stem().string() + ".ini");
    // The stamp is taken before the files are read. If one changes during the reading, the older
    // stamp is kept, differs on the next call and causes a new reading.
    const TVersaoDosArquivos versao = VersaoDe(pfx, ini);
    // Held through the opening as well, so two threads asking for the same new entry do not both
    // open it.
    std::lock_guard guard(gLock);
    TEntradaLida& lida = Entradas()[pfx];
    // An entry that did not open has a null context and is tried again on each call, even with
    // unchanged files.
    if (lida.contexto == nullptr || !(lida.versao == versao)) {
        if (lida.contexto) CertFreeCertificateContext(lida.contexto);
        lida.contexto = AbrirEntrada(pfx, ini);
        lida.versao = versao;
    }
    return lida.contexto ? CertDuplicateCertificateContext(lida.contexto) : nullptr;
}

void Gravar(const fs::path& arquivo, std::string_view bytes) {
    try {
        WriteFileAtomically(arquivo, bytes);
    } catch (const EAtomicFileError&) {
        throw EZORiException("Erro ao gravar o arquivo: " + arquivo.string());
    }
}

// The INI file has no escaping: a line break in a value would add keys of its own, so a value
// with any control character is refused (the value itself, maybe a password, is not shown).
void ExigirSemControle(std::string_view Chave, std::string_view Valor, std::string_view Nome) {
    // The cast matters where char is signed: the first byte of "ç" in UTF-8, 0xC3, would be -61,
    // below 0x20, and accented text would be refused.
    const bool temControle = std::any_of(Valor.begin(), Valor.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (temControle)
        throw EZORiException("Certificado " + std::string(Nome) + ": o valor de " + std::string(Chave) +
                             " tem um caractere de controle, que o arquivo de configuração não guarda");
}

}  // namespace

void DefinirAvisoDoRepositorio(std::function<void(const std::string&)> Aviso) {
    std::lock_guard guard(gLockAviso);
    gAviso = std::move(Aviso);
}

fs::path PastaDoRepositorio() {
    std::lock_guard guard(gLockPasta);
    // The default is worked out on each call and not stored, so an empty gPasta keeps meaning the
    // program's folder.
    return gPasta.empty() ? ProgramFolder() / "certstore" : gPasta;
}

void DefinirPastaDoRepositorio(const fs::path& Pasta) {
    std::lock_guard guard(gLockPasta);
    gPasta = Pasta;
}

bool NomeDeStoreValido(std::string_view Nome) {
    // The name becomes one path component: a separator or ".." would lead out of the location's
    // folder, and a NUL would cut the path short in system calls.
    return !Nome.empty() && Nome != "." && Nome != ".." && Nome.find('/') == std::string_view::npos &&
           Nome.find('\\') == std::string_view::npos && Nome.find('\0') == std::string_view::npos;
}

std::optional<fs::path> PastaDoStore(DWORD Localizacao, std::string_view Nome) {
    const std::string_view local = PastaDaLocalizacao(Localizacao);
    if (local.empty() || !NomeDeStoreValido(Nome)) return std::nullopt;
    // Case is resolved one level at a time, since the store has to be looked up inside the
    // location folder actually found.
    const fs::path daLocalizacao = FindFileIgnoringCase(PastaDoRepositorio(), local);
    return FindFileIgnoringCase(daLocalizacao, Nome);
}

void InstalarCertificado(DWORD Localizacao, std::string_view Store, std::string_view Nome, std::string_view PFX,
                         const TEntradaRepositorio& Entrada) {
    const std::optional<fs::path> pasta = PastaDoStore(Localizacao, Store);
    // The entry's name follows the store-name rule because it becomes a file name in the same way.
    if (!pasta || !NomeDeStoreValido(Nome))
        throw EZORiException("Store de certificados inválido: " + std::string(Store));
    ExigirSemControle("Senha", Entrada.Senha, Nome);
    ExigirSemControle("NomeProvedor", Entrada.Chave.NomeProvedor, Nome);
    ExigirSemControle("Recipiente", Entrada.Recipiente, Nome);
    if (Entrada.Cartao) ExigirSemControle("PIN", Entrada.Cartao->PIN, Nome);
    std::error_code erro;
    if (!CreatePrivateFolders(*pasta, erro))
        throw EZORiException("Não foi possível criar a pasta " + pasta->string() + ": " + erro.message());
    const auto logico = [](bool v) { return v ? "1" : "0"; };
    std::string ini = "[" + std::string(kSecao) + "]\n";
    ini += "Senha=" + Entrada.Senha + "\n";
    ini += "TipoProvedor=" + std::to_string(Entrada.Chave.TipoProvedor) + "\n";
    ini += "NomeProvedor=" + Entrada.Chave.NomeProvedor + "\n";
    ini += std::string("Exportavel=") + logico(Entrada.Chave.Exportavel) + "\n";
    ini += std::string("Hardware=") + logico(Entrada.Chave.Hardware) + "\n";
    if (Entrada.Cartao) {
        ini += "PIN=" + Entrada.Cartao->PIN + "\n";
        ini += "TentativasPIN=" + std::to_string(Entrada.Cartao->Tentativas) + "\n";
        ini += std::string("Bloqueado=") + logico(Entrada.Cartao->Bloqueado) + "\n";
    }
    // Left out when empty; LerIni then returns an empty name and AbrirEntrada makes one from the
    // path.
    if (!Entrada.Recipiente.empty()) ini += "Recipiente=" + Entrada.Recipiente + "\n";
    // These are two separate writes. A reader between them may pair the new PFX with the former
    // INI; the INI's new stamp then makes Entrada read the entry again.
    Gravar(*pasta / (std::string(Nome) + ".pfx"), PFX);
    Gravar(*pasta / (std::string(Nome) + ".ini"), ini);
}

std::vector<PCCERT_CONTEXT> ContextosDaPasta(const fs::path& Pasta) {
    std::vector<fs::path> arquivos;
    std::error_code erro;
    // A missing folder sets erro and gives an empty list. Each increment sets erro anew, so an
    // entry whose type cannot be read is passed over without ending the listing.
    for (fs::directory_iterator it(Pasta, erro), fim; !erro && it != fim; it.increment(erro))
        if (it->is_regular_file(erro) && SameText(it->path().extension().string(), ".pfx"))
            arquivos.push_back(it->path());
    // Directory order is unspecified, so names are sorted, by byte value: "B.pfx" comes before
    // "a.pfx".
    std::sort(arquivos.begin(), arquivos.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    // Held by owners until every entry was read: an entry that raises releases the others.
    std::vector<TContextoHandle> lidos;
    for (const fs::path& pfx : arquivos)
        if (PCCERT_CONTEXT c = Entrada(pfx)) lidos.emplace_back(c);
    std::vector<PCCERT_CONTEXT> contextos;
    // Ownership passes to the caller here, who frees each context with CertFreeCertificateContext.
    for (TContextoHandle& lido : lidos) contextos.push_back(lido.release());
    return contextos;
}

}  // namespace zori::wincrypt
