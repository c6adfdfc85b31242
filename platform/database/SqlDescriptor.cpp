/*
 * Keeps an XSQLDA and the memory its variables point into under one owner. Reserve sets the room
 * and clears everything, a describe by the client library fills in the variables, and then either
 * AllocateOutputBuffers or the Bind calls attach storage. The pointers refer to the descriptor's
 * own vectors, so a new Reserve makes earlier bindings void.
 */
#include "platform/database/SqlDescriptor.h"

#include <cstring>

namespace zori::db {

TSqlDescriptor::TSqlDescriptor(int capacity) { Reserve(capacity); }

void TSqlDescriptor::Reserve(int capacity) {
    if (capacity < 1) capacity = 1;
    const std::size_t size = XSQLDA_LENGTH(capacity);
    memory_ = std::make_unique<char[]>(size);
    std::memset(memory_.get(), 0, size);
    get()->version = SQLDA_VERSION1;
    get()->sqln = static_cast<ISC_SHORT>(capacity);
    buffers_.assign(static_cast<std::size_t>(capacity), std::string());
    indicators_.assign(static_cast<std::size_t>(capacity), 0);
}

void TSqlDescriptor::AllocateOutputBuffers() {
    for (int i = 0; i < Count(); ++i) {
        XSQLVAR& var = (*this)[i];
        std::size_t size = static_cast<std::size_t>(var.sqllen);
        // For SQL_VARYING, sqllen counts only the text, while the data begins with a two-byte
        // length.
        if ((var.sqltype & ~1) == SQL_VARYING) size += sizeof(ISC_SHORT);
        auto& buffer = buffers_[static_cast<std::size_t>(i)];
        buffer.assign(size + 1, '\0');
        var.sqldata = buffer.data();
        var.sqlind = &indicators_[static_cast<std::size_t>(i)];
        var.sqltype |= 1;  // always ask for the null indicator
    }
}

bool TSqlDescriptor::IsNull(int index) const {
    const XSQLVAR& var = (*this)[index];
    // The indicator means something only when the nullable bit is set.
    return (var.sqltype & 1) != 0 && var.sqlind != nullptr && *var.sqlind == -1;
}

void TSqlDescriptor::Bind(int index, short type, short subType, short scale, std::string_view bytes) {
    XSQLVAR& var = (*this)[index];
    auto& buffer = buffers_[static_cast<std::size_t>(index)];
    buffer.assign(bytes.data(), bytes.size());
    buffer.push_back('\0');
    var.sqltype = static_cast<ISC_SHORT>(type | 1);
    var.sqlsubtype = subType;
    var.sqlscale = scale;
    // The length leaves out the terminator added above and must fit in a signed 16-bit field.
    var.sqllen = static_cast<ISC_SHORT>(bytes.size());
    // The address is taken after the last change to the string, since growing it may move its
    // storage.
    var.sqldata = buffer.data();
    indicators_[static_cast<std::size_t>(index)] = 0;
    var.sqlind = &indicators_[static_cast<std::size_t>(index)];
}

void TSqlDescriptor::BindNull(int index) {
    XSQLVAR& var = (*this)[index];
    auto& buffer = buffers_[static_cast<std::size_t>(index)];
    // Any type will do for a NULL; the described one keeps the server from guessing.
    if (var.sqltype == 0) var.sqltype = SQL_TEXT;
    if (var.sqllen <= 0) var.sqllen = 1;
    // Leaves room for a SQL_VARYING length prefix too, whatever the described type.
    buffer.assign(static_cast<std::size_t>(var.sqllen) + sizeof(ISC_SHORT) + 1, '\0');
    var.sqltype |= 1;
    var.sqldata = buffer.data();
    indicators_[static_cast<std::size_t>(index)] = -1;
    var.sqlind = &indicators_[static_cast<std::size_t>(index)];
}

}  // namespace zori::db
