#pragma once
// The one store of trusted roots that every HTTPS connection of the process checks servers
// against: the system's roots (libcurl's own bundle and folder) plus the extra roots of
// ServerTrust.h. It is built for the first connection and again only when what it was built
// from changes: the trust file's path, size or modification time, or the roots given in
// memory. Connections made before a change keep the store they were made with.
#include <memory>

typedef struct x509_store_st X509_STORE;

namespace zori::http {

// The store in force (shared; never changed once handed out); null when the trust file
// exists but cannot be read, which is tried again at the next call.
std::shared_ptr<X509_STORE> RepositorioConfianca();

}  // namespace zori::http
