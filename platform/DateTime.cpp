/*
 * Converts between the stored day count, calendar parts, Unix time and formatted text. Encoding
 * and decoding both pass through a whole number of milliseconds, with a pair of inverse functions
 * turning dates into day numbers and back. Formatting, splitting off the date or time, and
 * conversion to Unix time all start from the decoded parts. Only the Unix conversions and what
 * builds on them consult the process time zone; the rest is plain arithmetic.
 */
#include "platform/DateTime.h"

#include <cctype>
#include <cmath>
#include <ctime>

namespace zori {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 1970-01-01 back to 1899-12-30, the zero of TDateTime.
constexpr std::int64_t kEpochOffsetDays = 25'569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Shifting negative years by 399 makes the truncating division round down, which keeps yoe
    // within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: for 5 July, (153 * 4 + 2) / 5 = 122 days precede the
    // month, and 122 + 5 - 1 = 126.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days, so that dividing by 365 gives the year within the
    // 400-year era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0: day 126 gives 632 / 153 = 4, July, and the next line gives
    // 126 - 122 + 1 = 5.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2);
}

std::string Pad(int value, int width) {
    std::string text = std::to_string(value);
    // A value wider than the field is kept whole, never cut.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view token) {
    // Needs at <= text.size(), or the unsigned subtraction wraps. The token must be in lower case,
    // since only the text is lowered.
    if (text.size() - at < token.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != token[i]) return false;
    return true;
}

std::tm ToTm(const TDateParts& p) {
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // A negative value leaves it to mktime to find out whether daylight saving time applies.
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const std::int64_t days = DaysFromCivil(year, month, day) + kEpochOffsetDays;
    // Parts are not range-checked here; a time past the day's end carries over, so hour 24 is the
    // next midnight.
    const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    return FromTotalMilliseconds(days * kMsPerDay + ms);
}

TDateTime TDateTime::FromParts(const TDateParts& p) {
    return Encode(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
}

std::int64_t TDateTime::TotalMilliseconds() const {
    return static_cast<std::int64_t>(std::llround(days_ * static_cast<double>(kMsPerDay)));
}

TDateTime TDateTime::FromTotalMilliseconds(std::int64_t ms) {
    return TDateTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
}

TDateParts TDateTime::Decode() const {
    const std::int64_t total = TotalMilliseconds();
    std::int64_t days = total / kMsPerDay;
    std::int64_t ms = total % kMsPerDay;
    // Before the zero date the remainder is negative, so one day is borrowed: -0.25 becomes day -1
    // at 18:00, that is 1899-12-29 18:00.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    TDateParts p;
    CivilFromDays(days - kEpochOffsetDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    const std::int64_t secs = ms / 1000;
    p.second = static_cast<int>(secs % 60);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.hour = static_cast<int>(secs / 3600);
    return p;
}

TDateTime TDateTime::DateOnly() const {
    TDateParts p = Decode();
    return Encode(p.year, p.month, p.day);
}

TDateTime TDateTime::TimeOnly() const {
    TDateParts p = Decode();
    // 1899-12-30 is day 0, so only the fraction remains. Midnight therefore gives 0, which IsEmpty
    // reports as empty.
    return Encode(1899, 12, 30, p.hour, p.minute, p.second, p.millisecond);
}

TDateTime TDateTime::AddSeconds(std::int64_t seconds) const {
    return FromTotalMilliseconds(TotalMilliseconds() + seconds * 1000);
}

TDateTime TDateTime::FromUnix(std::int64_t secondsSinceEpoch, int millisecond) {
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Encode(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millisecond);
}

TDateTime TDateTime::Now() {
    // A single clock reading supplies both seconds and milliseconds, so the two cannot disagree
    // around a second's turn.
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return FromUnix(ms / 1000, static_cast<int>(ms % 1000));
}

TDateTime TDateTime::Today() { return Now().DateOnly(); }

std::int64_t TDateTime::ToUnix() const {
    std::tm tm = ToTm(Decode());
    // mktime reads the parts as local time; milliseconds are dropped, as the parts given to it
    // have no place for them.
    return static_cast<std::int64_t>(std::mktime(&tm));
}

int TDateTime::UtcOffsetMinutes() const {
    // The offset depends on the date, so the instant is found first and the zone is asked about
    // that instant.
    const std::time_t t = static_cast<std::time_t>(ToUnix());
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string TDateTime::Format(std::string_view pattern) const {
    const TDateParts p = Decode();
    std::string out;
    // Stays set across copied characters, so "HH:mm" still sees the hour after the colon. Every
    // token except hh and zzz clears it.
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        // "yyyy" must be tried before "yy", or a four-digit year would come out as two short ones.
        if (StartsWithNoCase(pattern, i, "yyyy")) {
            out += Pad(p.year, 4);
            i += 4;
            lastWasHour = false;
        } else if (StartsWithNoCase(pattern, i, "yy")) {
            out += Pad(p.year % 100, 2);
            i += 2;
            lastWasHour = false;
        } else if (StartsWithNoCase(pattern, i, "zzz")) {
            out += Pad(p.millisecond, 3);
            i += 3;
        } else if (StartsWithNoCase(pattern, i, "dd")) {
            out += Pad(p.day, 2);
            i += 2;
            lastWasHour = false;
        } else if (StartsWithNoCase(pattern, i, "hh")) {
            out += Pad(p.hour, 2);
            i += 2;
            lastWasHour = true;
        } else if (StartsWithNoCase(pattern, i, "nn")) {
            out += Pad(p.minute, 2);
            i += 2;
            lastWasHour = false;
        } else if (StartsWithNoCase(pattern, i, "mm")) {
            // As in the usual format strings, "mm" right after an hour means minutes.
            out += Pad(lastWasHour ? p.minute : p.month, 2);
            i += 2;
            lastWasHour = false;
        } else if (StartsWithNoCase(pattern, i, "ss")) {
            out += Pad(p.second, 2);
            i += 2;
            lastWasHour = false;
        } else {
            // A lone token letter also lands here and is copied as it stands.
            out += pattern[i++];
        }
    }
    return out;
}

}  // namespace zori
