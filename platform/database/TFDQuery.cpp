#include "platform/database/TFDQuery.h"

#include <algorithm>
#include <map>

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/database/BlobsWithRow.h"
#include "platform/database/DatabaseInternals.h"
#include "platform/database/EFDException.h"
#include "platform/database/FirebirdStatus.h"
#include "platform/database/FirebirdValues.h"
#include "platform/database/NamedParameters.h"
#include "platform/database/SqlDescriptor.h"
#include "platform/database/StatementEffects.h"
#include "platform/database/TFDConnection.h"
#include "platform/database/TFDTransaction.h"

namespace zori::db {
namespace {

constexpr ISC_STATUS kFetchEnd = 100;

// The type the statement expects for an input, kept so each execution can bind afresh.
struct TDescribedInput {
    short sqltype = 0;
    short subtype = 0;
    short scale = 0;
    short length = 0;
};

struct TPreparedStatement {
    TStatementHandle handle;
    TSqlDescriptor output;
    TSqlDescriptor input;
    std::vector<TDescribedInput> described;
    int type = 0;  // isc_info_sql_stmt_*
    // The columns as the statement describes them, whatever form its BLOBs take on the wire.
    std::vector<TColumnInfo> columns;
    // How its BLOBs come, for a statement that returns rows.
    TBlobsWithRow blobs;
};

long ReadInfoInteger(const char* data, short length) { return isc_vax_integer(data, length); }

int StatementType(TStatementHandle& statement) {
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    TStatusVector status;
    isc_dsql_sql_info(status.get(), statement.ptr(), sizeof items, items, sizeof buffer, buffer);
    CheckStatus(status);
    if (buffer[0] != isc_info_sql_stmt_type) return 0;
    const auto length = static_cast<short>(ReadInfoInteger(buffer + 1, 2));
    return static_cast<int>(ReadInfoInteger(buffer + 3, length));
}

// Rows the statement's last execution inserted, updated or deleted.
int RowsChanged(TStatementHandle& statement) {
    const char items[] = {isc_info_sql_records};
    char buffer[64] = {};
    TStatusVector status;
    isc_dsql_sql_info(status.get(), statement.ptr(), sizeof items, items, sizeof buffer, buffer);
    CheckStatus(status);
    if (buffer[0] != isc_info_sql_records) return 0;
    const auto total = static_cast<std::size_t>(ReadInfoInteger(buffer + 1, 2));
    long rows = 0;
    std::size_t pos = 3;
    const std::size_t end = std::min(sizeof buffer, 3 + total);
    while (pos + 3 <= end && buffer[pos] != isc_info_end) {
        const char item = buffer[pos];
        const auto length = static_cast<short>(ReadInfoInteger(buffer + pos + 1, 2));
        const long count = ReadInfoInteger(buffer + pos + 3, length);
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count) {
            rows += count;
        }
        pos += 3 + static_cast<std::size_t>(length);
    }
    return static_cast<int>(rows);
}

bool ReturnsRows(int statementType) {
    return statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
}

bool IsBlob(const TDescribedInput& input) { return (input.sqltype & ~1) == SQL_BLOB; }

std::string QuoteIdentifier(std::string_view name, unsigned short dialect) {
    if (dialect < 3) return std::string(name);
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

// Prepares `sql` (already named-parameter free) and describes its columns and inputs.
void PrepareStatement(TPreparedStatement& prepared, detail::TConnectionState& connection,
                      detail::TTransactionState& transaction, std::string_view sql, std::size_t expectedInputs) {
    TStatusVector status;
    TStatementHandle handle;
    isc_dsql_allocate_statement(status.get(), connection.Handle(), handle.out());
    CheckStatus(status);
    const std::string wire = connection.charset->ToWire(sql);
    prepared.output.Reserve(1);
    isc_dsql_prepare(status.get(), transaction.Handle(), handle.ptr(), 0, wire.c_str(), connection.dialect,
                     prepared.output.get());
    CheckStatus(status);
    if (prepared.output.Count() > prepared.output.Capacity()) {
        prepared.output.Reserve(prepared.output.Count());
        isc_dsql_describe(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.output.get());
        CheckStatus(status);
    }
    prepared.input.Reserve(static_cast<int>(expectedInputs));
    isc_dsql_describe_bind(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.input.get());
    CheckStatus(status);
    if (prepared.input.Count() > prepared.input.Capacity()) {
        prepared.input.Reserve(prepared.input.Count());
        isc_dsql_describe_bind(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.input.get());
        CheckStatus(status);
    }
    if (static_cast<std::size_t>(prepared.input.Count()) != expectedInputs) {
        throw EFDException("O comando espera " + std::to_string(prepared.input.Count()) +
                           " parâmetros, mas o texto nomeia " + std::to_string(expectedInputs));
    }
    prepared.described.clear();
    for (int i = 0; i < prepared.input.Count(); ++i) {
        const XSQLVAR& var = prepared.input[i];
        prepared.described.push_back({var.sqltype, var.sqlsubtype, var.sqlscale, var.sqllen});
    }
    prepared.type = StatementType(handle);
    prepared.handle = std::move(handle);
}

// After the prepare of `sql`: the columns as described, and, for a statement that returns
// rows, the form its BLOBs come in.
void DescribeOutput(TPreparedStatement& prepared, const TConnectionCharset& charset, std::string_view sql) {
    prepared.columns.clear();
    for (int i = 0; i < prepared.output.Count(); ++i)
        prepared.columns.push_back(DescribeColumn(prepared.output[i], charset));
    if (ReturnsRows(prepared.type)) {
        prepared.blobs.Describe(prepared.output, charset, RunsWithoutEffects(sql));
    } else {
        prepared.output.AllocateOutputBuffers();
    }
}

void Execute(TPreparedStatement& prepared, detail::TTransactionState& transaction, bool withOutput) {
    TStatusVector status;
    XSQLDA* input = prepared.input.Count() > 0 ? prepared.input.get() : nullptr;
    if (withOutput) {
        isc_dsql_execute2(status.get(), transaction.Handle(), prepared.handle.ptr(), SQLDA_VERSION1, input,
                          prepared.output.get());
    } else {
        isc_dsql_execute(status.get(), transaction.Handle(), prepared.handle.ptr(), SQLDA_VERSION1, input);
    }
    CheckStatus(status);
}

}  // namespace

class TFDQuery::TImpl final : public detail::TStatementOwner {
public:
    TImpl(TFDQuery& self, TFDConnection& connection, TFDTransaction& read, TFDTransaction& update)
        : self_(self), connection_(&connection.Internal()), read_(&read.Internal()), update_(&update.Internal()) {
        connection_->queries.push_back(this);
    }

    ~TImpl() {
        if (connection_ == nullptr) return;
        ReleaseStatements();
        auto& list = connection_->queries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // --- parameters --------------------------------------------------------------------

    void SyncParams() {
        if (paramsParsed_ && paramsSql_ == self_.SQL) return;
        parsed_ = ParseNamedParameters(self_.SQL);
        params_.clear();
        paramOfPosition_.clear();
        for (const auto& name : parsed_.names) {
            auto found = std::find_if(params_.begin(), params_.end(),
                                      [&name](const auto& param) { return param->Name() == name; });
            if (found == params_.end()) {
                params_.push_back(std::make_unique<TParam>(name));
                found = params_.end() - 1;
            }
            paramOfPosition_.push_back(static_cast<std::size_t>(found - params_.begin()));
        }
        paramsSql_ = self_.SQL;
        paramsParsed_ = true;
    }

    TParam& ParamByName(std::string_view name) {
        SyncParams();
        for (auto& param : params_) {
            if (SameText(param->Name(), name)) return *param;
        }
        throw EFDException("Parâmetro " + std::string(name) + " não encontrado");
    }

    void BindParams(detail::TTransactionState& transaction) {
        const TWireContext context = Context(transaction);
        const TConnectionCharset& charset = *connection_->charset;
        for (std::size_t i = 0; i < paramOfPosition_.size(); ++i) {
            const TParam& param = *params_[paramOfPosition_[i]];
            const TDescribedInput& described = Main().described[i];
            const int index = static_cast<int>(i);
            XSQLVAR& var = Main().input[index];
            var.sqltype = described.sqltype;
            var.sqlsubtype = described.subtype;
            var.sqlscale = described.scale;
            var.sqllen = described.length;
            switch (param.Kind()) {
                case TParam::TKind::Null: Main().input.BindNull(index); break;
                case TParam::TKind::Text:
                    if (IsBlob(described)) {
                        BindBlob(Main().input, index,
                                 described.subtype == 1 ? charset.ToWire(param.Text()) : param.Text(),
                                 described.subtype, context);
                    } else {
                        BindText(Main().input, index, charset.ToWire(param.Text()), charset.Id());
                    }
                    break;
                case TParam::TKind::Integer: BindInteger(Main().input, index, param.Integer(), 0); break;
                case TParam::TKind::Decimal: BindInteger(Main().input, index, param.Integer(), 4); break;
                case TParam::TKind::Float: BindDouble(Main().input, index, param.Real()); break;
                case TParam::TKind::DateTime: {
                    const short type = described.sqltype & ~1;
                    const TFieldType as = type == SQL_TYPE_DATE   ? TFieldType::ftDate
                                          : type == SQL_TYPE_TIME ? TFieldType::ftTime
                                                                  : TFieldType::ftTimestamp;
                    BindDateTime(Main().input, index, as, TDateTime(param.Real()));
                    break;
                }
                case TParam::TKind::Bytes:
                    if (IsBlob(described)) {
                        BindBlob(Main().input, index, param.Text(), described.subtype, context);
                    } else {
                        BindText(Main().input, index, param.Text(), 1);
                    }
                    break;
            }
        }
    }

    // --- the statement -----------------------------------------------------------------

    void Prepare(detail::TTransactionState& transaction) {
        SyncParams();
        if (current_ != nullptr && preparedSql_ == self_.SQL) return;
        RequireConnection();
        auto found = statements_.find(self_.SQL);
        if (found == statements_.end()) {
            auto prepared = std::make_unique<TPreparedStatement>();
            PrepareStatement(*prepared, *connection_, transaction, parsed_.sql, parsed_.names.size());
            DescribeOutput(*prepared, *connection_->charset, parsed_.sql);
            found = statements_.emplace(self_.SQL, std::move(prepared)).first;
        }
        BuildFields(found->second->columns);
        current_ = found->second.get();
        preparedSql_ = self_.SQL;
    }

    TPreparedStatement& Main() { return *current_; }

    void BuildFields(std::vector<TColumnInfo> columns) {
        const bool sameNames =
            columns.size() == fields_.size() && std::equal(columns.begin(), columns.end(), fields_.begin(),
                                                           [](const TColumnInfo& column, const auto& field) {
                                                               return column.fieldName == field->FieldName();
                                                           });
        if (sameNames) {
            // The same fields stay the same objects, so references the caller holds stay valid.
            for (std::size_t i = 0; i < columns.size(); ++i) fields_[i]->column_ = std::move(columns[i]);
            return;
        }
        fields_.clear();
        for (auto& column : columns) fields_.push_back(std::make_unique<TField>(self_, std::move(column)));
    }

    void ReleaseStatements() noexcept override {
        Close();
        // The count of the last execution goes with its statement; asked now, it stays known.
        try {
            CountPendingRows();
        } catch (...) {
            pendingRows_ = nullptr;
        }
        writes_.clear();
        statements_.clear();
        current_ = nullptr;
        preparedSql_.clear();
    }

    // Asks the server how many rows the last ExecSQL (or insert) changed, if not known yet.
    void CountPendingRows() const {
        if (pendingRows_ == nullptr) return;
        rowsAffected_ = RowsChanged(pendingRows_->handle);
        pendingRows_ = nullptr;
    }

    void ForgetConnection() noexcept override { connection_ = nullptr; }

    void RequireConnection() const {
        if (connection_ == nullptr) throw EFDException("A conexão com o banco de dados não existe mais");
        connection_->RequireConnected();
    }

    TWireContext Context(detail::TTransactionState& transaction) {
        return TWireContext{connection_->Handle(), transaction.Handle(), &*connection_->charset};
    }

    // --- the cursor --------------------------------------------------------------------

    void Open() {
        Close();
        RequireConnection();
        read_->EnsureStarted();
        Prepare(*read_);
        if (!ReturnsRows(Main().type)) {
            throw EFDException("O comando não retorna registros; use ExecSQL");
        }
        try {
            if (pendingRows_ == current_) CountPendingRows();
            const bool withRow = Main().blobs.WithRow();
            Main().blobs.DescribeFor(Main().output, withRow);
            BindParams(*read_);
            Execute(Main(), *read_, false);
            cursorOpen_ = true;
            cursorTransaction_ = read_;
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

    // The first row with its BLOBs in it, and a look at the next. A statement that gives one
    // row is done (no BLOB cost a round trip of its own). One that gives more, or whose row
    // did not come whole (TBlobsWithRow), runs again with its BLOBs by id before the caller
    // has seen any of its rows: a row once handed over could not be fetched again. Any other
    // failure of the fetch stands.
    void FetchFirstWithBlobsInline() {
        TBlobsWithRow& blobs = Main().blobs;
        TStatusVector status;
        if (isc_dsql_fetch(status.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get()) == kFetchEnd) {
            eof_ = true;
            CloseCursor();
            return;
        }
        if (status.Failed()) {
            if (!blobs.DidNotFit(status)) {
                CloseCursor();
                CheckStatus(status);
            }
        } else if (blobs.CameWhole(Main().output)) {
            ReadRow();
            TStatusVector next;
            if (isc_dsql_fetch(next.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get()) == kFetchEnd) {
                lastRowRead_ = true;
                return;
            }
            blobs.GaveMoreRows();
        }
        CloseCursor();
        hasRow_ = false;
        blobs.DescribeFor(Main().output, false);
        BindParams(*read_);
        Execute(Main(), *read_, false);
        cursorOpen_ = true;
        cursorTransaction_ = read_;
        Fetch();
    }

    void Fetch() {
        if (!cursorOpen_ || lastRowRead_) {
            eof_ = true;
            CloseCursor();
            return;
        }
        TStatusVector status;
        const ISC_STATUS result =
            isc_dsql_fetch(status.get(), Main().handle.ptr(), SQLDA_VERSION1, Main().output.get());
        if (result == kFetchEnd) {
            eof_ = true;
            CloseCursor();
            return;
        }
        if (status.Failed()) {
            CloseCursor();
            CheckStatus(status);
        }
        ReadRow();
    }

    // The fetched row into the fields.
    void ReadRow() {
        const TWireContext context = Context(*cursorTransaction_);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            TField& field = *fields_[i];
            field.value_ = ReadColumn(Main().output, static_cast<int>(i), field.column_, context);
            field.original_ = field.value_;
            field.assigned_ = false;
        }
        hasRow_ = true;
    }

    void CloseCursor() noexcept {
        lastRowRead_ = false;
        if (!cursorOpen_) return;
        TStatusVector status;
        isc_dsql_free_statement(status.get(), Main().handle.ptr(), DSQL_close);
        cursorOpen_ = false;
        cursorTransaction_ = nullptr;
    }

    void CloseCursorOf(const detail::TTransactionState& transaction) noexcept override {
        if (cursorOpen_ && cursorTransaction_ == &transaction) CloseCursor();
    }

    bool HasCursorIn(const detail::TTransactionState& transaction) const override {
        return cursorOpen_ && cursorTransaction_ == &transaction;
    }

    void Close() noexcept {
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

    void RequireActive() const {
        if (!active_) throw EFDException("A consulta não está aberta");
    }

    void Next() {
        RequireActive();
        if (state_ != TDataSetState::dsBrowse) throw EFDException("A consulta está em edição; use Post ou Cancel");
        if (!eof_) Fetch();
    }

    TField* FindField(std::string_view name) {
        for (auto& field : fields_) {
            if (SameText(field->FieldName(), name)) return field.get();
        }
        return nullptr;
    }

    TField& FieldByName(std::string_view name) {
        if (TField* field = FindField(name)) return *field;
        throw EFDException("Campo " + std::string(name) + " não encontrado");
    }

    // --- editing -------------------------------------------------------------------------

    void Edit() {
        RequireActive();
        if (state_ == TDataSetState::dsEdit) return;
        if (state_ == TDataSetState::dsInsert) throw EFDException("A consulta está em inclusão; use Post ou Cancel");
        if (!hasRow_) throw EFDException("Não há registro atual para editar");
        for (auto& field : fields_) field->assigned_ = false;
        state_ = TDataSetState::dsEdit;
    }

    void Append() {
        RequireActive();
        if (state_ != TDataSetState::dsBrowse) throw EFDException("A consulta está em edição; use Post ou Cancel");
        for (auto& field : fields_) {
            field->value_ = TFieldValue{};
            field->assigned_ = false;
        }
        state_ = TDataSetState::dsInsert;
    }

    void Cancel() {
        if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
        for (auto& field : fields_) {
            field->value_ = field->original_;
            field->assigned_ = false;
        }
        state_ = TDataSetState::dsBrowse;
    }

    void CheckEditing(const TField& field) const {
        if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
            throw EFDException("O campo " + field.FieldName() +
                               " só pode ser alterado com a consulta em edição ou inclusão");
        }
    }

    const std::string& UpdateTable() const {
        for (const auto& field : fields_) {
            const std::string& table = field->column_.tableName;
            if (table.empty()) continue;
            if (self_.UpdateTableName.empty() || SameText(table, Trim(self_.UpdateTableName))) return table;
        }
        throw EFDException(self_.UpdateTableName.empty()
                               ? std::string("A consulta não tem colunas de tabela para gravar")
                               : "A consulta não tem colunas da tabela " + self_.UpdateTableName);
    }

    bool IsTrimmable(const TField& field) const {
        return std::any_of(self_.TrimmableFields.begin(), self_.TrimmableFields.end(),
                           [&field](const std::string& name) {
                               return SameText(name, field.FieldName()) || SameText(name, field.column_.columnName);
                           });
    }

    // A text longer than its column fails the write unless the column may be cut.
    void FitText(TField& field, const std::string& table) const {
        const TColumnInfo& column = field.column_;
        if (column.type != TFieldType::ftString || field.value_.null) return;
        std::string& text = field.value_.text;
        const std::size_t length = column.binaryText ? text.size() : CodePointCount(text);
        if (length <= static_cast<std::size_t>(column.size)) return;
        if (IsTrimmable(field)) {
            const auto size = static_cast<std::size_t>(column.size);
            text = column.binaryText ? text.substr(0, size) : Utf8Left(text, size);
            return;
        }
        throw EFDException("O texto do campo " + field.FieldName() + " tem " + std::to_string(length) +
                           " caracteres e a coluna " + table + "." + column.columnName + " aceita no máximo " +
                           std::to_string(column.size));
    }

    void Post() {
        if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
            throw EFDException("A consulta não está em edição ou inclusão");
        }
        RequireConnection();
        if (self_.BeforePost) self_.BeforePost(self_);
        const bool inserting = state_ == TDataSetState::dsInsert;
        const std::string& table = UpdateTable();

        std::vector<TField*> written;
        for (auto& field : fields_) {
            if (!field->assigned_ || (!inserting && field->value_ == field->original_)) continue;
            if (field->column_.tableName != table || field->column_.columnName.empty()) {
                throw EFDException("O campo " + field->FieldName() + " não pertence à tabela " + table);
            }
            FitText(*field, table);
            written.push_back(field.get());
        }
        if (!inserting && written.empty()) {
            FinishPost(false);
            return;
        }

        std::vector<std::pair<TField*, const TFieldValue*>> bindings;
        const std::string sql = inserting ? InsertText(table, written, bindings) : UpdateText(table, written, bindings);
        update_->EnsureStarted();
        try {
            TPreparedStatement& prepared = PrepareWrite(sql, bindings.size());
            const TWireContext context = Context(*update_);
            for (std::size_t i = 0; i < bindings.size(); ++i) {
                BindColumnValue(prepared.input, static_cast<int>(i), bindings[i].first->column_, *bindings[i].second,
                                context);
            }
            Execute(prepared, *update_, false);
            if (inserting) {
                pendingRows_ = &prepared;
            } else {
                pendingRows_ = nullptr;
                rowsAffected_ = RowsChanged(prepared.handle);
            }
            if (!inserting && rowsAffected_ != 1) {
                throw EFDException("A gravação na tabela " + table + " alterou " + std::to_string(rowsAffected_) +
                                   " registros em vez de 1");
            }
            update_->CommitStatement();
        } catch (...) {
            update_->RollbackStatement();
            throw;
        }
        FinishPost(inserting);
    }

    std::string InsertText(const std::string& table, const std::vector<TField*>& written,
                           std::vector<std::pair<TField*, const TFieldValue*>>& bindings) const {
        const unsigned short dialect = connection_->dialect;
        if (written.empty()) return "INSERT INTO " + QuoteIdentifier(table, dialect) + " DEFAULT VALUES";
        std::string columns;
        std::string values;
        for (TField* field : written) {
            if (!columns.empty()) {
                columns += ", ";
                values += ", ";
            }
            columns += QuoteIdentifier(field->column_.columnName, dialect);
            values += "?";
            bindings.emplace_back(field, &field->value_);
        }
        return "INSERT INTO " + QuoteIdentifier(table, dialect) + " (" + columns + ") VALUES (" + values + ")";
    }

    std::string UpdateText(const std::string& table, const std::vector<TField*>& written,
                           std::vector<std::pair<TField*, const TFieldValue*>>& bindings) {
        if (self_.KeyFields.empty()) {
            throw EFDException("Não há campos chave (KeyFields) para gravar a alteração na tabela " + table);
        }
        const unsigned short dialect = connection_->dialect;
        std::string sets;
        for (TField* field : written) {
            if (!sets.empty()) sets += ", ";
            sets += QuoteIdentifier(field->column_.columnName, dialect) + " = ?";
            bindings.emplace_back(field, &field->value_);
        }
        std::string where;
        for (const auto& keyName : self_.KeyFields) {
            TField& key = FieldByName(keyName);
            if (key.column_.tableName != table || key.column_.columnName.empty()) {
                throw EFDException("O campo chave " + keyName + " não pertence à tabela " + table);
            }
            if (!where.empty()) where += " AND ";
            const std::string column = QuoteIdentifier(key.column_.columnName, dialect);
            if (key.original_.null) {
                where += column + " IS NULL";
            } else {
                where += column + " = ?";
                bindings.emplace_back(&key, &key.original_);
            }
        }
        return "UPDATE " + QuoteIdentifier(table, dialect) + " SET " + sets + " WHERE " + where;
    }

    TPreparedStatement& PrepareWrite(const std::string& sql, std::size_t inputs) {
        auto found = writes_.find(sql);
        if (found != writes_.end()) return *found->second;
        auto prepared = std::make_unique<TPreparedStatement>();
        PrepareStatement(*prepared, *connection_, *update_, sql, inputs);
        return *writes_.emplace(sql, std::move(prepared)).first->second;
    }

    void FinishPost(bool inserted) {
        for (auto& field : fields_) {
            field->original_ = field->value_;
            field->assigned_ = false;
        }
        if (inserted) {
            hasRow_ = true;
            eof_ = false;
        }
        state_ = TDataSetState::dsBrowse;
    }

    void ExecSQL() {
        Close();
        RequireConnection();
        update_->EnsureStarted();
        try {
            Prepare(*update_);
            BindParams(*update_);
            if (ReturnsRows(Main().type)) {
                Execute(Main(), *update_, false);
                cursorOpen_ = true;
                cursorTransaction_ = update_;
                CloseCursor();
            } else {
                Execute(Main(), *update_, Main().output.Count() > 0);
            }
            // Counted only when asked for: most callers never ask, and asking is a round trip.
            pendingRows_ = current_;
            update_->CommitStatement();
        } catch (...) {
            // A failed statement changed nothing.
            rowsAffected_ = 0;
            pendingRows_ = nullptr;
            update_->RollbackStatement();
            throw;
        }
    }

    // --- state -----------------------------------------------------------------------------

    bool Active() const { return active_; }
    TDataSetState State() const { return state_; }
    bool Eof() const { return !active_ || eof_; }
    bool IsEmpty() const { return !active_ || !hasRow_; }
    bool Prepared() const { return current_ != nullptr; }
    int RowsAffected() const {
        CountPendingRows();
        return rowsAffected_;
    }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) {
        if (index < 0 || index >= FieldCount())
            throw EFDException("Índice de campo fora da faixa: " + std::to_string(index));
        return *fields_[static_cast<std::size_t>(index)];
    }

private:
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
    std::map<std::string, std::unique_ptr<TPreparedStatement>> statements_;
    TPreparedStatement* current_ = nullptr;
    std::string preparedSql_;
    std::map<std::string, std::unique_ptr<TPreparedStatement>> writes_;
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
    mutable TPreparedStatement* pendingRows_ = nullptr;
};

TFDQuery::TFDQuery(TFDConnection& connection, TFDTransaction& readTransaction, TFDTransaction& updateTransaction)
    : impl_(std::make_unique<TImpl>(*this, connection, readTransaction, updateTransaction)) {}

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
void TFDQuery::Edit() { impl_->Edit(); }
void TFDQuery::Append() { impl_->Append(); }
void TFDQuery::Post() { impl_->Post(); }
void TFDQuery::Cancel() { impl_->Cancel(); }
void TFDQuery::ExecSQL() { impl_->ExecSQL(); }
int TFDQuery::RowsAffected() const { return impl_->RowsAffected(); }
bool TFDQuery::Prepared() const { return impl_->Prepared(); }
void TFDQuery::Unprepare() noexcept { impl_->ReleaseStatements(); }
void TFDQuery::CheckEditing(const TField& field) const { impl_->CheckEditing(field); }

}  // namespace zori::db
