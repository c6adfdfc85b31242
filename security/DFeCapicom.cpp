/*
 * Keeps a certificate in two forms, the CryptoAPI context loaded by the base class and a CAPICOM
 * object for the same certificate. Each load runs the base step first and then obtains the object,
 * from the system store by serial number or from the context just imported. Reading the record
 * depends on that object, so it must follow a successful load; it also creates the in-memory store
 * when there is none yet. Unloading releases the context, the object and the store together.
 */
#include "security/DFeCapicom.h"

#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"

#include <cctype>

namespace zori {
namespace {

constexpr std::string_view kOidCNPJ = "2.16.76.1.3.3";

// CAPICOM numbers the store locations as the facade's list orders them.
capicom::CAPICOM_STORE_LOCATION LocalCapicom(TSSLStoreLocation Local) {
    return static_cast<capicom::CAPICOM_STORE_LOCATION>(static_cast<int>(Local));
}

// Raises for E_FAIL alone; with other results the caller carries on.
void ConferirCom(const com::TComInicializado& inicializacao) {
    if (inicializacao.Resultado() == com::E_FAIL) throw EZORiDFeException("Erro ao inicializar biblioteca COM");
}

// Hexadecimal bytes ("040e3131...") as characters; a text that is not hexadecimal gives a
// single blank.
std::string BytesDoHexadecimal(std::string_view hex) {
    // The value of one hexadecimal digit in either case, or -1 for any other character.
    const auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Each byte needs two digits. An empty text passes this test and gives an empty result, not
    // the blank.
    if (hex.size() % 2 != 0) return " ";
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int alto = valor(hex[i]);
        const int baixo = valor(hex[i + 1]);
        if (alto < 0 || baixo < 0) return " ";
        // For "3138", 3 and 1 give 49, the character '1', and 3 and 8 give 56, the character '8',
        // so the result is "18".
        bytes += static_cast<char>(alto * 16 + baixo);
    }
    return bytes;
}

}  // namespace

TDFeCapicom::TDFeCapicom(TDFeSSL& ADFeSSL) : TDFeWinCrypt(ADFeSSL) {}

// The qualified name makes it plain that this class's own version runs, since virtual dispatch in
// a destructor reaches no further derived class.
TDFeCapicom::~TDFeCapicom() { TDFeCapicom::DescarregarCertificado(); }

void TDFeCapicom::CarregarCertificadoDeNumeroSerie() {
    TDFeWinCrypt::CarregarCertificadoDeNumeroSerie();
    // Declared before the store so that it is destroyed after it: COM stays initialised while the
    // store is closed.
    const com::TComInicializado inicializacao;
    ConferirCom(inicializacao);
    capicom::TStore store;  // closed when it goes, also after a failure
    store.Open(LocalCapicom(DFeSSL().StoreLocation()), DFeSSL().StoreName(), capicom::CAPICOM_STORE_OPEN_READ_ONLY);
    // Dropped before the search, so when no serial number matches the object stays empty and
    // LerInfoCertificadoCarregado raises instead of describing the previous certificate.
    FCertificado.reset();
    const std::string procurado = DFeSSL().NumeroSerie();
    const capicom::TCertificates certificados = store.Certificates();
    // CAPICOM collections count from 1, hence the inclusive upper bound.
    for (int i = 1; i <= certificados.Count(); ++i) {
        if (certificados.Item(i)->SerialNumber() == procurado) {
            FCertificado = certificados.Item(i);
            break;
        }
    }
    store.Close();
}

void TDFeCapicom::CarregarCertificadoDeArquivoPFX() {
    TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX();
    const com::TComInicializado inicializacao;
    ConferirCom(inicializacao);
    // The certificate object of the context just imported from the file's bytes: the PFX
    // the facade opened is not opened a second time.
    FCertificado = std::make_shared<capicom::TCertificate>();
    // The base class is named because this class's own Certificado() hides it and returns the
    // CAPICOM object instead of the context.
    FCertificado->SetCertContext(TDFeWinCrypt::Certificado());
}

void TDFeCapicom::LerInfoCertificadoCarregado() {
    if (!FCertificado) throw EZORiDFeException("Certificado Digital não Carregado!");
    TDadosCertificado& dados = DadosCertificado();
    dados.SetNumeroSerie(FCertificado->SerialNumber());
    dados.SetSubjectName(FCertificado->SubjectName());
    // The extensions are searched only when the record has no CNPJ at this point.
    if (dados.CNPJ().empty()) dados.SetCNPJ(GetCNPJFromExtensions());
    dados.SetDataVenc(FCertificado->ValidToDate());
    dados.SetDataInicioValidade(FCertificado->ValidFromDate());
    dados.SetIssuerName(FCertificado->IssuerName());
    dados.SetTipo(FCertificado->PrivateKey()->IsHardwareDevice() ? TSSLTipoCertificado::tpcA3
                                                                 : TSSLTipoCertificado::tpcA1);
    if (!FCertStoreMem) {
        auto store = std::make_shared<capicom::TStore>();
        store->Open(capicom::CAPICOM_MEMORY_STORE, "ZORiStore", capicom::CAPICOM_STORE_OPEN_READ_ONLY);
        store->Add(FCertificado);
        FCertStoreMem = std::move(store);
    }
}

// Looks for a line naming the OID in each extension's formatted text and decodes the hexadecimal
// after its '='. A line without '=' or with invalid hexadecimal yields no digits, and the search
// moves on to the next extension.
std::string TDFeCapicom::GetCNPJFromExtensions() const {
    std::string resultado;
    for (const capicom::TExtension& extensao : FCertificado->Extensions()) {
        const std::string texto = extensao.Format(true);
        if (texto.find(kOidCNPJ) == std::string::npos) continue;
        for (const std::string& linha : Split(ReplaceAll(texto, "\r\n", "\n"), '\n')) {
            if (linha.find(kOidCNPJ) == std::string::npos) continue;
            const std::size_t igual = linha.find('=');
            std::string hex = igual == std::string::npos ? std::string() : linha.substr(igual + 1);
            std::erase_if(hex, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
            resultado = OnlyNumber(BytesDoHexadecimal(hex));
            break;
        }
        if (!resultado.empty()) break;
    }
    return resultado;
}

void TDFeCapicom::DescarregarCertificado() {
    TDFeWinCrypt::DescarregarCertificado();
    FCertificado.reset();
    if (FCertStoreMem) FCertStoreMem->Close();
    FCertStoreMem.reset();
}

std::string TDFeCapicom::SelecionarCertificado() {
    capicom::TStore store;
    store.Open(LocalCapicom(DFeSSL().StoreLocation()), DFeSSL().StoreName(), capicom::CAPICOM_STORE_OPEN_READ_ONLY);
    const capicom::TCertificates escolhidos =
        store.Certificates().Select("Certificado(s) Digital(is) disponível(is)",
                                    "Selecione o Certificado Digital para uso no aplicativo", false);
    // Nothing chosen: returns an empty string and leaves the configured serial number and the
    // loaded certificate as they were.
    if (escolhidos.Count() == 0) return {};
    // Set before loading, because the load by serial number reads it from the facade.
    DFeSSL().SetNumeroSerie(escolhidos.Item(1)->SerialNumber());
    CarregarCertificado();
    return DadosCertificado().NumeroSerie();
}

}  // namespace zori
