/*
 * Opens a CryptoAPI system or memory store, hands its certificates out as a collection counted
 * from 1, and lets the user pick one of them. Control runs from Open to Certificates or Add and
 * then Close; the two in the middle raise E_UNEXPECTED while FStore is empty. A collection holds
 * shared references to certificate objects, so Item and Select work on it without going back to
 * the store.
 */
#include "platform/windows/capicom/CapicomStore.h"

#include "platform/Charset.h"
#include "platform/windows/wincrypt/CertSelection.h"

namespace zori::capicom {

using namespace zori::wincrypt;

ICertificate2 TCertificates::Item(int Indice) const {
    // Checked before the cast below, where an index of 0 would become a huge unsigned position.
    if (Indice < 1 || Indice > Count())
        throw com::EOleException("Índice fora dos limites da coleção: " + std::to_string(Indice), com::E_INVALIDARG);
    return FCertificados[static_cast<std::size_t>(Indice - 1)];
}

TCertificates TCertificates::Select(std::string_view Title, std::string_view DisplayString, bool) const {
    std::vector<TCertificadoOferecido> ofertas;
    for (const ICertificate2& c : FCertificados) {
        // CertContext gives a new reference, which this handle releases at the end of each pass.
        const TContextoHandle contexto(c->CertContext());
        ofertas.push_back(OfertaDoContexto(contexto.get()));
    }
    const std::string escolhido = ofertas.empty() ? std::string() : EscolherCertificado(ofertas, Title, DisplayString);
    // ofertas was filled in the order of FCertificados, so a position in one is the same position
    // in the other.
    for (std::size_t i = 0; i < ofertas.size(); ++i)
        if (!escolhido.empty() && ofertas[i].NumeroSerie == escolhido) return TCertificates({FCertificados[i]});
    return {};
}

TStore::~TStore() = default;

void TStore::Open(CAPICOM_STORE_LOCATION Location, std::string_view Name, CAPICOM_STORE_OPEN_MODE) {
    // Dropped before the location is checked, so a failed Open leaves the object closed and not on
    // its previous store.
    FStore.reset();
    DWORD provedor = CERT_STORE_PROV_SYSTEM_W;
    DWORD localizacao = 0;
    switch (Location) {
        case CAPICOM_MEMORY_STORE: provedor = CERT_STORE_PROV_MEMORY; break;
        case CAPICOM_LOCAL_MACHINE_STORE: localizacao = CERT_SYSTEM_STORE_LOCAL_MACHINE; break;
        case CAPICOM_CURRENT_USER_STORE: localizacao = CERT_SYSTEM_STORE_CURRENT_USER; break;
        default:
            throw com::EOleException("Local de store não suportado: " + std::to_string(static_cast<int>(Location)),
                                     com::E_NOTIMPL);
    }
    const std::u16string nome = Utf8ToUtf16(Name);
    FStore.reset(CertOpenStore(provedor, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, nullptr,
                               localizacao | CERT_STORE_READONLY_FLAG, nome.c_str()));
    if (!FStore) com::ErroDaPlataforma("Não foi possível abrir o store \"" + std::string(Name) + "\"", GetLastError());
}

TCertificates TStore::Certificates() const {
    if (!FStore) throw com::EOleException("O store não está aberto", com::E_UNEXPECTED);
    std::vector<ICertificate2> certificados;
    // CertEnumCertificatesInStore frees the context passed as the previous one, so the loop
    // releases nothing itself and each object needs the reference SetCertContext takes.
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(FStore.get(), nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(FStore.get(), c)) {
        auto certificado = std::make_shared<TCertificate>();
        certificado->SetCertContext(c);
        certificados.push_back(std::move(certificado));
    }
    return TCertificates(std::move(certificados));
}

void TStore::Add(const ICertificate2& Certificate) {
    if (!FStore) throw com::EOleException("O store não está aberto", com::E_UNEXPECTED);
    // A null Certificate and an object without a context both end in the error below.
    const TContextoHandle contexto(Certificate ? Certificate->CertContext() : nullptr);
    if (!contexto) throw com::EOleException("O objeto do certificado não foi inicializado", com::E_UNEXPECTED);
    if (!CertAddCertificateContextToStore(FStore.get(), contexto.get(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
        com::ErroDaPlataforma("Não foi possível adicionar o certificado ao store", GetLastError());
}

void TStore::Close() { FStore.reset(); }

}  // namespace zori::capicom
