#pragma once
// What --utf8 and --json make of the player's output: each line as it is printed, read
// again and written out in the form asked for.

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace pelo_play {

// The line with the bytes of its quoted texts that form UTF-8 (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF) written as they are instead of \xHH.
std::string WithUTF8(std::string_view line);

// The line as one JSON object: "kind" (its first word), "words" (the words before "="
// or the first key=value, numbers as numbers and quoted texts as strings), each
// key=value as a member, "value" (what follows " = ", read as a value when it reads as
// one: numbers, strings, none, lists in [ ] or joined by commas, dictionaries in { }),
// and "line" (the line as printed). Bytes of texts that are not UTF-8 become U+0080 to
// U+00FF, the code of each byte.
std::string AsJSON(std::string_view line);

// A stream buffer that hands every complete line to a conversion and writes what comes
// out to `out`, followed by a line feed; what is left unended is written at the end.
class LineFilter : public std::streambuf {
 public:
  using Convert = std::string (*)(std::string_view line);
  LineFilter(std::streambuf* out, Convert convert) : out_(out), convert_(convert) {}
  ~LineFilter() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* out_;
  Convert convert_;
  std::string line_;
  void Emit();
};

}  // namespace pelo_play
