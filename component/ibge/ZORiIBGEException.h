#pragma once
// The state and municipality lookup's own exception; callers read only the message.
#include "platform/Exception.h"

#include <string>

namespace zori {

class EZORiIBGEException : public EZORiException {
public:
    explicit EZORiIBGEException(const std::string& Msg) : EZORiException(Msg) {}
};

}  // namespace zori
