#pragma once
// Owners of the client library's handles. Each releases its handle when destroyed, so a
// failure half-way through opening anything leaves nothing open. Releasing never throws:
// a connection already lost cannot be released more than the library allows.
#include <ibase.h>

#include <utility>

namespace zori::db {

template <typename Handle, void (*Release)(Handle*)>
class TIscHandle {
public:
    TIscHandle() = default;
    TIscHandle(const TIscHandle&) = delete;
    TIscHandle& operator=(const TIscHandle&) = delete;
    TIscHandle(TIscHandle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    TIscHandle& operator=(TIscHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    ~TIscHandle() { reset(); }

    // Address the library writes a new handle to; the owner must be empty.
    Handle* out() { return &handle_; }
    Handle* ptr() { return &handle_; }
    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    // Forgets the handle after the library has already released it (commit, detach, close).
    void forget() { handle_ = 0; }
    void reset() {
        if (handle_ != 0) Release(&handle_);
        handle_ = 0;
    }

private:
    Handle handle_ = 0;
};

namespace detail {
inline void DetachDatabase(isc_db_handle* handle) {
    ISC_STATUS_ARRAY status{};
    isc_detach_database(status, handle);
}
// An unfinished transaction is undone; if the connection is gone the client still frees
// its side of the handle.
inline void RollbackTransaction(isc_tr_handle* handle) {
    ISC_STATUS_ARRAY status{};
    if (isc_rollback_transaction(status, handle) != 0 && *handle != 0) {
        fb_disconnect_transaction(status, handle);
    }
}
inline void DropStatement(isc_stmt_handle* handle) {
    ISC_STATUS_ARRAY status{};
    isc_dsql_free_statement(status, handle, DSQL_drop);
}
// A blob being written is discarded; one being read is simply released.
inline void CancelBlob(isc_blob_handle* handle) {
    ISC_STATUS_ARRAY status{};
    isc_cancel_blob(status, handle);
}
}  // namespace detail

using TAttachmentHandle = TIscHandle<isc_db_handle, detail::DetachDatabase>;
using TTransactionHandle = TIscHandle<isc_tr_handle, detail::RollbackTransaction>;
using TStatementHandle = TIscHandle<isc_stmt_handle, detail::DropStatement>;
using TBlobHandle = TIscHandle<isc_blob_handle, detail::CancelBlob>;

}  // namespace zori::db
