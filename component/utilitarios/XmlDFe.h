#pragma once
// Small text-level XML helpers of the fiscal utilities.
#include <string>
#include <string_view>

namespace zori::dfeutil {

// Whether the text holds a signature element ("<Signature", any case).
bool XmlEstaAssinado(std::string_view aXML);

// The group `grupo` cut out of a document as a standalone element, preceded by the
// document's XML declaration when it has one. A group that declares its own namespace
// is returned unchanged; otherwise (found by tag name, any case, with or without a
// namespace prefix) its content is wrapped in "<grupo xmlns="nameSpace">". An absent or
// empty group gives "".
std::string ObterDFeXML(std::string_view aXML, std::string_view grupo, std::string_view nameSpace);

}  // namespace zori::dfeutil
