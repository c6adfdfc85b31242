/*
 * Runs a query's SQL text through Firebird's dynamic SQL calls, with TFDQuery passing its calls on
 * to TImpl. The text is parsed for parameters, prepared or taken from the statements kept by text,
 * bound and executed, and rows are copied from the output buffer into the fields. Open works in
 * the read transaction and leaves a cursor for Next to advance; ExecSQL works in the update
 * transaction and commits. Both share the current statement, the fields and the cursor flags, so
 * each starts by closing what was open.
 */
#include "platform/database/TFDQuery.h"

#include <algorithm>

#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"
#include "platform/database/FirebirdStatus.h"
#include "platform/database/TFDConnection.h"
#include "platform/database/TFDQueryImpl.h"
#include "platform/database/TFDTransaction.h"

namespace zori::db {
namespace {

// What isc_dsql_fetch returns when no row is left; it is an ordinary end, so it is tested before
// the status vector is checked for errors.
constexpr ISC_STATUS kFetchEnd = 100;

}  // namespace

TFDQuery::TImpl::TImpl(TFDQuery& self, TFDConnection& connection, TFDTransaction& read, TFDTransaction& update)
    : self_(self), connection_(&connection.Internal()), read_(&read.Internal()), update_(&update.Internal()) {
    // The connection keeps this raw pointer to release the statements when it closes, so the
    // destructor has to take it out again.
    connection_->queries.push_back(this);
}

TFDQuery::TImpl::~TImpl() {
    // The connection was destroyed first: its list no longer exists, and there is nothing to
    // unlink from.
    if (connection_ == nullptr) return;
    ReleaseStatements();
    auto& list = connection_->queries;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFDQuery::TImpl::RequireActive() const {
    if (!active_) throw EFDException("A consulta não está aberta");
}

void TFDQuery::TImpl::SyncParams() {
    // While the text is unchanged the parameters and their values survive from run to run. A
    // changed text discards them, along with references from ParamByName. The flag tells a text
    // never parsed from an empty one.
    if (paramsParsed_ && paramsSql_ == self_.SQL) return;
    parsed_ = ParseNamedParameters(self_.SQL);
    params_.clear();
    paramOfPosition_.clear();
    for (const auto& name : parsed_.names) {
        // A name used several times gets one TParam but one entry for each position: names A, B, A
        // give two parameters and the positions 0, 1, 0.
        auto found =
            std::find_if(params_.begin(), params_.end(), [&name](const auto& param) { return param->Name() == name; });
        if (found == params_.end()) {
            params_.push_back(std::make_unique<TParam>(name));
            found = params_.end() - 1;
        }
        paramOfPosition_.push_back(static_cast<std::size_t>(found - params_.begin()));
    }
    paramsSql_ = self_.SQL;
    paramsParsed_ = true;
}

TParam& TFDQuery::TImpl::ParamByName(std::string_view name) {
    SyncParams();
    for (auto& param : params_) {
        if (SameText(param->Name(), name)) return *param;
    }
    throw EFDException("Parâmetro " + std::string(name) + " não encontrado");
}

void TFDQuery::TImpl::BindParams(detail::TTransactionState& transaction) {
    const TWireContext context = Context(transaction);
    const TConnectionCharset& charset = *connection_->charset;
    for (std::size_t i = 0; i < paramOfPosition_.size(); ++i) {
        const TParam& param = *params_[paramOfPosition_[i]];
        const detail::TDescribedInput& described = Main().described[i];
        const int index = static_cast<int>(i);
        XSQLVAR& var = Main().input[index];
        // The buffer is reused between runs, so the type the server described is put back before
        // binding, whatever an earlier value left there.
        var.sqltype = described.sqltype;
        var.sqlsubtype = described.subtype;
        var.sqlscale = described.scale;
        var.sqllen = described.length;
        switch (param.Kind()) {
            case TParam::TKind::Null: Main().input.BindNull(index); break;
            case TParam::TKind::Text:
                if (detail::IsBlob(described)) {
                    // Text for a BLOB of subtype 1 is converted to the connection's character set;
                    // for other subtypes the bytes go as they are.
                    BindBlob(Main().input, index, described.subtype == 1 ? charset.ToWire(param.Text()) : param.Text(),
                             described.subtype, context);
                } else {
                    BindText(Main().input, index, charset.ToWire(param.Text()), charset.Id());
                }
                break;
            case TParam::TKind::Integer: BindInteger(Main().input, index, param.Integer(), 0); break;
            case TParam::TKind::Decimal: BindInteger(Main().input, index, param.Integer(), 4); break;
            case TParam::TKind::Float: BindDouble(Main().input, index, param.Real()); break;
            case TParam::TKind::DateTime: {
                // The low bit of sqltype only marks a nullable column, so it is cleared before
                // comparing: 571 becomes 570, SQL_TYPE_DATE. Targets other than a date or a time
                // are bound as a timestamp.
                const short type = described.sqltype & ~1;
                const TFieldType as = type == SQL_TYPE_DATE   ? TFieldType::ftDate
                                      : type == SQL_TYPE_TIME ? TFieldType::ftTime
                                                              : TFieldType::ftTimestamp;
                BindDateTime(Main().input, index, as, TDateTime(param.Real()));
                break;
            }
            case TParam::TKind::Bytes:
                if (detail::IsBlob(described)) {
                    BindBlob(Main().input, index, param.Text(), described.subtype, context);
                } else {
                    BindText(Main().input, index, param.Text(), 1);
                }
                break;
        }
    }
}

void TFDQuery::TImpl::Prepare(detail::TTransactionState& transaction) {
    SyncParams();
    // ReleaseStatements sets current_ to null, so this shortcut cannot hand back a released
    // statement.
    if (current_ != nullptr && preparedSql_ == self_.SQL) return;
    RequireConnection();
    auto found = statements_.find(self_.SQL);
    if (found == statements_.end()) {
        auto prepared = std::make_unique<detail::TPreparedStatement>();
        detail::PrepareStatement(*prepared, *connection_, transaction, parsed_.sql, parsed_.names.size());
        detail::DescribeOutput(*prepared, *connection_->charset, parsed_.sql);
        // Stored only once preparing and describing have both succeeded, so a failure leaves no
        // half-made statement to be found under this text.
        found = statements_.emplace(self_.SQL, std::move(prepared)).first;
    }
    // The columns are passed as a copy, because BuildFields moves from them and the kept statement
    // needs its own when the SQL returns to it.
    BuildFields(found->second->columns);
    current_ = found->second.get();
    preparedSql_ = self_.SQL;
}

void TFDQuery::TImpl::BuildFields(std::vector<TColumnInfo> columns) {
    const bool sameNames =
        columns.size() == fields_.size() &&
        std::equal(columns.begin(), columns.end(), fields_.begin(),
                   [](const TColumnInfo& column, const auto& field) { return column.fieldName == field->FieldName(); });
    if (sameNames) {
        // The same fields stay the same objects, so references the caller holds stay valid.
        for (std::size_t i = 0; i < columns.size(); ++i) fields_[i]->column_ = std::move(columns[i]);
        return;
    }
    fields_.clear();
    for (auto& column : columns) fields_.push_back(std::make_unique<TField>(self_, std::move(column)));
}

void TFDQuery::TImpl::ReleaseStatements() noexcept {
    // The cursor is closed while current_ still points to its statement, which is destroyed
    // further down.
    Close();
    // The count of the last execution goes with its statement; asked now, it stays known.
    try {
        CountPendingRows();
    } catch (...) {
        // The pointer has to go even when the count could not be read, since it leads to a
        // statement released below.
        pendingRows_ = nullptr;
    }
    writes_.clear();
    statements_.clear();
    current_ = nullptr;
    preparedSql_.clear();
}

// pendingRows_ is the statement whose count has not been asked for yet. If asking throws, it stays
// set and the next call asks again.
void TFDQuery::TImpl::CountPendingRows() const {
    if (pendingRows_ == nullptr) return;
    rowsAffected_ = detail::RowsChanged(pendingRows_->handle);
    pendingRows_ = nullptr;
}

void TFDQuery::TImpl::RequireConnection() const {
    if (connection_ == nullptr) throw EFDException("A conexão com o banco de dados não existe mais");
    connection_->RequireConnected();
}

TWireContext TFDQuery::TImpl::Context(detail::TTransactionState& transaction) {
    return TWireContext{connection_->Handle(), transaction.Handle(), &*connection_->charset};
}

void TFDQuery::TImpl::Open() {
    Close();
    RequireConnection();
    // Preparing needs a running transaction, so this comes first.
    read_->EnsureStarted();
    Prepare(*read_);
    if (!detail::ReturnsRows(Main().type)) {
        throw EFDException("O comando não retorna registros; use ExecSQL");
    }
    try {
        // This very statement may still hold the unread count of an ExecSQL, and running it again
        // would replace that count.
        if (pendingRows_ == current_) CountPendingRows();
        const bool withRow = Main().blobs.WithRow();
        // The output has to be described before execution, since this decides whether BLOBs come
        // with the row or by id.
        Main().blobs.DescribeFor(Main().output, withRow);
        ExecuteAsCursor(*read_);
        active_ = true;
        eof_ = false;
        state_ = TDataSetState::dsBrowse;
        if (withRow) {
            FetchFirstWithBlobsInline();
        } else {
            Fetch();
        }
    } catch (...) {
        Close();
        throw;
    }
}

// Reads the first row with its BLOBs inside it, then fetches once more to see whether it was the
// only one. If so, the result is complete; otherwise the statement runs again with BLOBs by id.
// With three rows, the first is read, the second is met by the extra fetch, and after the rerun
// Fetch delivers the first again and Next the others.
void TFDQuery::TImpl::FetchFirstWithBlobsInline() {
    TBlobsWithRow& blobs = Main().blobs;
    TStatusVector status;
    if (isc_dsql_fetch(status.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get()) == kFetchEnd) {
        eof_ = true;
        CloseCursor();
        return;
    }
    if (status.Failed()) {
        // A row too large for the buffer is no failure here; it falls through to the second run.
        if (!blobs.DidNotFit(status)) {
            CloseCursor();
            CheckStatus(status);
        }
    } else if (blobs.CameWhole(Main().output)) {
        // The row must be copied into the fields now, because the next fetch writes to the same
        // output buffer.
        ReadRow();
        TStatusVector next;
        if (isc_dsql_fetch(next.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get()) == kFetchEnd) {
            // The cursor is already at its end, so the coming Fetch must report the end without
            // asking the server.
            lastRowRead_ = true;
            return;
        }
        blobs.GaveMoreRows();
    }
    // The open cursor has to be closed before its statement can be executed again, and the row
    // already copied no longer counts.
    CloseCursor();
    hasRow_ = false;
    blobs.DescribeFor(Main().output, false);
    ExecuteAsCursor(*read_);
    Fetch();
}

void TFDQuery::TImpl::ExecuteAsCursor(detail::TTransactionState& transaction) {
    BindParams(transaction);
    detail::Execute(Main(), transaction, false);
    cursorOpen_ = true;
    // Later rows are read in the transaction the cursor was opened in, because their BLOBs are
    // fetched through it.
    cursorTransaction_ = &transaction;
}

void TFDQuery::TImpl::Fetch() {
    if (!cursorOpen_ || lastRowRead_) {
        eof_ = true;
        CloseCursor();
        return;
    }
    TStatusVector status;
    const ISC_STATUS result = isc_dsql_fetch(status.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get());
    if (result == kFetchEnd) {
        eof_ = true;
        CloseCursor();
        return;
    }
    if (status.Failed()) {
        // The error stays in the local status vector, as CloseCursor uses one of its own, so it
        // can still be thrown afterwards.
        CloseCursor();
        CheckStatus(status);
    }
    ReadRow();
}

void TFDQuery::TImpl::ReadRow() {
    ReadRowIn(*cursorTransaction_);
    hasRow_ = true;
}

void TFDQuery::TImpl::ReadRowIn(detail::TTransactionState& transaction) {
    const TWireContext context = Context(transaction);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        TField& field = *fields_[i];
        field.value_ = ReadColumn(Main().output, static_cast<int>(i), field.column_, context);
        // The value as read is kept beside the current one, so a later assignment does not lose
        // it.
        field.original_ = field.value_;
        field.assigned_ = false;
    }
}

void TFDQuery::TImpl::CloseCursor() noexcept {
    lastRowRead_ = false;
    if (!cursorOpen_) return;
    TStatusVector status;
    // DSQL_close ends only the cursor and keeps the statement prepared for the next run. An error
    // is ignored, as this also runs while another one is being reported.
    isc_dsql_free_statement(status.get(), Main().handle.ptr(), DSQL_close);
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
}

// Empties the fields but keeps the field objects, the prepared statements and a pending row count,
// so reopening is cheap and RowsAffected still answers.
void TFDQuery::TImpl::Close() noexcept {
    CloseCursor();
    active_ = false;
    hasRow_ = false;
    eof_ = true;
    state_ = TDataSetState::dsInactive;
    for (auto& field : fields_) {
        field->value_ = TFieldValue{};
        field->original_ = TFieldValue{};
        field->assigned_ = false;
    }
}

// At the end this does nothing. The step past the last row sets only the end flag, and the fields
// go on showing that last row.
void TFDQuery::TImpl::Next() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) throw EFDException("A consulta está em edição; use Post ou Cancel");
    if (!eof_) Fetch();
}

TField* TFDQuery::TImpl::FindField(std::string_view name) {
    for (auto& field : fields_) {
        if (SameText(field->FieldName(), name)) return field.get();
    }
    return nullptr;
}

TField& TFDQuery::TImpl::FieldByName(std::string_view name) {
    if (TField* field = FindField(name)) return *field;
    throw EFDException("Campo " + std::string(name) + " não encontrado");
}

void TFDQuery::TImpl::ExecSQL() {
    Close();
    RequireConnection();
    // Started outside the try block: if this fails, there is no statement to roll back.
    update_->EnsureStarted();
    try {
        Prepare(*update_);
        if (detail::ReturnsRows(Main().type)) {
            // Its rows are not wanted: the cursor is closed at once.
            ExecuteAsCursor(*update_);
            CloseCursor();
        } else {
            BindParams(*update_);
            // Output columns without a cursor mean the statement gives back one row during
            // execution itself, as UPDATE ... RETURNING does.
            const bool returnsItsRow = Main().output.Count() > 0;
            detail::Execute(Main(), *update_, returnsItsRow);
            // Read before the commit, while the transaction its BLOBs would be read in is open.
            if (returnsItsRow) ReadRowIn(*update_);
        }
        // Counted only when asked for: most callers never ask, and asking is a round trip.
        pendingRows_ = current_;
        // A failing commit also lands in the handler below, which drops the pending count set just
        // before.
        update_->CommitStatement();
    } catch (...) {
        // A failed statement changed nothing, and gives back no row.
        Close();
        rowsAffected_ = 0;
        pendingRows_ = nullptr;
        update_->RollbackStatement();
        throw;
    }
}

// The first call asks the server and keeps the answer, say 3; later calls return that 3 without
// another round trip.
int TFDQuery::TImpl::RowsAffected() const {
    CountPendingRows();
    return rowsAffected_;
}

TField& TFDQuery::TImpl::Fields(int index) {
    // A negative index is refused before the cast, which would turn -1 into a huge unsigned
    // number.
    if (index < 0 || index >= FieldCount())
        throw EFDException("Índice de campo fora da faixa: " + std::to_string(index));
    return *fields_[static_cast<std::size_t>(index)];
}

TFDQuery::TFDQuery(TFDConnection& connection, TFDTransaction& readTransaction, TFDTransaction& updateTransaction)
    : impl_(std::make_unique<TImpl>(*this, connection, readTransaction, updateTransaction)) {}

// Defined here because destroying the unique_ptr needs the complete TImpl, which the header only
// declares.
TFDQuery::~TFDQuery() = default;

TParam& TFDQuery::ParamByName(std::string_view name) { return impl_->ParamByName(name); }
void TFDQuery::Open() { impl_->Open(); }
void TFDQuery::Close() noexcept { impl_->Close(); }
bool TFDQuery::Active() const { return impl_->Active(); }
TDataSetState TFDQuery::State() const { return impl_->State(); }
bool TFDQuery::Eof() const { return impl_->Eof(); }
bool TFDQuery::IsEmpty() const { return impl_->IsEmpty(); }
void TFDQuery::Next() { impl_->Next(); }
TField& TFDQuery::FieldByName(std::string_view name) { return impl_->FieldByName(name); }
TField* TFDQuery::FindField(std::string_view name) { return impl_->FindField(name); }
int TFDQuery::FieldCount() const { return impl_->FieldCount(); }
TField& TFDQuery::Fields(int index) { return impl_->Fields(index); }
void TFDQuery::ExecSQL() { impl_->ExecSQL(); }
int TFDQuery::RowsAffected() const { return impl_->RowsAffected(); }
bool TFDQuery::Prepared() const { return impl_->Prepared(); }
// The same release the connection performs on closing, so a pending row count is fetched first
// here too.
void TFDQuery::Unprepare() noexcept { impl_->ReleaseStatements(); }

}  // namespace zori::db
