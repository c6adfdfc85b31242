#pragma once
// The inside of a TFDQuery, shared by its two units: TFDQuery.cpp (parameters, statements,
// the cursor, ExecSQL) and TFDQueryEditing.cpp (Edit, Append, Post and the UPDATE or INSERT
// they build). Internal to the database layer.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/database/DatabaseInternals.h"
#include "platform/database/FirebirdValues.h"
#include "platform/database/NamedParameters.h"
#include "platform/database/PreparedStatement.h"
#include "platform/database/TFDQuery.h"

namespace zori::db {

class TFDQuery::TImpl final : public detail::TStatementOwner {
public:
    TImpl(TFDQuery& self, TFDConnection& connection, TFDTransaction& read, TFDTransaction& update);
    ~TImpl();

    // --- parameters --------------------------------------------------------------------
    void SyncParams();
    TParam& ParamByName(std::string_view name);
    void BindParams(detail::TTransactionState& transaction);

    // --- the statement -----------------------------------------------------------------
    void Prepare(detail::TTransactionState& transaction);
    detail::TPreparedStatement& Main() { return *current_; }
    void BuildFields(std::vector<TColumnInfo> columns);
    void ReleaseStatements() noexcept override;
    // Asks the server how many rows the last ExecSQL (or insert) changed, if not known yet.
    void CountPendingRows() const;
    void ForgetConnection() noexcept override { connection_ = nullptr; }
    void RequireConnection() const;
    TWireContext Context(detail::TTransactionState& transaction);
    void ExecSQL();

    // --- the cursor --------------------------------------------------------------------
    void Open();
    // Binds the parameters and runs the current statement in `transaction` with a cursor open
    // on its rows.
    void ExecuteAsCursor(detail::TTransactionState& transaction);
    // The first row with its BLOBs in it, and a look at the next. A statement that gives one
    // row is done (no BLOB cost a round trip of its own). One that gives more, or whose row
    // did not come whole (TBlobsWithRow), runs again with its BLOBs by id before the caller
    // has seen any of its rows: a row once handed over could not be fetched again. Any other
    // failure of the fetch stands.
    void FetchFirstWithBlobsInline();
    void Fetch();
    // The fetched row into the fields.
    void ReadRow();
    // The row in the statement's output into the fields, its BLOBs read in `transaction`.
    void ReadRowIn(detail::TTransactionState& transaction);
    void CloseCursor() noexcept;
    void CloseCursorOf(const detail::TTransactionState& transaction) noexcept override {
        if (cursorOpen_ && cursorTransaction_ == &transaction) CloseCursor();
    }
    bool HasCursorIn(const detail::TTransactionState& transaction) const override {
        return cursorOpen_ && cursorTransaction_ == &transaction;
    }
    void Close() noexcept;
    void RequireActive() const;
    void Next();
    TField* FindField(std::string_view name);
    TField& FieldByName(std::string_view name);

    // --- editing -------------------------------------------------------------------------
    void Edit();
    void Append();
    void Cancel();
    void CheckEditing(const TField& field) const;
    void Post();

    // --- state -----------------------------------------------------------------------------
    bool Active() const { return active_; }
    TDataSetState State() const { return state_; }
    bool Eof() const { return !active_ || eof_; }
    bool IsEmpty() const { return !active_ || !hasRow_; }
    bool Prepared() const { return current_ != nullptr; }
    int RowsAffected() const;
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index);

private:
    // The values of the fields an UPDATE or INSERT binds, in the order of its "?".
    using TBindings = std::vector<std::pair<TField*, const TFieldValue*>>;

    const std::string& UpdateTable() const;
    bool IsTrimmable(const TField& field) const;
    // A text longer than its column fails the write unless the column may be cut.
    void FitText(TField& field, const std::string& table) const;
    std::string InsertText(const std::string& table, const std::vector<TField*>& written, TBindings& bindings) const;
    std::string UpdateText(const std::string& table, const std::vector<TField*>& written, TBindings& bindings);
    detail::TPreparedStatement& PrepareWrite(const std::string& sql, std::size_t inputs);
    void FinishPost(bool inserted);

    TFDQuery& self_;
    detail::TConnectionState* connection_;
    detail::TTransactionState* read_;
    detail::TTransactionState* update_;

    // Parameters of the text in paramsSql_.
    bool paramsParsed_ = false;
    std::string paramsSql_;
    TParsedSql parsed_;
    std::vector<std::unique_ptr<TParam>> params_;
    std::vector<std::size_t> paramOfPosition_;

    // Every text the query ran since it was last unprepared, kept prepared so that going back
    // to a text costs no new prepare; current_ is the one of preparedSql_. The writes Post
    // prepared, by their text.
    std::map<std::string, std::unique_ptr<detail::TPreparedStatement>> statements_;
    detail::TPreparedStatement* current_ = nullptr;
    std::string preparedSql_;
    std::map<std::string, std::unique_ptr<detail::TPreparedStatement>> writes_;
    std::vector<std::unique_ptr<TField>> fields_;

    bool active_ = false;
    bool cursorOpen_ = false;
    // The open cursor is known to hold no row after the current one (FetchFirstWithBlobsInline
    // looked): the next fetch is its end.
    bool lastRowRead_ = false;
    bool hasRow_ = false;
    bool eof_ = true;
    detail::TTransactionState* cursorTransaction_ = nullptr;
    TDataSetState state_ = TDataSetState::dsInactive;
    // Rows changed by the last ExecSQL or Post; while pendingRows_ is set, the statement
    // whose last execution has not been counted yet.
    mutable int rowsAffected_ = 0;
    mutable detail::TPreparedStatement* pendingRows_ = nullptr;
};

}  // namespace zori::db
