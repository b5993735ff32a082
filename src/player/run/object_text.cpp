/*
 * Turns an inspected object into one line of text by walking it recursively: containers print
 * their punctuation and call the same writer for their items. Every piece goes through one gate
 * that drops it once the text has passed the size bound, and the loops look at the same bound so
 * that a huge object is not walked to its end. The final step then cuts the text to the bound and
 * marks the cut.
 */
#include "player/run/object_text.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "pelo/platform/dates.h"
#include "player/model/conversions.h"

namespace pelo::player {

namespace {

using inspection::ObjectView;
using Kind = ObjectView::Kind;

class ObjectWriter {
 public:
  // `alone` is true for the outermost object and false for items, so a text inside a list or
  // dictionary prints without its selection.
  void Write(const ObjectView& view, bool alone) {
    if (Full()) return;
    switch (view.kind) {
      case Kind::kNumber: Put(FormatFloat(view.number)); break;
      case Kind::kText:
        Put(QuoteText(view.text));
        if (view.cut) Put("...");
        if (alone) Put(" selection=" + std::to_string(view.selectionStart) + "," + std::to_string(view.selectionEnd));
        break;
      case Kind::kList:
        Put("[");
        for (size_t k = 0; k < view.items.size() && !Full(); ++k) {
          if (k > 0) Put(", ");
          Write(view.items[k], false);
        }
        Put("]");
        break;
      case Kind::kDictionary:
        Put("{");
        for (size_t k = 0; k < view.items.size() && !Full(); ++k) {
          if (k > 0) Put(", ");
          Put(QuoteText(view.keys[k]) + ": ");
          Write(view.items[k], false);
        }
        Put("}");
        break;
      case Kind::kDate: Put(DateText(view.seconds) + (view.local ? "" : " UTC")); break;
      // Needs at least one rectangle in the view; a point is read from the first two numbers of
      // that same entry.
      case Kind::kRectangle: Put("Rectangle(" + Joined(view.rectangles.front(), 4) + ")"); break;
      case Kind::kPoint: Put("Point(" + Joined(view.rectangles.front(), 2) + ")"); break;
      case Kind::kRegion:
        Put("Region(");
        for (size_t k = 0; k < view.rectangles.size() && !Full(); ++k) Put((k > 0 ? " " : "") + Joined(view.rectangles[k], 4));
        Put(")");
        break;
      case Kind::kFields:
        Put(view.type + "(");
        for (size_t k = 0; k < view.fields.size() && !Full(); ++k)
          Put((k > 0 ? ", " : "") + view.fields[k].first + "=" + FieldValue(view.fields[k].second));
        Put(")");
        break;
      case Kind::kCut: Put("..."); break;
    }
  }

  std::string Take() {
    // Full() lets the text run past the bound by one piece, so being longer than the bound is the
    // sign that something was lost. A text of exactly the bound is whole and gets no dots.
    if (text_.size() > kMaxObjectTextBytes) {
      text_.resize(kMaxObjectTextBytes);
      text_ += "...";
    }
    return std::move(text_);
  }

 private:
  std::string text_;

  bool Full() const { return text_.size() > kMaxObjectTextBytes; }
  void Put(std::string_view piece) {
    if (!Full()) text_ += piece;
  }

  static std::string Joined(const std::array<int32_t, 4>& numbers, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += (k > 0 ? "," : "") + std::to_string(numbers[k]);
    return text;
  }
  // A field that reads as a number prints as one; anything else quoted.
  static std::string FieldValue(const std::string& content) {
    // At most 19 characters of digits, with a minus only in front, are kept as they are, since a
    // float would lose digits: 16777217 would turn into 16777216.
    const bool integral = !content.empty() && content.size() < 20 &&
                          content.find_first_not_of("-0123456789") == std::string::npos &&
                          content.find('-', 1) == std::string::npos;
    if (integral) return content;
    char* end = nullptr;
    if (!content.empty() && content.size() < 64) {
      double value = std::strtod(content.c_str(), &end);
      // The whole content must be read as a number: 1.5 prints as one, while 1.5x stops early and
      // is quoted.
      if (end == content.c_str() + content.size()) return FormatFloat(static_cast<float>(value));
    }
    return QuoteText(content);
  }
  static std::string DateText(int64_t seconds) {
    std::optional<platform::LongDateRecord> date = platform::LongSecondsToDate(seconds);
    if (!date) return "none";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date->year, date->month, date->day, date->hour,
                  date->minute, date->second);
    return text;
  }
};

}  // namespace

std::string FormatObject(const ObjectView& view) {
  ObjectWriter writer;
  writer.Write(view, true);
  return writer.Take();
}

}  // namespace pelo::player
