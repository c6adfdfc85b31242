#pragma once
// TDateTime: a point in local civil time as days since 1899-12-30 with the time of day as
// the fraction. The value 0 means "no date set" everywhere (model, generator, database).
// Conversions work in whole milliseconds and round, so a value stored as a double never
// turns 10:15:30 into 10:15:29.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

struct TDateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : days_(days) {}

    static TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0);
    static TDateTime FromParts(const TDateParts& parts);
    // The local clock now, and today at midnight.
    static TDateTime Now();
    static TDateTime Today();
    // Local civil time of a Unix instant (the process time zone's rules for that instant).
    static TDateTime FromUnix(std::int64_t secondsSinceEpoch, int millisecond = 0);

    constexpr double Value() const { return days_; }
    constexpr bool IsEmpty() const { return days_ == 0.0; }
    TDateParts Decode() const;
    // The date alone (midnight) and the time of day alone.
    TDateTime DateOnly() const;
    TDateTime TimeOnly() const;
    // Unix instant of this local civil time, under the process time zone.
    std::int64_t ToUnix() const;
    // Offset of local time from UTC in minutes at this local time (e.g. -180 for Brasília).
    int UtcOffsetMinutes() const;

    TDateTime AddDays(double days) const { return TDateTime(days_ + days); }
    TDateTime AddSeconds(std::int64_t seconds) const;

    // Formats with the tokens YYYY, YY, MM, DD, HH (hh), nn (mm after an hour), ss, zzz;
    // every other character is copied. "DD/MM/YYYY HH:mm:ss" gives 05/07/2024 14:03:09.
    std::string Format(std::string_view pattern) const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.days_ == b.days_; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.days_ <=> b.days_; }

private:
    std::int64_t TotalMilliseconds() const;
    static TDateTime FromTotalMilliseconds(std::int64_t ms);
    double days_ = 0.0;
};

}  // namespace zori
