// Editing a query's row: Edit and Append take the row into the edit buffer, Post writes it
// with one UPDATE or INSERT built from the query's own description (identifiers quoted,
// every value a parameter) and commits it at once.
#include <algorithm>

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"
#include "platform/database/TFDQueryImpl.h"

namespace zori::db {
namespace {

// Quoted identifiers exist from SQL dialect 3 on, so below it the name goes in bare. A quote
// inside the name is doubled: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name, unsigned short dialect) {
    if (dialect < 3) return std::string(name);
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

}  // namespace

// Calling Edit again while editing changes nothing, so values already assigned are kept.
void TFDQuery::TImpl::Edit() {
    RequireActive();
    if (state_ == TDataSetState::dsEdit) return;
    if (state_ == TDataSetState::dsInsert) throw EFDException("A consulta está em inclusão; use Post ou Cancel");
    if (!hasRow_) throw EFDException("Não há registro atual para editar");
    // original_ is left alone: Post compares value_ with it, and UpdateText finds the row by it.
    for (auto& field : fields_) field->assigned_ = false;
    state_ = TDataSetState::dsEdit;
}

void TFDQuery::TImpl::Append() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) throw EFDException("A consulta está em edição; use Post ou Cancel");
    // original_ keeps the row that was current before the insert, so Cancel can bring it back.
    for (auto& field : fields_) {
        field->value_ = TFieldValue{};
        field->assigned_ = false;
    }
    state_ = TDataSetState::dsInsert;
}

void TFDQuery::TImpl::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    for (auto& field : fields_) {
        field->value_ = field->original_;
        field->assigned_ = false;
    }
    state_ = TDataSetState::dsBrowse;
}

// TField::Assign calls this before it touches the value, so a setter used outside Edit or Append
// throws and leaves the field as it was.
void TFDQuery::TImpl::CheckEditing(const TField& field) const {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        throw EFDException("O campo " + field.FieldName() +
                           " só pode ser alterado com a consulta em edição ou inclusão");
    }
}

// Takes the table of the first field that has one or, when UpdateTableName is set, the first that
// matches it. The result is the column's own spelling, not the caller's, because it is quoted in
// the SQL and compared exactly in Post and UpdateText.
const std::string& TFDQuery::TImpl::UpdateTable() const {
    for (const auto& field : fields_) {
        const std::string& table = field->column_.tableName;
        if (table.empty()) continue;
        if (self_.UpdateTableName.empty() || SameText(table, Trim(self_.UpdateTableName))) return table;
    }
    throw EFDException(self_.UpdateTableName.empty() ? std::string("A consulta não tem colunas de tabela para gravar")
                                                     : "A consulta não tem colunas da tabela " + self_.UpdateTableName);
}

// A field selected as NAME AS CLIENT can be listed under either name.
bool TFDQuery::TImpl::IsTrimmable(const TField& field) const {
    return std::any_of(self_.TrimmableFields.begin(), self_.TrimmableFields.end(), [&field](const std::string& name) {
        return SameText(name, field.FieldName()) || SameText(name, field.column_.columnName);
    });
}

// Binary text is measured in bytes and other text in code points: "ação" is 6 bytes but 4 code
// points, so it fits a size of 4 only when it is not binary. A cut changes the field itself, so
// the caller sees the shortened text after Post.
void TFDQuery::TImpl::FitText(TField& field, const std::string& table) const {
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

// FinishPost runs only after the write has gone through. When a step throws, the query stays in
// its editing state, and the caller can correct the fields and Post again, or Cancel.
void TFDQuery::TImpl::Post() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        throw EFDException("A consulta não está em edição ou inclusão");
    }
    RequireConnection();
    // Runs before the fields are collected, so what the handler assigns is written too.
    if (self_.BeforePost) self_.BeforePost(self_);
    const bool inserting = state_ == TDataSetState::dsInsert;
    const std::string& table = UpdateTable();

    std::vector<TField*> written;
    for (auto& field : fields_) {
        // An insert writes each assigned field, even one set to null, and leaves the other columns
        // to the server's defaults. An update also skips a field that is back at its original
        // value: 5 changed to 7 and then to 5 writes nothing.
        if (!field->assigned_ || (!inserting && field->value_ == field->original_)) continue;
        // Assigning a column of a joined table or a computed one fails the Post instead of
        // silently losing the value.
        if (field->column_.tableName != table || field->column_.columnName.empty()) {
            throw EFDException("O campo " + field->FieldName() + " não pertence à tabela " + table);
        }
        FitText(*field, table);
        written.push_back(field.get());
    }
    // An UPDATE with nothing to set is not valid SQL, so an unchanged row ends here without a
    // transaction. An insert without values goes on as DEFAULT VALUES.
    if (!inserting && written.empty()) {
        FinishPost(false);
        return;
    }

    TBindings bindings;
    // The text is built before the transaction starts, so a wrong KeyFields throws without leaving
    // one open.
    const std::string sql = inserting ? InsertText(table, written, bindings) : UpdateText(table, written, bindings);
    update_->EnsureStarted();
    try {
        detail::TPreparedStatement& prepared = PrepareWrite(sql, bindings.size());
        const TWireContext context = Context(*update_);
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            BindColumnValue(prepared.input, static_cast<int>(i), bindings[i].first->column_, *bindings[i].second,
                            context);
        }
        detail::Execute(prepared, *update_, false);
        // An insert's count is left pending until somebody asks for it. An update needs its count
        // now, for the check below.
        if (inserting) {
            pendingRows_ = &prepared;
        } else {
            pendingRows_ = nullptr;
            rowsAffected_ = detail::RowsChanged(prepared.handle);
        }
        // 0 means that no row has the original key any more, 2 or more that KeyFields does not
        // single out one row. The throw comes before the commit, so the write is not made
        // permanent here.
        if (!inserting && rowsAffected_ != 1) {
            throw EFDException("A gravação na tabela " + table + " alterou " + std::to_string(rowsAffected_) +
                               " registros em vez de 1");
        }
        update_->CommitStatement();
    } catch (...) {
        // Leaves a transaction begun with StartTransaction open, for its caller to end.
        update_->RollbackStatement();
        throw;
    }
    FinishPost(inserting);
}

// Column names, "?" marks and bindings grow in the same loop, so the i-th binding belongs to the
// i-th mark. Fields A and B give ("A", "B") VALUES (?, ?) in dialect 3.
std::string TFDQuery::TImpl::InsertText(const std::string& table, const std::vector<TField*>& written,
                                        TBindings& bindings) const {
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

// The SET values are bound first and the keys after them, in the order of the "?" marks. Keys are
// compared by original_, so a key edited from 5 to 7 becomes SET "ID" = 7 WHERE "ID" = 5.
std::string TFDQuery::TImpl::UpdateText(const std::string& table, const std::vector<TField*>& written,
                                        TBindings& bindings) {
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
        // In SQL a comparison with NULL is never true, so a null key needs IS NULL and takes no
        // binding.
        if (key.original_.null) {
            where += column + " IS NULL";
        } else {
            where += column + " = ?";
            bindings.emplace_back(&key, &key.original_);
        }
    }
    return "UPDATE " + QuoteIdentifier(table, dialect) + " SET " + sets + " WHERE " + where;
}

// A statement enters writes_ only once it is prepared, so a failed prepare leaves no entry behind.
// The text depends on which fields changed, so each combination of columns gets its own statement.
detail::TPreparedStatement& TFDQuery::TImpl::PrepareWrite(const std::string& sql, std::size_t inputs) {
    auto found = writes_.find(sql);
    if (found != writes_.end()) return *found->second;
    auto prepared = std::make_unique<detail::TPreparedStatement>();
    detail::PrepareStatement(*prepared, *connection_, *update_, sql, inputs);
    return *writes_.emplace(sql, std::move(prepared)).first->second;
}

// The written values become the new original_, the base for the next Edit or Cancel.
void TFDQuery::TImpl::FinishPost(bool inserted) {
    for (auto& field : fields_) {
        field->original_ = field->value_;
        field->assigned_ = false;
    }
    // The inserted row is now the current one, so Edit works on it even if the query was empty.
    // Values the server filled in are not read back: fields left unassigned stay null.
    if (inserted) {
        hasRow_ = true;
        eof_ = false;
    }
    state_ = TDataSetState::dsBrowse;
}

void TFDQuery::Edit() { impl_->Edit(); }
void TFDQuery::Append() { impl_->Append(); }
void TFDQuery::Post() { impl_->Post(); }
void TFDQuery::Cancel() { impl_->Cancel(); }
void TFDQuery::CheckEditing(const TField& field) const { impl_->CheckEditing(field); }

}  // namespace zori::db
