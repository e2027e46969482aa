// OMM as JSON, read through the event interface of nlohmann::json so that
// every number arrives with its digits exactly as written in the file.
#include <iterator>
#include <nlohmann/json.hpp>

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

ParseResult parse_omm_json(const char* data, std::size_t size, const std::string& file) {
    ParseResult result;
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

}  // namespace vistrak::tle
