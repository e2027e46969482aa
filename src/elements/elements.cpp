// Loading vistrak.dat: comment lines, the station line and the element
// lines, with every check of the file and its messages.
#include "elements/elements.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "clock/clock.h"
#include "elements/element_file.h"

namespace vistrak {

namespace {

constexpr double highest_latitude = 90.0;  // degrees, either pole

// How a numeric field is named in messages ("an eccentricity of 1.2"), and
// whether it is one of the 16-bit integers. Word fields have no name here.
struct FieldName {
    const char* with_article;
    bool integer;
};

constexpr FieldName station_field_names[station_fields] = {
    {"a latitude", false},       // 1
    {"a longitude", false},      // 2
    {"a height", false},         // 3
    {nullptr, false},            // 4: station ID
    {"a UTC correction", true},  // 5
};

constexpr int eccentricity_field = 5;
constexpr int mean_motion_field = 8;

constexpr FieldName element_field_names[element_fields] = {
    {nullptr, false},  // name
    {"an epoch year", true},
    {"an epoch day", false},
    {"an inclination", false},
    {"a right ascension of node", false},
    {"an eccentricity", false},
    {"an argument of perigee", false},
    {"a mean anomaly", false},
    {"a mean motion", false},
    {"a decay rate", false},
    {"an epoch orbit number", false},
    {"a beacon frequency", false},
};

// The second line of a refusal: what the field must hold.
constexpr const char* must_be_finite = "it must be a finite number.";
constexpr const char* must_fit_double = "it must lie between -1.79e308 and 1.79e308.";
constexpr const char* must_fit_16bit = "it must be a whole number from -32768 to 32767.";
constexpr const char* must_be_latitude = "it must be from -90 to 90 degrees.";
constexpr const char* must_be_eccentricity = "it must be at least 0 and below 1.";
constexpr const char* must_be_mean_motion = "it must be above 0 revolutions per day.";

constexpr const char* must_have_drag_term =
    "the SGP4 model needs the drag term B* (1/earth radii) as the thirteenth field.";

bool drag_term_required = false;

// The reader of the file that read_station opened, kept for
// read_element_sets so that line numbers run on through the whole file.
LineReader open_file;

// Shows a "|" comment on streams.out or passes over a ";" one. Returns
// false for a data line, which the caller scans.
bool pass_comment(const LinePiece& piece) {
    if (piece.text[0] == ';') return true;
    if (piece.text[0] != '|') return false;
    std::fputs(piece.text + 1, streams.out);
    if (piece.has_line_end) std::fputc('\n', streams.out);
    return true;
}

// The requirement broken by a converted field that its record cannot hold.
const char* fault_requirement(const ScannedField& field, const FieldName& name) {
    if (field.fault == FieldFault::not_finite) return must_be_finite;
    return name.integer ? must_fit_16bit : must_fit_double;
}

// First field of a full scan whose value its record cannot hold, or -1.
int first_faulty_field(const LineScan& scan) {
    for (int i = 0; i < scan.converted; ++i) {
        if (scan.fields[i].fault != FieldFault::none) return i;
    }
    return -1;
}

void refuse_station(long long line, int field, const ScannedField& value, const char* requirement) {
    say("\nThe earth station '%s' on line %lld of %s has %s of %.*s;\n %s\n\n", station.id, line,
        element_file_name, station_field_names[field].with_article, value.length, value.text,
        requirement);
}

void refuse_element_set(int slot, long long line, int field, const ScannedField& value,
                        const char* requirement) {
    say("\nThe elements for satellite #%d (%s) on line %lld of %s have %s of %.*s;\n %s\n\n", slot,
        element_table.sets[slot].name, line, element_file_name,
        element_field_names[field].with_article, value.length, value.text, requirement);
}

void report_bad_station_line() {
    say("\nError reading file %s for earth station information!\n\n", element_file_name);
    say("Should be latitude longitude height station ID and UTC correction\n");
    say("%lf %lf %lf %s %d\n", station.latitude, station.longitude, station.height_m, station.id,
        station.utc_offset);
}

void report_stale_elements(int slot) {
    say("\nThe elements for satellite #%d (%s) is not from the\n", slot,
        element_table.sets[slot].name);
    say(" current or preceding year.  The current date is %s. Set the\n", date_text());
    say(" system date or update the satellite orbital elements.\n");
}

// The checks of a station line whose five fields converted.
bool station_is_sound(const LineScan& scan, long long line) {
    int faulty = first_faulty_field(scan);
    if (faulty >= 0) {
        refuse_station(line, faulty, scan.fields[faulty],
                       fault_requirement(scan.fields[faulty], station_field_names[faulty]));
        return false;
    }
    if (!(station.latitude >= -highest_latitude && station.latitude <= highest_latitude)) {
        refuse_station(line, 0, scan.fields[0], must_be_latitude);
        return false;
    }
    return true;
}

// The checks of a loaded element set, in this order: values its fields
// cannot hold, the epoch year against the clock, eccentricity, mean motion.
bool element_set_is_sound(int slot, const LineScan& scan, long long line) {
    const ElementSet& set = element_table.sets[slot];
    int faulty = first_faulty_field(scan);
    if (faulty >= 0) {
        refuse_element_set(slot, line, faulty, scan.fields[faulty],
                           fault_requirement(scan.fields[faulty], element_field_names[faulty]));
        return false;
    }
    int year_yy = clock_year_yy();
    if (set.epoch_year != year_yy && set.epoch_year != year_yy - 1) {
        report_stale_elements(slot);
        return false;
    }
    if (!(set.eccentricity >= 0.0 && set.eccentricity < 1.0)) {
        refuse_element_set(slot, line, eccentricity_field, scan.fields[eccentricity_field],
                           must_be_eccentricity);
        return false;
    }
    if (!(set.mean_motion > 0.0)) {
        refuse_element_set(slot, line, mean_motion_field, scan.fields[mean_motion_field],
                           must_be_mean_motion);
        return false;
    }
    if (drag_term_required) {
        if (!scan.has_drag_term) {
            say("\nThe elements for satellite #%d (%s) on line %lld of %s have no drag term;\n "
                "%s\n\n",
                slot, set.name, line, element_file_name, must_have_drag_term);
            return false;
        }
        if (scan.drag_term.fault != FieldFault::none) {
            say("\nThe elements for satellite #%d (%s) on line %lld of %s have a drag term of "
                "%.*s;\n %s\n\n",
                slot, set.name, line, element_file_name, scan.drag_term.length, scan.drag_term.text,
                scan.drag_term.fault == FieldFault::not_finite ? must_be_finite : must_fit_double);
            return false;
        }
    }
    return true;
}

}  // namespace

bool load_station(LineReader& reader) {
    LinePiece piece;
    do {
        if (!read_piece(reader, piece)) {
            report_bad_station_line();
            return false;
        }
    } while (pass_comment(piece));
    LineScan scan = scan_station_line(piece.text, station);
    if (scan.converted < station_fields) {
        report_bad_station_line();
        return false;
    }
    if (!station_is_sound(scan, piece.line_number)) return false;
    say("Earth location data entered for '%s'.\n\n", station.id);
    return true;
}

bool load_element_sets(LineReader& reader) {
    element_table.next_slot = 1;
    LinePiece piece;
    long long stopping_line = 0;  // the data line that ended loading, 0 for the file's end
    while (element_table.next_slot <= max_sets) {
        if (!read_piece(reader, piece)) break;
        if (pass_comment(piece)) continue;
        int slot = element_table.next_slot;
        LineScan scan = scan_element_line(piece.text, element_table.sets[slot]);
        if (scan.converted < element_fields) {
            stopping_line = piece.line_number;
            break;
        }
        say("Data for %2d satellite%s read.\r", slot, slot == 1 ? " " : "s");
        if (!element_set_is_sound(slot, scan, piece.line_number)) return false;
        ++element_table.next_slot;
    }
    if (element_table.next_slot > 1) return true;
    if (stopping_line == 0) {
        say("\nNo element sets loaded from %s: the file ends after the earth station line!\n\n",
            element_file_name);
    } else {
        say("\nNo element sets loaded from %s: line %lld is not an element line!\n",
            element_file_name, stopping_line);
        say("Should be name epoch year epoch day inclination right ascension of node\n");
        say("eccentricity argument of perigee mean anomaly mean motion decay rate\n");
        say("epoch orbit number and beacon frequency\n\n");
    }
    return false;
}

// Opens vistrak.dat as a text file: a folder of that name counts as one
// that cannot be opened. nullptr with errno set otherwise.
static std::FILE* open_element_file() {
    std::FILE* file = std::fopen(element_file_name, "r");
    if (file == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

std::FILE* read_station() {
    std::FILE* file = open_element_file();
    if (file == nullptr) {
        const int cause = errno;
        say("\nFile %s missing!\n\n", element_file_name);
        // There, but not to be read: say why, so that "missing" misleads nobody.
        if (cause != ENOENT)
            say("(%s is there but cannot be opened: %s)\n\n", element_file_name,
                std::strerror(cause));
        return nullptr;
    }
    open_file = LineReader{file, 1};
    if (!load_station(open_file)) {
        std::fclose(file);
        open_file = LineReader{};
        return nullptr;
    }
    return file;
}

void require_drag_term(bool required) { drag_term_required = required; }

bool read_element_sets(std::FILE* file) {
    // A file that read_station did not open is read from its first line on.
    if (open_file.file != file) open_file = LineReader{file, 1};
    return load_element_sets(open_file);
}

}  // namespace vistrak
