// OMM as XML (CCSDS NDM/XML), read with expat: every <omm> element is one
// record, and every element without children inside it gives one key (its
// name without a namespace prefix) and its text. Attributes such as units
// are passed over.
#include <expat.h>

#include <climits>
#include <cstring>

#include "omm_record.h"

namespace vistrak::tle {

namespace {

struct XmlState {
    const std::string* file = nullptr;
    ParseResult* result = nullptr;
    XML_Parser parser = nullptr;
    bool in_record = false;
    int records = 0;
    OmmRecord record;
    std::string leaf;       // name of the element whose text is being gathered
    std::string text;       // its text so far, every piece of it
    bool too_long = false;  // the text ran past max_text_bytes
};

// The longest text of one element: far beyond any number (expat hands text
// over in pieces, split at entity and character references and line ends,
// and the whole of it is gathered), short of the memory a hostile file
// could make the record take.
constexpr std::size_t max_text_bytes = std::size_t{1} << 20;

std::string local_name(const XML_Char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char**) {
    auto* s = static_cast<XmlState*>(user);
    std::string local = local_name(name);
    if (local == "omm" && !s->in_record) {
        s->in_record = true;
        s->record = OmmRecord{};
        s->record.index = ++s->records;
        s->record.line = static_cast<int>(XML_GetCurrentLineNumber(s->parser));
    }
    s->leaf = local;
    s->text.clear();
    s->too_long = false;
}

void XMLCALL on_end(void* user, const XML_Char* name) {
    auto* s = static_cast<XmlState*>(user);
    std::string local = local_name(name);
    if (s->in_record && local == "omm") {
        convert_omm_record(s->record, *s->file, "", *s->result);
        s->in_record = false;
    } else if (s->in_record && local == s->leaf) {
        if (s->too_long) {
            if (s->record.refusal.empty())
                s->record.refusal = "the text of " + local +
                                    " is longer than 1 MiB, too long for the value of a field";
        } else {
            s->record.fields.emplace_back(local, s->text);
        }
    }
    s->leaf.clear();
    s->text.clear();
    s->too_long = false;
}

void XMLCALL on_text(void* user, const XML_Char* data, int length) {
    auto* s = static_cast<XmlState*>(user);
    if (s->leaf.empty() || s->too_long) return;
    const std::size_t n = static_cast<std::size_t>(length);
    if (s->text.size() + n > max_text_bytes) {
        s->too_long = true;
        std::string().swap(s->text);
        return;
    }
    s->text.append(data, n);
}

}  // namespace

ParseResult parse_omm_xml(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink) {
    ParseResult result;
    result.sink = sink;
    XmlState state;
    state.file = &file;
    state.result = &result;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        result.messages.push_back(
            {Severity::error, file, 0, 0, "out of memory for the XML reader", ""});
        return result;
    }
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    constexpr std::size_t chunk = 1u << 30;
    bool ok = true;
    std::size_t pos = 0;
    do {
        std::size_t n = size - pos < chunk ? size - pos : chunk;
        bool last = pos + n == size;
        ok = XML_Parse(parser, data + pos, static_cast<int>(n), last) == XML_STATUS_OK;
        pos += n;
    } while (ok && pos < size);
    if (!ok) {
        std::string text =
            std::string("XML does not parse: ") + XML_ErrorString(XML_GetErrorCode(parser));
        if (state.in_record)
            text += " (inside OMM record " + std::to_string(state.record.index) + ")";
        result.messages.push_back(
            {Severity::error, file, static_cast<int>(XML_GetCurrentLineNumber(parser)),
             static_cast<int>(XML_GetCurrentColumnNumber(parser)) + 1, text, ""});
    }
    XML_ParserFree(parser);
    return result;
}

}  // namespace vistrak::tle
