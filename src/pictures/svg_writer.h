// The small SVG writer that the sky chart and the map share: numbers in a
// fixed short form and escaped texts (their times are shown as the pass
// list shows them, clock/date_text.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/date_text.h"
#include "passes/pass_search.h"

namespace vistrak::svg {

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
