// The one-word names that vistrak.dat gives its sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrak::tle {

// True for the shape of an amateur satellite designation: one to four
// letters, a dash or one blank, one to three digits, at most two letters
// (AO-7, SO-50, RS-44, IO-117, FOX-1B, XW-2A).
bool amateur_designation(std::string_view text);

// An amateur designation of the OSCAR series: its letters end in O (AO-91,
// PO-101, SO-50, IO-117), where RS-44 or FOX-1B are not.
bool oscar_designation(std::string_view text);

// The one-word name of at most 9 characters, in ASCII. Letters with marks
// and Cyrillic letters are spelt in Latin letters (ÅLAND-SÄT gives
// ALAND-SAT, МЕТЕОР-М 2 gives METEORM2); a name that keeps a letter of
// another script becomes SAT- and the catalogue number (SAT-57166, SAT148493,
// or the number alone past six digits); a
// control byte becomes '_'. The last part in parentheses becomes the name
// when it is an amateur designation ("SAUDISAT 1C (SO-50)" gives SO-50);
// otherwise trailing parts in parentheses or brackets are dropped ("ISS
// (ZARYA)" gives ISS). Runs of blanks become one '-'. A name still longer
// than 9 characters loses its dashes (LILACSAT-2 gives LILACSAT2), then
// words from its end, punctuation first, then words without digits, but
// never its first word nor R/B or DEB (RS-44 & BREEZE-KM R/B gives
// RS-44-R/B), and is cut last, keeping the number at its end (STARLINK-1234
// gives STARL1234). A leading ';' or '|' (which vistrak.dat takes for a
// comment) becomes '_'. An empty result gives the catalogue number.
std::string short_name(std::string_view source_name, std::int64_t catalogue);

// The name of a set catalogued jointly with another object ("RS-44 &
// BREEZE-KM R/B": the satellite and the stage it rides on): the part before
// " & ", its blanks as '-', when it is printable ASCII and fits in 9
// characters as it stands ("RS-44"); empty otherwise.
std::string name_before_ampersand(std::string_view source_name);

// Whether `key` is the first word or words of the source name: the name
// begins with it and a blank follows ("RS-44" of "RS-44 & BREEZE-KM R/B",
// not "RS-4"), with `any_case` ignoring case. Runs of blanks in either
// count as one.
bool first_words_of(std::string_view key, std::string_view source_name, bool any_case);

// The same name into `name`, whose room is used again (one name a set).
void short_name_into(std::string& name, std::string_view source_name, std::int64_t catalogue);

}  // namespace vistrak::tle
