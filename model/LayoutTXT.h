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
// GA02, GA03, I05c, N, Q, S, W and Y carry no field. Layouts 2.00 and 1.10 list what a
// writer of their version passes, by the same rules; their header and A take the ID B01. A
// record keeps 3.10's group ID for its name; of those 3.10 does not have, each whose group the
// writer opens takes that group's ID (B13 and B20i NFref's B12a; B14; B20a with its B20d and
// B20e; B20j; the fuel's L01, the firearm keeping L; the CIDE's L105; the fuel ICMS's L109,
// L114 and L117, which only a writer of 1.10 writes, so that in 2.00 they carry no field, as
// N, Q, S, W and Y carry none in both), and J keeps its name. J, ZA and ZB list the vehicle's,
// the export's and the purchase's fields, which the writer opens under J01, ZA01 and ZB01:
// those lines never reach the text.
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
