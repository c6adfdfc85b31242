#pragma once
// State shared by the connection, its transactions and its queries. Internal to the
// database layer: it exposes the client library's handles.
#include <ibase.h>

#include <optional>
#include <vector>

#include "platform/database/ConnectionCharset.h"
#include "platform/database/FirebirdHandles.h"

namespace zori::db {
class TFDConnection;
class TFDTransaction;
}  // namespace zori::db

namespace zori::db::detail {

struct TTransactionState;

// A query as its connection and transactions see it: they must close its cursor before a
// transaction ends and drop its statements before the attachment goes.
class TStatementOwner {
public:
    virtual void CloseCursorOf(const TTransactionState& transaction) noexcept = 0;
    virtual bool HasCursorIn(const TTransactionState& transaction) const = 0;
    virtual void ReleaseStatements() noexcept = 0;
    virtual void ForgetConnection() noexcept = 0;

protected:
    ~TStatementOwner() = default;
};

struct TConnectionState {
    TAttachmentHandle attachment;
    std::optional<TConnectionCharset> charset;
    unsigned short dialect = 3;
    std::vector<TStatementOwner*> queries;
    std::vector<TTransactionState*> transactions;

    bool Connected() const { return static_cast<bool>(attachment); }
    // Throws EFDException when not connected.
    void RequireConnected() const;
    isc_db_handle* Handle() { return attachment.ptr(); }
};

struct TTransactionState {
    TConnectionState* connection;  // null once the connection object is gone
    bool readOnly;
    TTransactionHandle handle;
    bool startedByCaller = false;

    bool Active() const { return static_cast<bool>(handle); }
    isc_tr_handle* Handle() { return handle.ptr(); }

    void Start(bool byCaller);
    // Starts the transaction for one statement when it is not active.
    void EnsureStarted();
    void Commit();
    void Rollback();
    // After a statement this layer ran: commits unless the caller started the transaction.
    // Cursors still open in it survive (commit retaining).
    void CommitStatement();
    // After a failed statement: rolls back unless the caller started the transaction.
    void RollbackStatement() noexcept;
    // The connection is closing: commit a read-only transaction, roll back any other.
    void EndForDisconnect() noexcept;

private:
    void CloseCursors() noexcept;
    bool HasCursors() const;
};

}  // namespace zori::db::detail
