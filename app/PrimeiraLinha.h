#pragma once
// The first line of a message, for the places that show one line of a text whose whole the
// log keeps: the red banner, a log entry that names its cause, a table of the cycle's report.
#include <string>
#include <string_view>

namespace quiravel {

// The first line of `Texto` that holds more than blanks, without the blanks at its ends. A line
// ends at CR, at LF or at both, so a message of the senders ("...\r\nErro HTTP: ...") gives its
// first line without the CR. Empty when `Texto` holds only blanks and line breaks.
// `Continuacao` is appended when text follows that line, so that a reader knows there is more
// (a line break or blanks at the end are not more).
std::string PrimeiraLinha(std::string_view Texto, std::string_view Continuacao = {});

}  // namespace quiravel
