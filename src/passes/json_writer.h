// A small writer of JSON text (RFC 8259) into a string: objects, arrays,
// strings, numbers, booleans and null, with the commas and the escaping
// done here so that no caller writes JSON by hand; and the passes of a plan
// as one JSON document written with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "passes/pass_list.h"

namespace vistrak {

// json_escaped
//   Given:    text     any bytes
//   Returned: (value)  a JSON string literal, quotes included: '"' and '\'
//                      escaped, control characters as \n, \t, ... or
//                      \u00XX, well-formed UTF-8 kept as it is, and every
//                      byte that is not part of well-formed UTF-8 taken as
//                      the Latin-1 character of that code (\u00XX), so the
//                      result is always valid JSON text
std::string json_escaped(std::string_view text);

// utf8_sequence_length
//   Given:    text, i  i < text.size()
//   Returned: (value)  the length of the well-formed UTF-8 sequence that
//                      starts at text[i] (2 to 4 bytes), or 0 when the bytes
//                      there are not one (ASCII, overlong forms, surrogates
//                      and codes past U+10FFFF included)
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// valid_utf8
//   Given:    text     any bytes
//   Returned: (value)  the text with every byte that is not part of
//                      well-formed UTF-8 taken as the Latin-1 character of
//                      that code, as json_escaped reads it
std::string valid_utf8(std::string_view text);

class JsonWriter {
  public:
    // Containers; a key is given before each value inside an object.
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);

    // Values.
    JsonWriter& string(std::string_view text);
    // A number with the given decimals (rounded as printf rounds); a value
    // that is not finite is written as null, which JSON has in its place.
    JsonWriter& number(double value, int decimals);
    JsonWriter& integer(long long value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // The text so far; complete once every container is closed.
    const std::string& text() const { return text_; }
    // The text so far, handed over and forgotten: a long document goes out
    // piece by piece while the writer goes on where it stood.
    std::string take() {
        std::string piece;
        piece.swap(text_);
        return piece;
    }

    // A writer that goes on where this one stands, with no text of its own:
    // the items of one container written apart by such writers (each told
    // whether the container holds an item before it) and joined in order are
    // the text this one would write; hold_items then tells this one whether
    // the container holds one now.
    JsonWriter branch(bool holds_items) const;
    void hold_items(bool holds_items);

  private:
    void before_value();
    void newline();

    std::string text_;
    std::vector<bool> has_items_;  // per open container: holds an item already
    bool after_key_ = false;
};

// write_pass_json
//   Given:    plan, request  the passes and what the list was asked for
//             out            takes the text piece by piece
//   Returned: through out, one document: the station, the period and the
//             settings of the request, a "passes" array with an object a
//             listed pass (times always UTC, each pass's track with
//             request.track_s) and a "failures" array of the satellites
//             whose model failed; pieces of some 64 KiB, nothing more made
//             once out has answered false
void write_pass_json(const PassPlan& plan, const PassListRequest& request, const TextSink& out);

// The same document for a list written as it is found (stream_passes):
// made with the station and the request (which must outlive it), given
// each pass in the list's order (add) and ended with the plan's failures
// (finish). Without a track, each pass's object is made by pass_text on
// any thread and handed to add; with one, add writes the object and its
// track itself (the text given is not read).
class PassJsonStream {
  public:
    PassJsonStream(const Station& site, const PassListRequest& request, const TextSink& out);
    void pass_text(const ListEntry& entry, std::string& text) const;
    // False once out has said no.
    bool add(const ListEntry& entry, const std::string& text);
    void finish(const PassPlan& plan);

  private:
    const PassListRequest& request_;
    TextSink out_;
    JsonWriter j_;
    JsonWriter inside_;      // stands where j_ does, with no text
    GatheredText gathered_;  // the objects not yet handed to out_
    bool any_ = false;       // the array holds a pass
};

// The whole document as one text.
std::string pass_json_text(const PassPlan& plan, const PassListRequest& request);

// The head that every document of passes opens with: the "station" object
// (id, latitude, both longitudes, height) and the period's "from", "to",
// "horizon", "min_elevation" and "model".
void write_station_and_period(JsonWriter& j, const Station& site, const PassListRequest& request);

// The "failures" array: each satellite whose model failed, with its slot
// and the reason.
void write_failures(JsonWriter& j, const PassPlan& plan);

}  // namespace vistrak
