// OMM as CSV: a header row of keys, then one record per row. Fields follow
// the common quoting rules: a field in double quotes may hold commas, line
// ends and doubled quotes.
#include "omm_record.h"

namespace vistrak::tle {

namespace {

struct Row {
    int line = 0;      // line where the row starts
    std::string text;  // the row as written, for messages
    std::vector<std::string> fields;
    bool unterminated = false;  // a quoted field ran to the end of the file
};

// Reads the row that starts at data[pos]; moves pos past its line end.
Row read_row(const char* data, std::size_t size, std::size_t& pos, int& line) {
    Row row;
    row.line = line;
    std::size_t start = pos;
    std::string field;
    bool quoted = false;
    while (pos < size) {
        char c = data[pos++];
        if (quoted) {
            if (c == '"') {
                if (pos < size && data[pos] == '"') {
                    field += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.fields.push_back(field);
            field.clear();
        } else if (c == '\n') {
            ++line;
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    row.unterminated = quoted;
    row.fields.push_back(field);
    std::size_t end = pos;
    while (end > start && (data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
    row.text.assign(data + start, end - start);
    return row;
}

bool blank_row(const Row& row) {
    return row.fields.size() == 1 && row.fields[0].find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

ParseResult parse_omm_csv(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink) {
    ParseResult result;
    result.sink = sink;
    std::size_t pos = 0;
    int line = 1;
    if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') pos = 3;
    Row header;
    do {
        if (pos >= size) return result;
        header = read_row(data, size, pos, line);
    } while (blank_row(header));
    // Fields are separated by commas; a header row that holds none but
    // semicolons or tabs is named for what it holds.
    if (header.fields.size() == 1) {
        const std::string& h = header.fields[0];
        const char* found = h.find(';') != std::string::npos    ? "semicolons (;)"
                            : h.find('\t') != std::string::npos ? "tabs"
                                                                : nullptr;
        if (found != nullptr) {
            Message m;
            m.file = file;
            m.line = header.line;
            m.text = std::string("the header row of this OMM CSV is separated by ") + found +
                     "; OMM CSV is read with commas between the fields";
            m.source = header.text;
            result.messages.push_back(m);
            return result;
        }
    }
    int index = 0;
    while (pos < size) {
        Row row = read_row(data, size, pos, line);
        if (blank_row(row)) continue;
        OmmRecord record;
        record.line = row.line;
        record.index = ++index;
        if (row.unterminated) {
            record.refusal = "a quoted field is not closed before the end of the file";
        } else if (row.fields.size() != header.fields.size()) {
            record.refusal = "row has " + std::to_string(row.fields.size()) +
                             " fields, the header row has " + std::to_string(header.fields.size());
        }
        for (std::size_t i = 0; i < row.fields.size() && i < header.fields.size(); ++i)
            record.fields.emplace_back(header.fields[i], row.fields[i]);
        convert_omm_record(record, file, row.text, result);
    }
    return result;
}

}  // namespace vistrak::tle
