// OMM as JSON. Every number is kept with its digits exactly as written in
// the file. Where simdjson is built in, a document it reads whole without a
// fault is taken from it (the fast path, several hundred MB/s); every other
// document, and every build without it, goes through the event interface of
// nlohmann::json, whose messages are the ones the converter prints.
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>
#if VISTRAK_TLE_SIMDJSON
#include <simdjson.h>
#endif

#include "omm_record.h"

namespace vistrak::tle {

namespace {

// A byte iterator that leaves the furthest position read where the handler
// can see it, so records get the line on which they start.
struct TrackingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char** furthest = nullptr;

    reference operator*() const { return *at; }
    TrackingIterator& operator++() {
        ++at;
        if (at > *furthest) *furthest = at;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return at == other.at; }
    bool operator!=(const TrackingIterator& other) const { return at != other.at; }
};

class OmmJsonHandler {
  public:
    using json = nlohmann::json;

    OmmJsonHandler(const char* data, const std::string& file, ParseResult& result)
        : data_(data), furthest_(data), file_(file), result_(result) {}

    const char** furthest() { return &furthest_; }
    int records() const { return records_; }

    bool null() { return value(""); }
    bool boolean(bool v) { return value(v ? "true" : "false"); }
    bool number_integer(json::number_integer_t v) { return value(std::to_string(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return value(std::to_string(v)); }
    bool number_float(json::number_float_t, const json::string_t& text) { return value(text); }
    bool string(json::string_t& v) { return value(v); }
    bool binary(json::binary_t&) { return value(""); }
    bool key(json::string_t& k) {
        if (depth_ == record_depth_) key_ = k;
        return true;
    }
    bool start_object(std::size_t) {
        ++depth_;
        if (record_depth_ == 0 && (depth_ == 1 || (depth_ == 2 && top_is_array_))) {
            record_depth_ = depth_;
            record_ = OmmRecord{};
            record_.index = ++records_;
            record_.line = current_line();
        }
        return true;
    }
    bool end_object() {
        if (depth_ == record_depth_) {
            convert_omm_record(record_, file_, "", result_);
            record_depth_ = 0;
        }
        --depth_;
        return true;
    }
    bool start_array(std::size_t) {
        if (++depth_ == 1) top_is_array_ = true;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line L,
        // column C: reason"; the location is given by the message itself.
        std::string what = ex.what();
        std::size_t colon = what.find("column ");
        if (colon != std::string::npos) colon = what.find(": ", colon);
        std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        (void)position;
        int line = current_line();
        std::string text = "JSON does not parse: " + reason;
        if (record_depth_ != 0)
            text += " (inside OMM record " + std::to_string(record_.index) + ")";
        result_.messages.push_back({Severity::error, file_, line, 0, text, ""});
        return false;
    }

  private:
    bool value(const std::string& v) {
        if (record_depth_ != 0 && depth_ == record_depth_) record_.fields.emplace_back(key_, v);
        return true;
    }
    int current_line() {
        std::size_t offset = static_cast<std::size_t>(furthest_ - data_);
        counted_line_ = line_at(data_, counted_to_, counted_line_, offset);
        counted_to_ = offset;
        return counted_line_;
    }

    const char* data_;
    const char* furthest_;
    std::size_t counted_to_ = 0;
    int counted_line_ = 1;
    const std::string& file_;
    ParseResult& result_;
    int depth_ = 0;
    int record_depth_ = 0;  // depth of the object being read as a record, 0: none
    bool top_is_array_ = false;
    int records_ = 0;
    std::string key_;
    OmmRecord record_;
};

}  // namespace

#if VISTRAK_TLE_SIMDJSON
namespace {

namespace od = simdjson::ondemand;

// Whether a text is a JSON number, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?,
// that surely lies within a double's range, as the event parser needs: at
// most 300 decimal places before the point once the exponent is applied.
// One pass over the text: every number of a catalogue comes here.
bool is_json_number_in_range(std::string_view t) {
    constexpr long most_places = 300;
    constexpr long exponent_cap = 100000;  // counting stops beyond it
    const std::size_t n = t.size();
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (i < n && t[i] == '-') ++i;
    const std::size_t whole_from = i;
    if (i < n && t[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    long places = static_cast<long>(i - whole_from);
    if (i < n && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < n && t[i] == '-';
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t from = i;
        long exponent = 0;
        for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i)
            if (exponent < exponent_cap) exponent = exponent * 10 + (t[i] - '0');
        if (i == from) return false;
        places += negative ? -exponent : exponent;
    }
    return i == n && places <= most_places;
}

// Walks a whole document that simdjson has indexed, checking every value
// the way the event parser would, and collects the records as the event
// handler above does. Any fault makes walk() false; the caller then throws
// the result away and reads the document again with the event parser.
class FastReader {
  public:
    FastReader(const char* data, const std::string& file, ParseResult& result)
        : data_(data), file_(file), result_(result) {}

    bool document(od::document& doc) {
        od::json_type type;
        if (doc.type().get(type)) return false;
        if (type == od::json_type::object) {
            od::object object;
            const char* start = nullptr;
            if (doc.current_location().get(start) || doc.get_object().get(object)) return false;
            if (!record(object, start)) return false;
        } else if (type == od::json_type::array) {
            od::array array;
            if (doc.get_array().get(array)) return false;
            for (auto element : array) {
                od::value v;
                if (element.get(v)) return false;
                if (!value(v, 2)) return false;
            }
        } else {
            return false;  // a lone number or word: the event parser's affair
        }
        const char* rest = nullptr;
        return doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;  // nothing after it
    }

  private:
    // Any value; depth counts as the event handler counts it (the document's
    // own object or array is depth 1). Objects right inside the document's
    // array are records.
    bool value(od::value& v, int depth) {
        // simdjson keeps a start position for each open level up to its
        // parser's depth and must not be walked deeper: so deep a document
        // goes to the event parser, which counts its levels itself.
        if (depth + 1 >= static_cast<int>(simdjson::DEFAULT_MAX_DEPTH)) return false;
        od::json_type type;
        if (v.type().get(type)) return false;
        switch (type) {
            case od::json_type::object: {
                const char* start = nullptr;
                od::object object;
                if (v.current_location().get(start) || v.get_object().get(object)) return false;
                if (depth == 2) return record(object, start);
                for (auto entry : object) {
                    od::field field;
                    od::value inner;
                    if (std::move(entry).get(field)) return false;
                    std::string_view key;
                    if (!key_of(field, key)) return false;
                    inner = std::move(field).value();
                    if (!value(inner, depth + 1)) return false;
                }
                return true;
            }
            case od::json_type::array: {
                od::array array;
                if (v.get_array().get(array)) return false;
                for (auto element : array) {
                    od::value inner;
                    if (element.get(inner) || !value(inner, depth + 1)) return false;
                }
                return true;
            }
            default: {
                std::string_view ignored;
                return scalar(v, type, ignored);
            }
        }
    }

    // A field's key: its bytes in the document where it holds no escape (the
    // index has checked its encoding), else unescaped by simdjson.
    static bool key_of(od::field& field, std::string_view& key) {
        const char* const raw = field.key().raw();
        const char* end = raw;
        while (*end != '"' && *end != '\\') ++end;
        if (*end == '"') {
            key = std::string_view(raw, static_cast<std::size_t>(end - raw));
            return true;
        }
        return !field.unescaped_key().get(key);
    }

    // A scalar as the event handler keeps it: null as "", true and false,
    // an integer as its value prints ("-0" as "0"), any other number as its
    // text, a string unescaped. The text is a view of the document, or of
    // the parser's buffer of unescaped strings: both live as long as the
    // reading.
    static bool scalar(od::value& v, od::json_type type, std::string_view& text) {
        switch (type) {
            case od::json_type::number: {
                std::string_view token = v.raw_json_token();
                while (!token.empty() && (token.back() == ' ' || token.back() == '\t' ||
                                          token.back() == '\n' || token.back() == '\r'))
                    token.remove_suffix(1);
                if (!is_json_number_in_range(token)) return false;
                text = token == "-0" ? std::string_view("0") : token;
                return true;
            }
            case od::json_type::string: {
                // Its bytes in the document where it holds no escape and no
                // control byte (the index has checked its encoding), else
                // unescaped and checked by simdjson.
                const std::string_view token = v.raw_json_token();
                std::size_t end = 1;
                while (end < token.size() && token[end] != '"' && token[end] != '\\' &&
                       static_cast<unsigned char>(token[end]) >= 0x20)
                    ++end;
                if (end < token.size() && token[end] == '"') {
                    // Taken through simdjson all the same, without unescaping:
                    // a value left unread is skipped by bracket counting, which
                    // lets a stray ':' after it pass (["":}] would read as []).
                    simdjson::ondemand::raw_json_string raw;
                    if (v.get_raw_json_string().get(raw)) return false;
                    text = token.substr(1, end - 1);
                    return true;
                }
                std::string_view unescaped;
                if (v.get_string().get(unescaped)) return false;
                text = unescaped;
                return true;
            }
            case od::json_type::boolean: {
                bool b = false;
                if (v.get_bool().get(b)) return false;
                text = b ? "true" : "false";
                return true;
            }
            case od::json_type::null: {
                bool is_null = false;
                if (v.is_null().get(is_null) || !is_null) return false;
                text = std::string_view();
                return true;
            }
            default:
                return false;
        }
    }

    // One record: its scalar fields in order; objects and arrays inside it
    // are checked and passed over. Only the fields that the conversion reads
    // are kept, as views of their texts: nothing is copied or allocated.
    bool record(od::object& object, const char* start) {
        OmmFields& r = record_;
        r.clear();
        std::size_t position = 0;  // of the field in the record
        r.index = ++records_;
        r.line = line_of(start);
        for (auto entry : object) {
            od::field field;
            if (std::move(entry).get(field)) return false;
            od::value v;
            od::json_type type;
            int k = -1;
            if (!known_key(field, position++, k)) return false;
            v = std::move(field).value();
            if (v.type().get(type)) return false;
            if (type == od::json_type::object || type == od::json_type::array) {
                if (!value(v, 3)) return false;
                continue;
            }
            std::string_view text;
            if (!scalar(v, type, text)) return false;
            if (k >= 0) r.take(k, text, type == od::json_type::number);
        }
        convert_omm_fields(r, file_, "", result_);
        return true;
    }

    // The known key of a record's field (omm_key's answer), or false when
    // its key is not a string. A key is mostly the one that its position had
    // in the record before (a catalogue's records have their keys in one
    // order): then its bytes are the same, up to a quote, and it is not
    // looked up again. Keys of the document's own bytes, short enough to be
    // compared within the reader's room after the text, are remembered.
    bool known_key(od::field& field, std::size_t position, int& k) {
        const char* const raw = field.key().raw();
        if (position < seen_.size()) {
            const std::string_view before = seen_[position].first;
            if (std::memcmp(raw, before.data(), before.size()) == 0 && raw[before.size()] == '"') {
                k = seen_[position].second;
                return true;
            }
        }
        std::string_view key;
        if (!key_of(field, key)) return false;
        k = omm_key(key);
        if (key.data() != raw || key.size() > max_seen_key_chars) return true;
        if (position < seen_.size()) {
            seen_[position] = {key, k};
        } else if (position == seen_.size() && position < max_seen_keys) {
            seen_.emplace_back(key, k);
        }
        return true;
    }

    // Line of a byte of the document; bytes are asked for in order.
    int line_of(const char* at) {
        const std::size_t offset = static_cast<std::size_t>(at - data_);
        counted_line_ = line_at(data_, counted_to_, counted_line_, offset);
        counted_to_ = offset;
        return counted_line_;
    }

    const char* data_;
    const std::string& file_;
    ParseResult& result_;
    OmmFields record_;
    static constexpr std::size_t max_seen_keys = 64;  // a record's first fields
    // Read as many bytes at a key and one more: within the room that
    // simdjson has after the text, wherever the key stands.
    static constexpr std::size_t max_seen_key_chars = 32;
    static_assert(max_seen_key_chars < simdjson::SIMDJSON_PADDING);
    std::vector<std::pair<std::string_view, int>> seen_;
    int records_ = 0;
    std::size_t counted_to_ = 0;
    int counted_line_ = 1;
};

// The fast path; false when the document must go to the event parser.
// data has room bytes readable after its end.
bool parse_with_simdjson(const char* data, std::size_t size, std::size_t room,
                         const std::string& file, ParseResult& result) {
    std::size_t skip = 0;  // a byte order mark stands before the text
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) skip = 3;
    std::unique_ptr<char[]> copy;
    const char* text = data + skip;
    const std::size_t length = size - skip;
    if (room < simdjson::SIMDJSON_PADDING) {
        copy.reset(new char[length + simdjson::SIMDJSON_PADDING]());
        std::memcpy(copy.get(), text, length);
        text = copy.get();
    }
    od::parser parser;
    od::document doc;
    if (parser.iterate(text, length, length + simdjson::SIMDJSON_PADDING).get(doc)) return false;
    // Room for the sets at once, from the size: a published record takes
    // 450 to 700 bytes. Room that no set takes is never touched, and costs
    // no memory; growing the vector by doubling would hold the old and the
    // new copy of every set at once.
    if (!result.sink) result.sets.reserve(length / 256);
    FastReader reader(text, file, result);  // a byte order mark holds no line end
    return reader.document(doc);
}

}  // namespace
#endif

ParseResult parse_omm_json_events(const char* data, std::size_t size, const std::string& file,
                                  SetSink* sink) {
    ParseResult result;
    result.sink = sink;
    OmmJsonHandler handler(data, file, result);
    TrackingIterator first{data, handler.furthest()};
    TrackingIterator last{data + size, handler.furthest()};
    try {
        nlohmann::json::sax_parse(first, last, &handler);
    } catch (const std::exception& ex) {
        result.messages.push_back(
            {Severity::error, file, 0, 0, std::string("JSON does not parse: ") + ex.what(), ""});
    }
    return result;
}

ParseResult parse_omm_json(const char* data, std::size_t size, const std::string& file,
                           std::size_t room, SetSink* sink) {
#if VISTRAK_TLE_SIMDJSON
    // The fast reader may find a fault after some sets, and the event
    // parser then reads the document again from its start: the sets wait
    // in a store of their own until the fast reader has read it all.
    SetStore waiting;
    waiting.begin_file(file);
    ParseResult fast;
    if (sink) fast.sink = &waiting;
    if (parse_with_simdjson(data, size, room, file, fast)) {
        for (std::size_t i = 0; i < waiting.size(); ++i) sink->add(waiting[i]);
        return fast;
    }
#else
    (void)room;
#endif
    return parse_omm_json_events(data, size, file, sink);
}

}  // namespace vistrak::tle
