#pragma once
// The trace of one method at message level 4, as every class writes it: the method's
// name and the object's state on the way in, and its state on the way out only when the
// method changed it.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "component_fixture.h"

namespace pelo::component_testing {

// One row of a trace table: a command sent at message level 4 and what it must trace.
struct TraceCase {
  const char* label;
  uint32_t code;
  std::vector<Parameter> parameters;
  int32_t object;     // whose state is traced
  const char* entry;  // the first line, or null for an operation that traces nothing
  bool changes;
};

inline std::ostream& operator<<(std::ostream& out, const TraceCase& c) { return out << c.label; }

// `entry` is the first line, or null for a command that traces nothing.
inline void ExpectMethodTrace(const std::string& shown, const char* entry, const std::string& before,
                              const std::string& after, bool changes) {
  if (!entry) {
    EXPECT_EQ(shown, "");
    return;
  }
  const std::string opening = std::string(entry) + "\rIn: " + before + "\r";
  EXPECT_EQ(shown.substr(0, opening.size()), opening);
  const std::string closing = "Out: " + after + "\r\r";
  if (changes) {
    ASSERT_GE(shown.size(), closing.size());
    EXPECT_EQ(shown.substr(shown.size() - closing.size()), closing);
  } else {
    EXPECT_EQ(shown.find("Out: "), std::string::npos) << shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '\r');
  }
}

}  // namespace pelo::component_testing
