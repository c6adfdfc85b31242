#pragma once
// The error of the XML document object model: a wrapper used the wrong way, a text that
// does not parse, or a save that fails. It derives from the project's base exception, not
// from the component's, so a reader can tell a malformed reply from a failed exchange.
#include "platform/Exception.h"

namespace zori {

class EZORiXmlException : public EZORiException {
public:
    using EZORiException::EZORiException;
};

}  // namespace zori
