#pragma once
// The two failures of the integrator client. Both carry only their message; each is logged
// through the client's log ("EIntegradorException: " or "EComandoIntegradorException: " and
// the message) before it is raised.
#include <string>

#include "platform/Exception.h"

namespace zori {

// Raised by the client itself: no method name, or an answer that says nothing.
class EIntegradorException : public EZORiException {
public:
    explicit EIntegradorException(const std::string& Msg) : EZORiException(Msg) {}
};

// Raised by one file exchange: the command file could not be written or renamed, or no
// answer came in time.
class EComandoIntegradorException : public EZORiException {
public:
    explicit EComandoIntegradorException(const std::string& Msg) : EZORiException(Msg) {}
};

}  // namespace zori
