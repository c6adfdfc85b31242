/*
 * Starts and ends Firebird transactions through the client API and decides who may end them.
 * EnsureStarted begins one on behalf of a query, and CommitStatement or RollbackStatement ends it
 * after the write; both leave alone one marked startedByCaller. Before a transaction ends, its
 * cursors are closed in the queries registered with the connection. TFDTransaction owns the state
 * and lists it with the connection; a null connection pointer means that the connection is gone.
 */
#include "platform/database/TFDTransaction.h"

#include <algorithm>
#include <array>

#include "platform/database/DatabaseInternals.h"
#include "platform/database/EFDException.h"
#include "platform/database/FirebirdStatus.h"
#include "platform/database/TFDConnection.h"

namespace zori::db {
namespace detail {
namespace {

// Seconds a writer waits for a row that another connection (the till) holds.
constexpr char kLockTimeoutSeconds = 10;

std::string TransactionParameters(bool readOnly) {
    std::string tpb{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version};
    if (readOnly) {
        tpb += {isc_tpb_read, isc_tpb_nowait};
    } else {
        // The lock timeout is a length byte followed by the value: 1 byte, holding 10 seconds.
        tpb += {isc_tpb_write, isc_tpb_wait, isc_tpb_lock_timeout, 1, kLockTimeoutSeconds};
    }
    return tpb;
}

}  // namespace

void TTransactionState::Start(bool byCaller) {
    if (connection == nullptr) throw EFDException("A conexão com o banco de dados não existe mais");
    connection->RequireConnected();
    if (Active()) throw EFDException("A transação já está ativa");
    const std::string tpb = TransactionParameters(readOnly);
    TStatusVector status;
    TTransactionHandle started;
    isc_start_transaction(status.get(), started.out(), 1, connection->Handle(), static_cast<unsigned short>(tpb.size()),
                          tpb.data());
    // A failed start leaves nothing to roll back, so the handle is dropped before CheckStatus
    // throws. The state stays inactive because handle is set only on success.
    if (status.Failed()) {
        started.forget();
        CheckStatus(status);
    }
    handle = std::move(started);
    startedByCaller = byCaller;
}

void TTransactionState::EnsureStarted() {
    if (!Active()) Start(false);
}

bool TTransactionState::HasCursors() const {
    if (connection == nullptr) return false;
    return std::any_of(connection->queries.begin(), connection->queries.end(),
                       [this](const TStatementOwner* query) { return query->HasCursorIn(*this); });
}

void TTransactionState::CloseCursors() noexcept {
    if (connection == nullptr) return;
    for (auto* query : connection->queries) query->CloseCursorOf(*this);
}

void TTransactionState::Commit() {
    if (!Active()) return;
    CloseCursors();
    TStatusVector status;
    isc_commit_transaction(status.get(), Handle());
    // Throws before the handle is forgotten, so after a failed commit the transaction is still
    // active and can be rolled back. Its cursors are closed by then.
    CheckStatus(status);
    handle.forget();
    startedByCaller = false;
}

void TTransactionState::Rollback() {
    if (!Active()) return;
    CloseCursors();
    TStatusVector status;
    isc_rollback_transaction(status.get(), Handle());
    CheckStatus(status);
    handle.forget();
    startedByCaller = false;
}

// With a cursor still open, commit retaining makes the write permanent but keeps the transaction,
// so a query halfway through its rows can go on fetching. Otherwise the transaction ends here.
void TTransactionState::CommitStatement() {
    if (!Active() || startedByCaller) return;
    if (HasCursors()) {
        TStatusVector status;
        isc_commit_retaining(status.get(), Handle());
        CheckStatus(status);
        return;
    }
    Commit();
}

// Post calls this while handling an exception, so it must not throw. Unlike CommitStatement it
// always closes the cursors, since the rollback ends the transaction under them.
void TTransactionState::RollbackStatement() noexcept {
    if (!Active() || startedByCaller) return;
    CloseCursors();
    handle.reset();
}

void TTransactionState::EndForDisconnect() noexcept {
    if (!Active()) return;
    CloseCursors();
    // A read-only transaction has no changes to lose, so it is committed. If that fails, the reset
    // below still ends it.
    if (readOnly) {
        TStatusVector status;
        isc_commit_transaction(status.get(), Handle());
        if (!status.Failed()) handle.forget();
    }
    handle.reset();  // rolls back whatever is left
    startedByCaller = false;
}

}  // namespace detail

TFDTransaction::TFDTransaction(TFDConnection& connection, bool readOnly)
    : state_(std::make_unique<detail::TTransactionState>(
          detail::TTransactionState{&connection.Internal(), readOnly, {}, false})) {
    state_->connection->transactions.push_back(state_.get());
}

TFDTransaction::~TFDTransaction() {
    if (state_->connection == nullptr) return;
    if (state_->connection->Connected()) state_->EndForDisconnect();
    auto& list = state_->connection->transactions;
    // Takes the pointer off the connection's list before state_ is destroyed, so the list never
    // points to a dead state.
    list.erase(std::remove(list.begin(), list.end(), state_.get()), list.end());
}

void TFDTransaction::StartTransaction() { state_->Start(true); }
void TFDTransaction::Commit() { state_->Commit(); }
void TFDTransaction::Rollback() { state_->Rollback(); }
bool TFDTransaction::Active() const { return state_->Active(); }
bool TFDTransaction::ReadOnly() const { return state_->readOnly; }

}  // namespace zori::db
