#pragma once
// The markers that open and close a CDATA section, whose text holds no markup: one spelling
// for every unit that finds, writes or mends a section.
#include <string_view>

namespace zori {

inline constexpr std::string_view kInicioCDATA = "<![CDATA[";
inline constexpr std::string_view kFimCDATA = "]]>";

}  // namespace zori
