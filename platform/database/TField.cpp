/*
 * Converts a field's value between its column type and the types callers ask for. The value is a
 * null flag and one of three slots: integer for integers, booleans and decimals, real for floats
 * and dates, text for strings, memos and BLOBs. A decimal is kept scaled, so 12.50 with 2 places
 * is the integer 1250. Getters read the slot of the column type; setters convert into that slot
 * first and then call Assign, so a rejected value leaves the field unchanged. Assign asks the
 * query whether it is being edited and marks the field for Post.
 */
#include "platform/database/TField.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"
#include "platform/database/ScaledDecimal.h"
#include "platform/database/TFDQuery.h"

namespace zori::db {
namespace {

constexpr int kCurrencyPlaces = 4;

// A decimal point rules the text out, even in "5.0", so a fraction is never dropped or rounded on
// the way to an integer.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return std::nullopt;
    return ParseScaled(text, 0);
}

// std::from_chars takes neither leading spaces nor a plus sign, hence the trim and the skip. The
// number must reach the end of the text: "1,5" stops at the comma and is refused, whatever the
// locale.
std::optional<double> ParseDouble(std::string_view text) {
    const std::string trimmed = Trim(text);
    double value = 0.0;
    const char* first = trimmed.data();
    const char* last = trimmed.data() + trimmed.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same double:
// 0.1 gives "0.1". It adds no terminator, so the end comes from result.ptr.
std::string FormatDouble(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Reads back the "True" and "False" that AsString and SetBoolean produce, in upper or lower case,
// and also 1 and 0. Other numbers, such as "2", are refused.
std::optional<bool> ParseBoolean(std::string_view text) {
    const std::string trimmed = UpperCase(Trim(text));
    if (trimmed == "TRUE" || trimmed == "1") return true;
    if (trimmed == "FALSE" || trimmed == "0") return false;
    return std::nullopt;
}

// The types whose value lives in the text slot; AsBytes and SetBytes rely on this.
bool IsText(TFieldType type) {
    return type == TFieldType::ftString || type == TFieldType::ftMemo || type == TFieldType::ftBlob;
}

bool IsDate(TFieldType type) {
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftTimestamp;
}

// Types a number can be read from (text must then hold a number).
bool HoldsNumber(TFieldType type) { return !IsDate(type) && type != TFieldType::ftBlob; }

TFieldValue NullValue() { return TFieldValue{}; }

TFieldValue IntegerValue(std::int64_t value) {
    TFieldValue result;
    result.null = false;
    result.integer = value;
    return result;
}

TFieldValue RealValue(double value) {
    TFieldValue result;
    result.null = false;
    result.real = value;
    return result;
}

TFieldValue TextValue(std::string_view text) {
    TFieldValue result;
    result.null = false;
    result.text.assign(text);
    return result;
}

}  // namespace

TField::TField(TFDQuery& owner, TColumnInfo column) : owner_(owner), column_(std::move(column)) {}

[[noreturn]] void TField::ThrowConversion(std::string_view wanted) const {
    throw EFDException("O campo " + column_.fieldName + " não pode ser convertido para " + std::string(wanted));
}

[[noreturn]] void TField::ThrowInvalidValue(std::string_view text) const {
    throw EFDException("'" + std::string(text) + "' não é um valor válido para o campo " + column_.fieldName);
}

// Null reads as an empty string, the reverse of SetString, which stores an empty string as null. A
// caller who must tell null from empty text cannot do it from this result.
std::string TField::AsString() const {
    if (value_.null) return {};
    switch (column_.type) {
        case TFieldType::ftInteger: return std::to_string(value_.integer);
        case TFieldType::ftDecimal: return FormatScaled(value_.integer, column_.places);
        case TFieldType::ftFloat: return FormatDouble(value_.real);
        case TFieldType::ftBoolean: return value_.integer != 0 ? "True" : "False";
        case TFieldType::ftDate: return TDateTime(value_.real).Format("DD/MM/YYYY");
        case TFieldType::ftTime: return TDateTime(value_.real).Format("HH:nn:ss");
        case TFieldType::ftTimestamp: return TDateTime(value_.real).Format("DD/MM/YYYY HH:nn:ss");
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftBlob: break;
    }
    return value_.text;
}

std::int64_t TField::AsLargeInt() const {
    // The type is checked before null, so asking a date or BLOB column for an integer fails on
    // every row and not just on those that hold a value.
    if (!HoldsNumber(column_.type)) ThrowConversion("inteiro");
    if (value_.null) return 0;
    switch (column_.type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean: return value_.integer;
        case TFieldType::ftDecimal: return Rescale(value_.integer, column_.places, 0);
        case TFieldType::ftFloat:
            // The limit lies just below 2^63, about 9.22e18. Beyond the range std::llround has no
            // defined result, and NaN or infinity has no integer at all.
            if (!std::isfinite(value_.real) || std::fabs(value_.real) >= 9.2e18) ThrowConversion("inteiro");
            return std::llround(value_.real);
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const auto parsed = ParseInteger(value_.text);
            if (!parsed) ThrowInvalidValue(value_.text);
            return *parsed;
        }
        default: ThrowConversion("inteiro");
    }
}

// A value outside 32 bits throws instead of wrapping: 2147483648 is refused, 2147483647 passes.
int TField::AsInteger() const {
    const std::int64_t value = AsLargeInt();
    if (value < INT_MIN || value > INT_MAX) {
        throw EFDException("O valor " + std::to_string(value) + " do campo " + column_.fieldName +
                           " não cabe em um inteiro de 32 bits");
    }
    return static_cast<int>(value);
}

// Currency is built from an integer with 4 places. A decimal of 12.50 with 2 places goes from 1250
// to 125000, and the integer 3 becomes 30000.
zori::Currency TField::AsCurrency() const {
    if (!HoldsNumber(column_.type)) ThrowConversion("valor monetário");
    if (value_.null) return {};
    switch (column_.type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean: return Currency::FromScaled(Rescale(value_.integer, 0, kCurrencyPlaces));
        case TFieldType::ftDecimal:
            return Currency::FromScaled(Rescale(value_.integer, column_.places, kCurrencyPlaces));
        case TFieldType::ftFloat: return Currency::FromDouble(value_.real);
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const auto parsed = ParseScaled(value_.text, kCurrencyPlaces);
            if (!parsed) ThrowInvalidValue(value_.text);
            return Currency::FromScaled(*parsed);
        }
        default: ThrowConversion("valor monetário");
    }
}

// More lenient than AsLargeInt and AsCurrency: date and time columns give their raw real value,
// and only a BLOB is refused.
double TField::AsFloat() const {
    if (column_.type == TFieldType::ftBlob) ThrowConversion("número");
    if (value_.null) return 0.0;
    switch (column_.type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean: return static_cast<double>(value_.integer);
        // Undoes the scale: 1250 with 2 places is 1250 / 100 = 12.5.
        case TFieldType::ftDecimal: return static_cast<double>(value_.integer) / std::pow(10.0, column_.places);
        case TFieldType::ftFloat:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimestamp: return value_.real;
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const auto parsed = ParseDouble(value_.text);
            if (!parsed) ThrowInvalidValue(value_.text);
            return *parsed;
        }
        case TFieldType::ftBlob: break;
    }
    ThrowConversion("número");
}

bool TField::AsBoolean() const {
    // Floats are refused here although HoldsNumber accepts them.
    if (!HoldsNumber(column_.type) || column_.type == TFieldType::ftFloat) ThrowConversion("lógico");
    if (value_.null) return false;
    switch (column_.type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean:
        // For a decimal this tests the scaled integer, so 0.01 with 2 places is stored as 1 and
        // counts as true.
        case TFieldType::ftDecimal: return value_.integer != 0;
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const auto parsed = ParseBoolean(value_.text);
            if (!parsed) ThrowInvalidValue(value_.text);
            return *parsed;
        }
        default: ThrowConversion("lógico");
    }
}

// Text columns are not parsed: one filled by SetDateTime can be read with AsString but throws
// here.
zori::TDateTime TField::AsDateTime() const {
    if (!IsDate(column_.type)) ThrowConversion("data");
    if (value_.null) return {};
    return TDateTime(value_.real);
}

// Text types give their stored bytes untouched; other types give the same text as AsString.
std::string TField::AsBytes() const {
    if (IsText(column_.type)) return value_.null ? std::string() : value_.text;
    return AsString();
}

void TField::Assign(TFieldValue value) {
    // Throws before anything changes when the query is in neither dsEdit nor dsInsert.
    owner_.CheckEditing(*this);
    value_ = std::move(value);
    // Without this mark Post ignores the field. In an update the mark alone is not enough, as the
    // value must also differ from original_.
    assigned_ = true;
}

void TField::SetString(std::string_view utf8) {
    // Empty text means null for each column type, strings included, so an empty string cannot be
    // stored as such through this method.
    if (utf8.empty()) {
        Assign(NullValue());
        return;
    }
    switch (column_.type) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftBlob: Assign(TextValue(utf8)); return;
        case TFieldType::ftInteger: {
            const auto parsed = ParseInteger(utf8);
            if (!parsed) ThrowInvalidValue(utf8);
            Assign(IntegerValue(*parsed));
            return;
        }
        case TFieldType::ftDecimal: {
            // The text is scaled to the column's own places: "12.5" with 2 places is stored as
            // 1250.
            const auto parsed = ParseScaled(utf8, column_.places);
            if (!parsed) ThrowInvalidValue(utf8);
            Assign(IntegerValue(*parsed));
            return;
        }
        case TFieldType::ftFloat: {
            const auto parsed = ParseDouble(utf8);
            if (!parsed) ThrowInvalidValue(utf8);
            Assign(RealValue(*parsed));
            return;
        }
        case TFieldType::ftBoolean: {
            const auto parsed = ParseBoolean(utf8);
            if (!parsed) ThrowInvalidValue(utf8);
            Assign(IntegerValue(*parsed ? 1 : 0));
            return;
        }
        // Date and time columns take no text, not even what AsString gives for them; SetDateTime
        // fills them.
        default: ThrowInvalidValue(utf8);
    }
}

void TField::SetInteger(int value) { SetLargeInt(value); }

// The number takes the form of the column: 7 becomes 700 in a decimal with 2 places, 1 in a
// boolean and "7" in a text. Date and BLOB columns throw.
void TField::SetLargeInt(std::int64_t value) {
    switch (column_.type) {
        case TFieldType::ftInteger: Assign(IntegerValue(value)); return;
        case TFieldType::ftBoolean: Assign(IntegerValue(value != 0 ? 1 : 0)); return;
        case TFieldType::ftDecimal: Assign(IntegerValue(Rescale(value, 0, column_.places))); return;
        case TFieldType::ftFloat: Assign(RealValue(static_cast<double>(value))); return;
        case TFieldType::ftString:
        case TFieldType::ftMemo: Assign(TextValue(std::to_string(value))); return;
        default: ThrowConversion("inteiro");
    }
}

void TField::SetCurrency(zori::Currency value) {
    switch (column_.type) {
        case TFieldType::ftDecimal:
            // From the 4 places of Currency to those of the column: 12.50 goes from 125000 to 1250
            // when the column has 2.
            Assign(IntegerValue(Rescale(value.Scaled(), kCurrencyPlaces, column_.places)));
            return;
        case TFieldType::ftInteger: Assign(IntegerValue(Rescale(value.Scaled(), kCurrencyPlaces, 0))); return;
        case TFieldType::ftFloat: Assign(RealValue(value.ToDouble())); return;
        case TFieldType::ftString:
        case TFieldType::ftMemo: Assign(TextValue(FormatScaled(value.Scaled(), kCurrencyPlaces))); return;
        default: ThrowConversion("valor monetário");
    }
}

void TField::SetFloat(double value) {
    // NaN and infinity are refused for every column type, before the type is looked at.
    if (!std::isfinite(value)) ThrowInvalidValue(FormatDouble(value));
    switch (column_.type) {
        case TFieldType::ftFloat: Assign(RealValue(value)); return;
        case TFieldType::ftInteger:
        case TFieldType::ftDecimal: {
            // Through the shortest decimal text, so 0.1 stores 0.1 and not 0.1000000000000000055.
            const auto parsed = ParseScaled(FormatDouble(value), column_.places);
            if (!parsed) ThrowInvalidValue(FormatDouble(value));
            Assign(IntegerValue(*parsed));
            return;
        }
        case TFieldType::ftString:
        case TFieldType::ftMemo: Assign(TextValue(FormatDouble(value))); return;
        default: ThrowConversion("número");
    }
}

// Decimal and float columns are refused, although SetLargeInt would store 0 or 1 in them.
void TField::SetBoolean(bool value) {
    switch (column_.type) {
        case TFieldType::ftBoolean:
        case TFieldType::ftInteger: Assign(IntegerValue(value ? 1 : 0)); return;
        case TFieldType::ftString:
        case TFieldType::ftMemo: Assign(TextValue(value ? "True" : "False")); return;
        default: ThrowConversion("lógico");
    }
}

void TField::SetDateTime(zori::TDateTime value) {
    // An empty date stores null whatever the column type, as this comes before the type check.
    if (value.IsEmpty()) {
        Assign(NullValue());
        return;
    }
    switch (column_.type) {
        // A date column keeps just the date part and a time column just the time of day; a
        // timestamp keeps both. Text columns get the format AsString uses for a timestamp.
        case TFieldType::ftDate: Assign(RealValue(value.DateOnly().Value())); return;
        case TFieldType::ftTime: Assign(RealValue(value.TimeOnly().Value())); return;
        case TFieldType::ftTimestamp: Assign(RealValue(value.Value())); return;
        case TFieldType::ftString:
        case TFieldType::ftMemo: Assign(TextValue(value.Format("DD/MM/YYYY HH:nn:ss"))); return;
        default: ThrowConversion("data");
    }
}

void TField::SetBytes(std::string_view bytes) {
    // Empty input clears a column of any type, numbers and dates included. The type check below
    // applies only when there are bytes to store.
    if (bytes.empty()) {
        Assign(NullValue());
        return;
    }
    if (!IsText(column_.type)) ThrowConversion("bytes");
    Assign(TextValue(bytes));
}

// Goes through Assign like the setters, so it needs a query in Edit or Append, and an insert then
// writes an explicit null instead of leaving the column to its default.
void TField::Clear() { Assign(NullValue()); }

}  // namespace zori::db
