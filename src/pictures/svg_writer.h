// The small SVG writer that the sky chart and the map share: numbers in a
// fixed short form, escaped texts, and shown times in the pass list's calendar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "passes/pass_search.h"

namespace vistrak::svg {

// Calendar fields of a moment (seconds of UTC from 1970) after the shown
// offset, rounded to the nearest second, in the pass list's calendar.
using Shown = UtcFields;
Shown shown_time(double utc_s, double offset_s);

// "YYYY-MM-DD", "HH:MM:SS" and "HH:MM" of shown fields.
std::string date_text(const Shown& t);
std::string time_text(const Shown& t);
std::string minute_text(const Shown& t);

// A document under construction: appends elements to one string.
class Document {
  public:
    Document(double width_px, double height_px, std::string_view title);

    // A number with at most one decimal, without trailing ".0".
    Document& num(double value);
    Document& raw(std::string_view text);
    Document& escaped(std::string_view text);

    // <text x y ...>escaped text</text>; attributes are written as given.
    void text(double x, double y, std::string_view attributes, std::string_view content);
    void line(double x1, double y1, double x2, double y2, std::string_view attributes);
    void circle(double cx, double cy, double r, std::string_view attributes);

    // Closes the document and hands its text over.
    std::string finish();

  private:
    std::string out_;
};

}  // namespace vistrak::svg
