#include "platform/database/FirebirdStatus.h"

namespace zori::db {

std::string StatusMessage(const ISC_STATUS* status) {
    std::string message;
    const ISC_STATUS* cursor = status;
    char line[1024];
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
    throw EFDException(context + "\n" + error.what(), error.gdscode(), error.sqlcode());
}

}  // namespace zori::db
