#pragma once
// Texts for the text tests: made with bytes and a selection, owned by the test.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "collections/text.h"
#include "component/instance_globals.h"
#include "objects/storage_text.h"

namespace pelo::testing_support {

class TextTest : public ::testing::Test {
 protected:
  ObjectContext context;

  // A text holding bytes, with selection start and end as given.
  PeloText& MakeText(std::string_view bytes, int32_t start = 0, int32_t end = 0) {
    held_.push_back(ObjectRef(new PeloText(&context)));
    auto& text = static_cast<PeloText&>(*held_.back());
    text.AppendText(bytes);
    Select(text, start, end);
    return text;
  }

  // Sets both selection ends through the storage text, the one way a movie can give the
  // ends different values directly.
  static void Select(PeloText& text, int32_t start, int32_t end) {
    const PeloText::Selection before = text.GetSelectionRange();
    if (before.start == start && before.end == end) return;
    std::string storage = "<Text><Data>" + EncodeHex(text.Bytes()) + "</Data><SelStart>" +
                          std::to_string(start) + "</SelStart><SelEnd>" + std::to_string(end) +
                          "</SelEnd></Text>";
    text.SetFromString(storage);
  }

  static std::string Selected(const PeloText& text) {
    const PeloText::Selection s = text.GetSelectionRange();
    return std::to_string(s.start) + ".." + std::to_string(s.end);
  }

  std::string Messages() const { return std::string(context.messages.Text()); }

 private:
  std::vector<ObjectRef> held_;
};

}  // namespace pelo::testing_support
