#pragma once
// Turning the client library's status vector into EFDException. Internal to the database
// layer (and the test helper that creates databases): it exposes ibase.h.
#include <ibase.h>

#include <string>

#include "platform/database/EFDException.h"

namespace zori::db {

// A status vector sized for the client library, zeroed.
struct TStatusVector {
    ISC_STATUS_ARRAY values{};
    ISC_STATUS* get() { return values; }
    bool Failed() const { return values[0] == 1 && values[1] != 0; }
};

// Firebird's message lines for a failed status, joined by line breaks.
std::string StatusMessage(const ISC_STATUS* status);
// The exception for a failed status.
EFDException StatusException(const ISC_STATUS* status);
// Throws when the status holds an error; `context` (may be empty) is put before Firebird's
// text on its own line so the log says what the layer was doing.
void CheckStatus(const TStatusVector& status, const std::string& context = {});

}  // namespace zori::db
