#pragma once
// EFDException: every failure of the store-database layer. For errors raised by the server
// or the client library the message is Firebird's own text (each line of its status vector
// on its own line) and gdscode()/sqlcode() carry its codes; errors detected by this layer
// itself (unknown field, over-long text, wrong state) carry 0 in both.
#include <string>

#include "platform/Exception.h"

namespace zori::db {

class EFDException : public zori::EZORiException {
public:
    explicit EFDException(const std::string& message, long gdscode = 0, long sqlcode = 0)
        : EZORiException(message), gdscode_(gdscode), sqlcode_(sqlcode) {}

    // Firebird's error code (isc_*), e.g. 335544344 for an unavailable database file.
    long gdscode() const { return gdscode_; }
    // The SQL code the server maps the error to, e.g. -902 for connection failures.
    long sqlcode() const { return sqlcode_; }
    // Another transaction holds the row or changed it meanwhile (a deadlock, a lock conflict,
    // an update conflict, a lock wait that timed out): nothing is wrong with the statement,
    // and it may succeed later.
    bool IsLockConflict() const {
        constexpr long kDeadlock = 335544336, kLockConflict = 335544345, kUpdateConflict = 335544451,
                       kLockTimeout = 335544510;
        return gdscode_ == kDeadlock || gdscode_ == kLockConflict || gdscode_ == kUpdateConflict ||
               gdscode_ == kLockTimeout;
    }

    // The server answered but could not open the database file it was given: the file is
    // missing or the server may not read it, it is no database, or the server's configuration
    // keeps it out of reach. Unlike a server that cannot be reached, waiting does not mend it.
    bool IsDatabaseFileNotOpened() const {
        constexpr long kBadDbFormat = 335544323, kIoError = 335544344, kConfAccessDenied = 335544831;
        return gdscode_ == kIoError || gdscode_ == kBadDbFormat || gdscode_ == kConfAccessDenied;
    }

private:
    long gdscode_;
    long sqlcode_;
};

}  // namespace zori::db
