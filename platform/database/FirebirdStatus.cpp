/*
 * Reads the client library's status vector, a list of tagged arguments closed by isc_arg_end,
 * either for the numbers of one error or as message text. CheckStatus builds on the text and codes
 * to throw.
 */
#include "platform/database/FirebirdStatus.h"

#include <iterator>

namespace zori::db {

std::optional<std::vector<ISC_STATUS>> StatusError(const TStatusVector& status, ISC_STATUS code) {
    std::optional<std::vector<ISC_STATUS>> found;
    bool inCode = false;
    const std::size_t size = std::size(status.values);
    for (std::size_t i = 0; i + 1 < size && status.values[i] != isc_arg_end;) {
        const ISC_STATUS argument = status.values[i];
        if (argument == isc_arg_gds || argument == isc_arg_warning) {
            // Only the first occurrence of the code is collected. With isc_trunc_limits followed
            // by the numbers 10 and 25, the result is {10, 25}; an error without numbers gives an
            // empty vector, not nullopt.
            inCode = status.values[i + 1] == code && !found;
            if (inCode) found.emplace();
        } else if (argument == isc_arg_number && inCode) {
            found->push_back(status.values[i + 1]);
        }
        // A counted string takes a length and an address; every other argument one value.
        i += argument == isc_arg_cstring ? 3 : 2;
    }
    return found;
}

std::string StatusMessage(const ISC_STATUS* status) {
    std::string message;
    const ISC_STATUS* cursor = status;
    char line[1024];
    // Each call advances the cursor to the next message and returns 0 when none is left.
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    if (message.empty()) message = "Erro desconhecido do Firebird";
    return message;
}

EFDException StatusException(const ISC_STATUS* status) {
    return EFDException(StatusMessage(status), static_cast<long>(status[1]), static_cast<long>(isc_sqlcode(status)));
}

void CheckStatus(const TStatusVector& status, const std::string& context) {
    if (!status.Failed()) return;
    EFDException error = StatusException(status.values);
    if (context.empty()) throw error;
    // The codes are carried over so that callers can still test the error, as IsLockConflict does.
    throw EFDException(context + "\n" + error.what(), error.gdscode(), error.sqlcode());
}

}  // namespace zori::db
