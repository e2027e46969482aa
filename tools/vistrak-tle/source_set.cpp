// The packed store of element sets.
#include "source_set.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace vistrak::tle {

namespace {

// Blocks of this size hold most sets' texts, some two thousand 3LE sets a
// block; a set longer than a block gets a block of its own.
constexpr std::size_t block_chars = std::size_t{256} << 10;

}  // namespace

SourceSet owned_set(const SetView& v) {
    SourceSet s;
    s.file = v.file;
    s.line = v.line;
    s.source_name = v.source_name;
    s.catalogue = v.catalogue;
    s.epoch_year = v.epoch_year;
    s.epoch_day = v.epoch_day;
    s.inclination = v.inclination;
    s.raan = v.raan;
    s.eccentricity = v.eccentricity;
    s.arg_perigee = v.arg_perigee;
    s.mean_anomaly = v.mean_anomaly;
    s.mean_motion = v.mean_motion;
    s.decay = v.decay;
    s.epoch_orbit = v.epoch_orbit;
    s.bstar = v.bstar;
    return s;
}

void SetStore::begin_file(const std::string& file) { files_.push_back(file); }

char* SetStore::room(std::size_t bytes) {
    if (bytes > free_chars_) {
        const std::size_t size = bytes > block_chars ? bytes : block_chars;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        free_ = blocks_.back().get();
        free_chars_ = size;
    }
    char* at = free_;
    free_ += bytes;
    free_chars_ -= bytes;
    return at;
}

void SetStore::add(const SetView& set) {
    if (files_.empty()) files_.emplace_back();
    const std::string_view texts[] = {set.source_name,  set.epoch_day,    set.inclination,
                                      set.raan,         set.eccentricity, set.arg_perigee,
                                      set.mean_anomaly, set.mean_motion,  set.decay,
                                      set.epoch_orbit,  set.bstar};
    std::size_t chars = 0;
    for (std::string_view t : texts) chars += t.size() + 1;
    if (chars > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    char* const text = room(chars);
    char* at = text;
    for (std::string_view t : texts) {
        if (!t.empty()) std::memcpy(at, t.data(), t.size());  // an empty view may hold no pointer
        at += t.size();
        *at++ = '\0';
    }
    sets_.push_back({text, static_cast<std::uint32_t>(set.source_name.size()),
                     static_cast<std::uint32_t>(files_.size() - 1), set.settled, set.line,
                     set.epoch_year, set.catalogue});
}

SetView SetStore::operator[](std::size_t index) const {
    const Packed& p = sets_[index];
    SetView v;
    v.file = files_[p.file];
    v.line = p.line;
    v.catalogue = p.catalogue;
    v.epoch_year = p.epoch_year;
    v.settled = p.settled;
    std::string_view* const texts[] = {&v.source_name,  &v.epoch_day,    &v.inclination,
                                       &v.raan,         &v.eccentricity, &v.arg_perigee,
                                       &v.mean_anomaly, &v.mean_motion,  &v.decay,
                                       &v.epoch_orbit,  &v.bstar};
    v.source_name = std::string_view(p.text, p.name_chars);
    const char* at = p.text + p.name_chars + 1;
    for (std::size_t i = 1; i < std::size(texts); ++i) {
        std::string_view* const t = texts[i];
        const std::size_t length = std::strlen(at);
        *t = std::string_view(at, length);
        at += length + 1;
    }
    return v;
}

void SetStore::truncate(std::size_t count) {
    // The texts of the dropped sets stay in their block, unused: a reading
    // starts over once at most, so this wastes at most one input's worth.
    if (count < sets_.size()) sets_.resize(count);
}

}  // namespace vistrak::tle
