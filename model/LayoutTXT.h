#pragma once
// CarregarLayoutTXT: the template of the pipe-separated text form of an invoice, which the
// XML generator's text mode (model/Gerador.h) fills while the writer writes the XML.
//
// One line per record, each upper-cased (ASCII letters) and followed by a line feed and
// then a carriage return. A line reads "<" group ID ">", alignment blanks, the record name
// and, for each field, "|" + the field's tag + "¨"; "^ID^" in the record A takes the
// document's ID. The line is copied to the output when the writer opens the group of that
// ID, and its placeholders are filled by the group's fields.
//
// Field lists: the record lines of layout 4.00 below carry their fields where they are
// recorded here (B, BA03, C02a, I, N10h, W02, YA01, ZD07; N ends in "|"); every other
// record, and every record of the older layouts except the header and A, carries no
// field, so a document's text shows such a record by its name alone. The older layouts'
// group IDs other than the header's and A's follow layout 4.00's record of the same name
// (a record that 4.00 lacks takes its own name as ID).
#include <string>
#include <string_view>

namespace zori {

// The template of "1.10" (87 lines), "2.00" (105), "3.10" (118) or "4.00" (130); the
// version text must match exactly. Any other text gives the empty text.
std::string CarregarLayoutTXT(std::string_view versao);

}  // namespace zori
