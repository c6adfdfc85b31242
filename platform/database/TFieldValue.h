#pragma once
// What the database layer knows of a column (TColumnInfo) and how it holds one value of it
// (TFieldValue). Values are held in the column's own terms: exact numbers as a scaled
// integer, dates as TDateTime, text as UTF-8, binary BLOBs as raw bytes.
#include <cstdint>
#include <string>

namespace zori::db {

enum class TFieldType {
    ftInteger,  // SMALLINT, INTEGER, BIGINT
    ftDecimal,  // NUMERIC, DECIMAL (scaled integer)
    ftFloat,    // FLOAT, DOUBLE PRECISION
    ftBoolean,
    ftString,  // CHAR, VARCHAR
    ftDate,
    ftTime,
    ftTimestamp,
    ftMemo,  // BLOB SUB_TYPE TEXT
    ftBlob,  // every other BLOB
};

struct TColumnInfo {
    std::string fieldName;   // the name the query gives the column (its alias)
    std::string columnName;  // the table column behind it; empty for an expression
    std::string tableName;   // the table of that column; empty for an expression
    TFieldType type = TFieldType::ftString;
    int places = 0;           // decimal places of ftDecimal
    int size = 0;             // characters of ftString
    bool fixedChar = false;   // CHAR: padding blanks are dropped on read
    bool binaryText = false;  // CHAR/VARCHAR of CHARACTER SET OCTETS: raw bytes, no conversion
};

struct TFieldValue {
    bool null = true;
    std::int64_t integer = 0;  // ftInteger, ftDecimal (scaled by `places`), ftBoolean (0/1)
    double real = 0.0;         // ftFloat; TDateTime value of ftDate, ftTime, ftTimestamp
    std::string text;          // ftString, ftMemo (UTF-8); ftBlob (bytes)

    friend bool operator==(const TFieldValue&, const TFieldValue&) = default;
};

}  // namespace zori::db
