#pragma once
// TField: one column of a query's current row, or of the row being edited or inserted.
// Readers convert the held value to the asked type (NULL gives "", 0 or an empty date);
// writers are allowed only while the query is in dsEdit or dsInsert and convert the given
// value to the column's type, throwing EFDException when it cannot be represented.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/database/TFieldValue.h"

namespace zori::db {

class TFDQuery;

class TField {
public:
    TField(TFDQuery& owner, TColumnInfo column);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return column_.fieldName; }
    const TColumnInfo& Column() const { return column_; }
    TFieldType DataType() const { return column_.type; }
    // Characters a text column holds (0 for other types).
    int Size() const { return column_.size; }

    bool IsNull() const { return value_.null; }
    // UTF-8. Exact numbers keep their places ("1234567.8901"); dates read DD/MM/YYYY,
    // timestamps DD/MM/YYYY HH:nn:ss; binary BLOBs give their bytes.
    std::string AsString() const;
    // Exact numbers are rounded half away from zero; text must be an integer. Throws when the
    // value does not fit or is not a number.
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    zori::Currency AsCurrency() const;
    double AsFloat() const;
    bool AsBoolean() const;
    // DATE, TIME and TIMESTAMP columns; NULL gives the empty date (0).
    zori::TDateTime AsDateTime() const;
    // The raw bytes of a binary BLOB (text columns give their UTF-8 text).
    std::string AsBytes() const;

    // The empty text stores NULL, as the till's programs expect of this database.
    void SetString(std::string_view utf8);
    void SetInteger(int value);
    void SetLargeInt(std::int64_t value);
    void SetCurrency(zori::Currency value);
    void SetFloat(double value);
    void SetBoolean(bool value);
    // The empty date (0) stores NULL; DATE keeps the day, TIME the time of day.
    void SetDateTime(zori::TDateTime value);
    void SetBytes(std::string_view bytes);
    void Clear();

private:
    friend class TFDQuery;

    void Assign(TFieldValue value);
    [[noreturn]] void ThrowConversion(std::string_view wanted) const;
    [[noreturn]] void ThrowInvalidValue(std::string_view text) const;

    TFDQuery& owner_;
    TColumnInfo column_;
    TFieldValue value_;      // what the row holds now (the edit buffer in dsEdit/dsInsert)
    TFieldValue original_;   // the row as read, for the key of an UPDATE and for Cancel
    bool assigned_ = false;  // set since Edit/Append
};

}  // namespace zori::db
