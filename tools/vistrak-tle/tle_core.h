// vistrak-tle core: parsers of published element sets and their conversion
// into the twelve-field element lines of vistrak.dat.
//
// Every parser reads one byte buffer and returns what it found; none of them
// prints, exits, keeps state between calls or trusts its input: any bytes give
// a result, at worst an empty one with messages. Given a sink, a parser
// hands it each set as it reads it, and the result holds only the messages.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "element_line.h"
#include "epoch.h"
#include "fields.h"
#include "names.h"
#include "source_set.h"

namespace vistrak::tle {

enum class InputFormat { tle, omm_json, omm_csv, omm_xml, omm_kvn };

// Tells the format of a buffer from its first non-blank bytes: '[' or '{' is
// JSON, '<' is XML, a first line "CCSDS_OMM_VERS" is KVN, a first line with
// a comma and one of NORAD_CAT_ID, OBJECT_NAME, EPOCH, MEAN_MOTION is CSV;
// everything else is read as TLE/3LE.
InputFormat detect_format(const char* data, std::size_t size);

// True when the buffer begins with a UTF-16 byte-order mark (FF FE or FE
// FF): text that parse_any refuses whole, with one message.
bool starts_as_utf16(const char* data, std::size_t size);
const char* format_name(InputFormat format);

// Two- and three-line element sets. Lines "1 ..." and "2 ..." must stand in
// pairs with the same catalogue number; any other non-blank line is the name
// of the set that follows ("0 " in front of it is dropped).
ParseResult parse_tle_text(const char* data, std::size_t size, const std::string& file,
                           SetSink* sink = nullptr);

// The same, every line read field by field whatever its layout: the
// reference of the reading by columns that lines laid out as published get.
ParseResult parse_tle_text_field_by_field(const char* data, std::size_t size,
                                          const std::string& file);

// The same text read piece by piece as it comes, with the same result: a
// file need not be held whole. A line may run on from one piece into the next.
class TleReader;
class TleTextStream {
  public:
    TleTextStream(const std::string& file, SetSink* sink);
    ~TleTextStream();
    TleTextStream(const TleTextStream&) = delete;
    TleTextStream& operator=(const TleTextStream&) = delete;
    void feed(const char* data, std::size_t size);
    ParseResult finish();

  private:
    std::unique_ptr<TleReader> reader_;
};

// OMM as JSON: one object or an array of objects with the standard keys.
// room: bytes readable after data + size (the fast reader wants 64; with
// less it reads a copy).
ParseResult parse_omm_json(const char* data, std::size_t size, const std::string& file,
                           std::size_t room = 0, SetSink* sink = nullptr);
// The same through the event parser alone, whatever the build: the
// reference of the fast reader, and where it hands over what it cannot read.
ParseResult parse_omm_json_events(const char* data, std::size_t size, const std::string& file,
                                  SetSink* sink = nullptr);
// OMM as CSV: a header row of standard keys, then one set per row.
ParseResult parse_omm_csv(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink = nullptr);
// OMM as XML (CCSDS NDM/XML): one set per <omm> element.
ParseResult parse_omm_xml(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink = nullptr);
// OMM as KVN "KEY = value [unit]" lines; each CCSDS_OMM_VERS line starts a set.
ParseResult parse_omm_kvn(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink = nullptr);

// Runs the parser of the detected format; room as for parse_omm_json.
ParseResult parse_any(const char* data, std::size_t size, const std::string& file,
                      std::size_t room = 0, SetSink* sink = nullptr);

}  // namespace vistrak::tle
