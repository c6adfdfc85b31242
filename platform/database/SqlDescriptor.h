#pragma once
// TSqlDescriptor: an XSQLDA together with the buffers its variables point to. Output
// descriptors get one buffer per column sized from the describe; input descriptors get the
// value bytes each binding supplies. Internal to the database layer.
#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zori::db {

class TSqlDescriptor {
public:
    explicit TSqlDescriptor(int capacity = 1);
    TSqlDescriptor(const TSqlDescriptor&) = delete;
    TSqlDescriptor& operator=(const TSqlDescriptor&) = delete;
    // Moving keeps every buffer where it is (the vectors hand over their storage), so the
    // pointers inside the XSQLDA stay valid.
    TSqlDescriptor(TSqlDescriptor&&) noexcept = default;
    TSqlDescriptor& operator=(TSqlDescriptor&&) noexcept = default;

    XSQLDA* get() { return reinterpret_cast<XSQLDA*>(memory_.get()); }
    const XSQLDA* get() const { return reinterpret_cast<const XSQLDA*>(memory_.get()); }
    // Variables the statement describes (may exceed the capacity after a describe).
    int Count() const { return get()->sqld; }
    int Capacity() const { return get()->sqln; }
    // Makes room for `capacity` variables; the described content is lost.
    void Reserve(int capacity);

    XSQLVAR& operator[](int index) { return get()->sqlvar[index]; }
    const XSQLVAR& operator[](int index) const { return get()->sqlvar[index]; }

    // After a describe: a buffer for each column's value and null indicator.
    void AllocateOutputBuffers();
    bool IsNull(int index) const;

    // Input binding: the variable takes `type` (nullable), `subType`, `scale` and a copy of
    // `bytes` as its value. The server converts the value to what the statement expects.
    void Bind(int index, short type, short subType, short scale, std::string_view bytes);
    void BindNull(int index);

private:
    std::unique_ptr<char[]> memory_;
    std::vector<std::string> buffers_;
    std::vector<short> indicators_;
};

}  // namespace zori::db
