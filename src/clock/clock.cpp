#include "clock/clock.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "clock/station_time.h"

namespace vistrak {

LocalClockSource local_clock_source = read_system_local_clock;
UtcClockSource utc_clock_source = read_system_utc_clock;

std::array<std::int16_t, 13> month_length = std::to_array(common_year_month_length);
const char* const month_name[13] = {"***", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Longest texts any int16 fields can give: "-32768-***--34668" and
// "-32768:-32768:-32768", plus the terminator.
char date_buffer[20];
char time_buffer[3 * 6 + 2 + 1];

// value as "%02d" writes it: a leading zero for 0..9, otherwise the whole
// number (a minus sign already makes -1..-9 two characters). Returns the
// end of the text; no terminator.
char* put_two_digits(char* out, int value) {
    if (value >= 0 && value < 10) {
        *out++ = '0';
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    return out;
}

// The reading that VISTRAK_CLOCK fixes, handed out for every clock reading.
DateTime fixed_reading;
DateTime read_fixed_clock() { return fixed_reading; }
DateTime read_fixed_clock_as_utc() { return local_to_utc(fixed_reading); }

DateTime reading_of(const std::tm& parts) {
    return DateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                    parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// The instant of a UTC reading, on the civil calendar.
std::time_t instant_of(const DateTime& utc) {
    std::tm parts{};
    parts.tm_year = utc.year - 1900;
    parts.tm_mon = utc.month - 1;
    parts.tm_mday = utc.day;
    parts.tm_hour = utc.hour;
    parts.tm_min = utc.minute;
    parts.tm_sec = utc.second;
    return timegm(&parts);
}

// "America/New_York (now EST, UTC-05:00)".
char zone_buffer[200];

// The zone's name: TZ as set, else the zone file that /etc/localtime
// points at, else a plain description.
std::string zone_name() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0')
        return *tz == ':' ? tz + 1 : tz;
    char target[256];
    ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    if (length > 0) {
        target[length] = '\0';
        const char* zone = std::strstr(target, "zoneinfo/");
        return zone != nullptr ? zone + 9 : target;
    }
    return "the system's time zone";
}

// Month lengths on the clock's own calendar, for any year the carry reaches.
long clock_days_in_month(long year, long month) {
    return days_in_month(year, static_cast<int>(month), LeapRule::every_fourth_year);
}

long days_before_month(long year, long month) {
    long days = 0;
    for (long m = 1; m < month; ++m) days += clock_days_in_month(year, m);
    return days;
}

bool all_digits(const char* text, int count) {
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

int digits_value(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// Clock fields wide enough that no carry can wrap them.
struct WideFields {
    long year, month, day, hour, minute;
};

// The given fields brought onto the calendar. Wide arguments, so that a
// typed minute plus a step cannot overflow.
WideFields carried(long year, long month, long day, long hour, long minute) {
    // A month outside 1..12 never indexes the tables: carry it into the year.
    year += floor_div(month - 1, 12);
    month = floor_mod(month - 1, 12) + 1;

    const bool day_was_zero = day == 0;
    hour += floor_div(minute, 60);
    minute = floor_mod(minute, 60);
    day += floor_div(hour, 24);
    hour = floor_mod(hour, 24);
    if (day_was_zero && day == 0) day = 1;  // day 0 from the menu reads as day 1

    if (day < 1 || day > clock_days_in_month(year, month)) {
        long count = days_before_year(year) + days_before_month(year, month) + day - 1;
        const DayDate date = date_of_day(count);
        year = date.year;
        month = date.month;
        day = date.day;
    }
    return {year, month, day, hour, minute};
}

// Brings the given fields onto the calendar and stores them in sim_clock;
// February's entry of month_length follows the year of the month's carry.
void carry_into_clock(long year, long month, long day, long hour, long minute) {
    month_length[2] =
        static_cast<std::int16_t>(clock_days_in_month(year + floor_div(month - 1, 12), 2));
    const WideFields f = carried(year, month, day, hour, minute);
    sim_clock.year = static_cast<std::int16_t>(f.year);
    sim_clock.month = static_cast<std::int16_t>(f.month);
    sim_clock.day = static_cast<std::int16_t>(f.day);
    sim_clock.hour = static_cast<std::int16_t>(f.hour);
    sim_clock.minute = static_cast<std::int16_t>(f.minute);
}

}  // namespace

DateTime read_system_local_clock() {
    std::time_t now = std::time(nullptr);
    ZoneReading local;
    if (now == static_cast<std::time_t>(-1) || !read_zone(now, local)) {
        // An unreadable clock reads as the start of the Unix epoch.
        return DateTime{1970, 1, 1, 0, 0, 0};
    }
    return local.fields;
}

DateTime read_system_utc_clock() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &parts) == nullptr) {
        return DateTime{1970, 1, 1, 0, 0, 0};
    }
    return reading_of(parts);
}

const char* zone_description() {
    ZoneReading local;
    const std::string name = zone_name();
    if (!read_zone(instant_of(utc_clock_source()), local)) {
        std::snprintf(zone_buffer, sizeof zone_buffer, "%s", name.c_str());
        return zone_buffer;
    }
    const long offset_min = local.offset_s / 60;
    const long magnitude = offset_min < 0 ? -offset_min : offset_min;
    std::snprintf(zone_buffer, sizeof zone_buffer, "%s (now %s, UTC%c%02ld:%02ld)", name.c_str(),
                  local.named ? local.abbreviation.c_str() : "?", offset_min < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return zone_buffer;
}

std::string zone_description_at(double utc_s) {
    const std::time_t instant = static_cast<std::time_t>(std::floor(utc_s + 0.5));
    std::tm local{};
    const std::string name = zone_name();
    if (localtime_r(&instant, &local) == nullptr) return name;
    const long offset_min = local.tm_gmtoff / 60;
    const long magnitude = offset_min < 0 ? -offset_min : offset_min;
    char text[240];
    std::snprintf(text, sizeof text, "%s (%s, UTC%c%02ld:%02ld)", name.c_str(),
                  local.tm_zone != nullptr ? local.tm_zone : "?", offset_min < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text;
}

long zone_offset_seconds() {
    ZoneReading local;
    if (!read_zone(instant_of(utc_clock_source()), local)) return 0;
    return local.offset_s;
}

bool read_clock_text(const char* text, DateTime& reading) {
    // YYYY-MM-DD HH:MM:SS
    if (std::strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    if (!all_digits(text, 4) || !all_digits(text + 5, 2) || !all_digits(text + 8, 2) ||
        !all_digits(text + 11, 2) || !all_digits(text + 14, 2) || !all_digits(text + 17, 2))
        return false;
    DateTime r;
    r.year = digits_value(text, 4);
    r.month = digits_value(text + 5, 2);
    r.day = digits_value(text + 8, 2);
    r.hour = digits_value(text + 11, 2);
    r.minute = digits_value(text + 14, 2);
    r.second = digits_value(text + 17, 2);
    if (r.year < century_base || r.month < 1 || r.month > 12) return false;
    if (r.day < 1 || r.day > days_in_month(r.year, r.month, LeapRule::gregorian)) return false;
    if (r.hour > 23 || r.minute > 59 || r.second > 59) return false;
    reading = r;
    return true;
}

void reset_clock_state() {
    local_clock_source = read_system_local_clock;
    fixed_reading = DateTime{};
    month_length = std::to_array(common_year_month_length);
}

void fix_local_clock(const DateTime& reading) {
    fixed_reading = reading;
    local_clock_source = read_fixed_clock;
    utc_clock_source = read_fixed_clock_as_utc;
}

bool take_clock_from_environment() {
    const char* fixed = std::getenv(clock_variable);
    if (fixed == nullptr) return true;
    DateTime reading;
    if (!read_clock_text(fixed, reading)) {
        std::fprintf(streams.err,
                     "vistrak: %s=\"%s\" is not a local date and time; expected "
                     "YYYY-MM-DD HH:MM:SS, such as 1988-02-01 12:00:00\n",
                     clock_variable, fixed);
        return false;
    }
    fix_local_clock(reading);
    return true;
}

void advance_clock() {
    long year = sim_clock.year, month = sim_clock.month, day = sim_clock.day;
    long hour = sim_clock.hour, minute = sim_clock.minute;
    if (settings.realtime != 0) {
        // auto: the reading is UTC already; a number: local time plus hours.
        const DateTime local = station.utc_from_zone ? utc_clock_source() : local_clock_source();
        year = local.year;
        month = local.month;
        day = local.day;
        hour = static_cast<long>(local.hour) + (station.utc_from_zone ? 0 : station.utc_offset);
        minute = local.minute;
        sim_clock.second = static_cast<std::int16_t>(local.second);
    } else {
        sim_clock.second = 0;
        minute += settings.step_minutes;
    }
    carry_into_clock(year, month, day, hour, minute);
}

long year_after_step() {
    return carried(sim_clock.year, sim_clock.month, sim_clock.day, sim_clock.hour,
                   static_cast<long>(sim_clock.minute) + settings.step_minutes)
        .year;
}

std::int16_t clock_second() { return sim_clock.second; }
std::int16_t clock_minute() { return sim_clock.minute; }
std::int16_t clock_hour() { return sim_clock.hour; }
std::int16_t clock_day() { return sim_clock.day; }
std::int16_t clock_month() { return sim_clock.month; }
std::int16_t clock_year_yy() { return static_cast<std::int16_t>(sim_clock.year - century_base); }

const char* date_text() {
    // "%02d-%s-%02d": day, month abbreviation, year - 1900.
    const int month = sim_clock.month;
    const char* name = month >= 1 && month <= 12 ? month_name[month] : month_name[0];
    char* p = put_two_digits(date_buffer, sim_clock.day);
    *p++ = '-';
    while (*name != '\0') *p++ = *name++;
    *p++ = '-';
    p = put_two_digits(p, sim_clock.year - century_base);
    *p = '\0';
    return date_buffer;
}

const char* time_text() {
    // "%02d:%02d:%02d": hour, minute, second.
    char* p = put_two_digits(time_buffer, sim_clock.hour);
    *p++ = ':';
    p = put_two_digits(p, sim_clock.minute);
    *p++ = ':';
    p = put_two_digits(p, sim_clock.second);
    *p = '\0';
    return time_buffer;
}

}  // namespace vistrak
