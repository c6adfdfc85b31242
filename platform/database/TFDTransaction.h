#pragma once
// TFDTransaction: a read committed transaction of a connection (record version, so readers
// never wait for writers and every statement sees what others committed before it).
// A read-only transaction never waits for locks; a read-write one waits a few seconds for a
// row another connection holds, then fails.
//
// Queries start it on their own when needed, and Post/ExecSQL then commit at once. A
// transaction started here with StartTransaction belongs to the caller: Post and ExecSQL
// leave it open for the caller's Commit or Rollback.
#include <memory>

namespace zori::db {

class TFDConnection;

namespace detail {
struct TTransactionState;
}

class TFDTransaction {
public:
    TFDTransaction(TFDConnection& connection, bool readOnly);
    TFDTransaction(const TFDTransaction&) = delete;
    TFDTransaction& operator=(const TFDTransaction&) = delete;
    // Ends an open transaction like the connection's Close does.
    ~TFDTransaction();

    // Throws EFDException when the connection is closed or the transaction already active.
    void StartTransaction();
    // Open cursors of the transaction end with it (their queries reach Eof after the
    // current row). Nothing happens when the transaction is not active.
    void Commit();
    void Rollback();
    bool Active() const;
    bool ReadOnly() const;

    // For the database layer's own units.
    detail::TTransactionState& Internal() { return *state_; }

private:
    std::unique_ptr<detail::TTransactionState> state_;
};

}  // namespace zori::db
