#pragma once
// TParam: the value of one named parameter (":NAME") of a query. Every occurrence of the
// name in the text takes this value. A parameter never set is NULL.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace zori::db {

class TParam {
public:
    enum class TKind { Null, Text, Integer, Decimal, Float, DateTime, Bytes };

    explicit TParam(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TKind Kind() const { return kind_; }
    bool IsNull() const { return kind_ == TKind::Null; }

    // The empty text is NULL, like field values.
    void SetString(std::string_view utf8);
    void SetInteger(int value) { SetLargeInt(value); }
    void SetLargeInt(std::int64_t value);
    void SetCurrency(zori::Currency value);
    void SetFloat(double value);
    // The empty date (0) is NULL.
    void SetDateTime(zori::TDateTime value);
    void SetBytes(std::string_view bytes);
    void Clear();

    const std::string& Text() const { return text_; }  // Text (UTF-8) and Bytes
    std::int64_t Integer() const { return integer_; }  // Integer; Decimal scaled by 10^4
    double Real() const { return real_; }              // Float; DateTime as TDateTime days

private:
    std::string name_;
    TKind kind_ = TKind::Null;
    std::string text_;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
};

}  // namespace zori::db
