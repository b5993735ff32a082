#pragma once
// How the player turns numbers into text and text into numbers: the conversions of a
// parameter fetch, of action variables, and of everything a script prints.

#include <cstdint>
#include <string>
#include <string_view>

namespace pelo::player {

// The bytes in double quotes: 0x20 to 0x7E stand for themselves except '"' and '\';
// carriage return, line feed and tab are \r, \n, \t; any other byte is \xHH, lowercase.
std::string QuoteText(std::string_view bytes);

// The shortest decimal text that reads back as the same 32-bit float.
std::string FormatFloat(float value);

// The leading number of a text as strtod reads it (blanks skipped, decimal or
// hexadecimal, inf and nan); 0 when the text starts with no number. A NUL ends the text.
double LeadingNumber(std::string_view text);

// Toward zero; values beyond the 32-bit range saturate, NaN gives 0.
int32_t TruncateToInt32(double value);
// Values beyond the 32-bit range saturate.
int32_t ClampToInt32(int64_t value);

// Rounded to the nearest float; magnitudes beyond the float range become infinities.
float NarrowToFloat(double value);

}  // namespace pelo::player
