#pragma once
// Turning the client library's status vector into EFDException. Internal to the database
// layer (and the test helper that creates databases): it exposes ibase.h.
#include <ibase.h>

#include <optional>
#include <string>
#include <vector>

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
// The numbers the status gives with the error `code` (such as the lengths isc_trunc_limits
// names), or nothing when the status does not hold that error.
std::optional<std::vector<ISC_STATUS>> StatusError(const TStatusVector& status, ISC_STATUS code);
// Throws when the status holds an error; `context` (may be empty) is put before Firebird's
// text on its own line so the log says what the layer was doing.
void CheckStatus(const TStatusVector& status, const std::string& context = {});

}  // namespace zori::db
