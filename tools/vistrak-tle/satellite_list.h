// The names hams know satellites by, from a list of satellites such as the
// SatNOGS DB's (a JSON array of objects with norad_cat_id, name, names and
// status): the catalogue publishes AO-91 as RADFXSAT (FOX-1B), the list
// says that 43017 is AO-91.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vistrak::tle {

struct KnownSatellite {
    std::string designation;         // the name to write: the OSCAR number first; may be empty
    std::vector<std::string> names;  // every name and designation the list gives it
};

class SatelliteList {
  public:
    // Reads the list's JSON. Objects without a catalogue number are passed
    // over; of several objects of one number, the first whose status is
    // "alive" counts, else the first. False, with the reason, when the
    // text is no JSON array of objects.
    bool read(std::string_view json, std::string& reason);

    // The satellite of that catalogue number; nullptr when the list has none.
    const KnownSatellite* find(std::int64_t catalogue) const;
    std::size_t size() const { return by_catalogue_.size(); }

  private:
    struct Entry {
        KnownSatellite satellite;
        bool alive = false;
    };
    std::unordered_map<std::int64_t, Entry> by_catalogue_;
};

// The designation to write from the list's names: the first OSCAR
// designation (AO-91), else the first other amateur designation (RS-44,
// FOX-1B), in capitals; empty when there is none that fits 9 characters.
// `names` holds the words of the list's "names" and then its "name".
std::string designation_from(const std::vector<std::string>& names);

}  // namespace vistrak::tle
