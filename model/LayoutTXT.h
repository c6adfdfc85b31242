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
// Field lists: every record of layout 4.00 lists the tags the writer passes for its group, in
// the writer's order, except where a line is fixed as the layout gives it (the records B, I,
// W02 and YA01 leave out some of the writer's newer tags, and I keeps its own order); its
// records F, G, GA02, GA03, Q, S, W, Y and YA carry no field, and N a bar alone. Layout 3.10
// lists what a writer of that version passes, its YA line every payment field; its records
// GA02, GA03, I05c, N, Q, S, W and Y carry no field. The older layouts name their records
// only (the header and A aside), with the group ID of 4.00's record of the same name, else
// the record's own name.
//
// A line reaches the text only when the writer opens a group under the line's ID, and a field
// fills it only while that group is the last one opened: fields the writer passes after a
// sub-group it does not return from, and every group whose ID no line carries (the QR-code
// group, the authorised readers, the signature among them), are not in the text.
#include <string>
#include <string_view>

namespace zori {

// The template of "1.10" (87 lines), "2.00" (105), "3.10" (118) or "4.00" (130); the
// version text must match exactly. Any other text gives the empty text.
std::string CarregarLayoutTXT(std::string_view versao);

}  // namespace zori
