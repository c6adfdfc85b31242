#pragma once
// TFDQuery: a SQL statement with named parameters over a connection, and, for a SELECT, a
// forward-only cursor on its rows. Rows are fetched one at a time as the caller moves, so
// a table with large XML BLOBs is never read whole; the current row's BLOBs are read in
// full when the row is fetched.
//
// Writing follows the data module's pattern: Edit (or Append), set fields, Post. Post runs
// one parameterised UPDATE or INSERT on UpdateTableName in the update transaction and
// commits it at once. Identifiers in that statement come from the query's own description,
// never from data; every value goes as a parameter.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/TField.h"
#include "platform/database/TParam.h"

namespace zori::db {

class TFDConnection;
class TFDTransaction;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TFDQuery {
public:
    // Reads (Open) run in `readTransaction`; Post and ExecSQL in `updateTransaction` (the
    // two may be the same). All three must outlive the query's use.
    TFDQuery(TFDConnection& connection, TFDTransaction& readTransaction, TFDTransaction& updateTransaction);
    TFDQuery(const TFDQuery&) = delete;
    TFDQuery& operator=(const TFDQuery&) = delete;
    ~TFDQuery();

    // Text with named parameters ":NAME" (not inside quotes or comments; "::" is not one).
    std::string SQL;
    // The table Post writes; empty: the table of the query's first column that has one.
    std::string UpdateTableName;
    // Columns that identify the row an edit updates (e.g. {"SEQUENCIAL"}); posting an edit
    // without them throws.
    std::vector<std::string> KeyFields;
    // Columns whose over-long text is cut to the column's length on Post. Over-long text in
    // any other column makes Post throw, naming the column.
    std::set<std::string> TrimmableFields;
    // Called by Post before it writes, with State() still dsEdit or dsInsert.
    std::function<void(TFDQuery&)> BeforePost;

    // The parameter of that name (case-insensitive) in the current SQL text. Throws
    // EFDException for a name the text does not have.
    TParam& ParamByName(std::string_view name);

    // Prepares the text (once until Unprepare: a text the query ran before is still prepared
    // when the SQL goes back to it), binds the parameters, runs it and fetches the first row.
    // An open query is closed first, so the row is read afresh. The statement runs once, but
    // one that only reads (RunsWithoutEffects) and returns BLOBs may run a second time, before
    // any row is handed over, to read them by id: when its first row's BLOBs did not come
    // whole with the row, or when it gives more than one row (TBlobsWithRow).
    // Throws EFDException; a failed Open leaves the query closed.
    void Open();
    // Never throws; an unposted edit is discarded.
    void Close() noexcept;
    bool Active() const;
    TDataSetState State() const;
    // Past the last row (true at once for an empty result and for a closed query).
    bool Eof() const;
    bool IsEmpty() const;
    void Next();

    // Fields of the current row, case-insensitive; they stay the same objects while the
    // SQL text stays the same. FieldByName throws EFDException for an unknown name.
    TField& FieldByName(std::string_view name);
    TField* FindField(std::string_view name);
    int FieldCount() const;
    TField& Fields(int index);

    // The current row into dsEdit (nothing when already editing).
    void Edit();
    // A new row in dsInsert with every field NULL; Insert is the same.
    void Append();
    void Insert() { Append(); }
    // BeforePost, then the UPDATE (only the fields changed, the row found by the key
    // fields' values as read; it must change exactly one row) or the INSERT (the fields
    // set), committed at once. Back in dsBrowse with the current row holding the values
    // written. A failure rolls the write back and leaves the query in edit.
    void Post();
    // Leaves dsEdit/dsInsert, the current row as it was read.
    void Cancel();
    // Runs a statement that returns no rows (or whose rows are not wanted) in the update
    // transaction and commits it. A statement that gives back one row of its own without a
    // cursor (UPDATE ... RETURNING, EXECUTE PROCEDURE) leaves that row in the fields, read as
    // the statement wrote it (NULL in every field when it changed no row), though the query
    // stays closed; the next Open, ExecSQL or Close clears them.
    void ExecSQL();
    // Rows changed by the last ExecSQL or Post (0 after one that failed). The server is asked
    // for the count of an ExecSQL or an insert only when this is first called, so it may
    // throw EFDException when the connection was lost since.
    int RowsAffected() const;
    bool Prepared() const;
    // Closes and releases every statement the query prepared.
    void Unprepare() noexcept;

private:
    friend class TField;
    void CheckEditing(const TField& field) const;

    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace zori::db
