#pragma once
// The fiscal component's exceptions. The security layer, the back ends, the services and
// the documents raise their own errors with them; callers read only the message. They sit
// beside the base class so that every layer from the security layer up shares them.
#include "platform/Exception.h"

#include <string>

namespace zori {

class EZORiDFeException : public EZORiException {
public:
    explicit EZORiDFeException(const std::string& Msg) : EZORiException(Msg) {}
};

// Raised when a certificate's private key may not be exported, so that a caller can tell
// that case apart by its class.
class EZORiDFeExceptionNoPrivateKey : public EZORiDFeException {
public:
    using EZORiDFeException::EZORiDFeException;
};

// The NF-e component's exception, raised by its documents and services.
class EZORiNFeException : public EZORiDFeException {
public:
    using EZORiDFeException::EZORiDFeException;
};

}  // namespace zori
