#pragma once
// The character set a connection talks in, and the conversion of UTF-8 text (what the rest
// of the program holds) to and from the bytes on that connection.
#include <string>
#include <string_view>
#include <utility>

namespace zori::db {

class TConnectionCharset {
public:
    // Firebird's name ("ISO8859_1", "WIN1252", "UTF8", "NONE"; case-insensitive). An empty
    // name is NONE, whose bytes are taken as ISO-8859-1 like the store's own programs do.
    // Throws EFDException for a set this layer cannot convert.
    static TConnectionCharset ByName(std::string_view name);

    const std::string& Name() const { return name_; }
    // Firebird's id of the set (sqlsubtype of text values on this connection).
    short Id() const { return id_; }
    // Bytes one character may take on the wire; text column lengths are described in bytes.
    int MaxBytesPerChar() const { return maxBytesPerChar_; }

    std::string ToWire(std::string_view utf8) const;
    std::string FromWire(std::string_view bytes) const;

private:
    enum class TEncoding { Latin1, Windows1252, Utf8 };
    TConnectionCharset(std::string name, short id, int maxBytesPerChar, TEncoding encoding)
        : name_(std::move(name)), id_(id), maxBytesPerChar_(maxBytesPerChar), encoding_(encoding) {}

    std::string name_;
    short id_;
    int maxBytesPerChar_;
    TEncoding encoding_;
};

}  // namespace zori::db
