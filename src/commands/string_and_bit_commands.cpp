// The global commands of strings and bits. None reports an error of its own; one that
// cannot act writes nothing or its fallback value.

#include "commands/string_and_bit_commands.h"

#include <md5.h>

#include <string>

#include "component/command.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// 16-bit arithmetic. Shifts and bit numbers count modulo 32; the results are 0 to 65535.
uint32_t Low16(int32_t value) { return static_cast<uint32_t>(value) & 0xFFFF; }
// Masking keeps the count in 0 to 31, since a shift of a 32-bit value by 32 or more is undefined;
// -1 counts as 31 and 33 as 1.
uint32_t BitCount(int32_t count) { return static_cast<uint32_t>(count) & 31; }

// The product is cut to 16 bits after the shift, so 0x8001 by 1 gives 0x0002, and counts 16 to 31
// give 0.
void ShiftLeft16(Command& command) {
  command.WriteNumber(2, static_cast<float>((Low16(command.Integer(0)) << BitCount(command.Integer(1))) & 0xFFFF));
}

// The value is cut to 16 bits before the shift, so zeros come in from the left and no sign is
// carried: -1 by 4 gives 0x0FFF.
void ShiftRight16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0)) >> BitCount(command.Integer(1))));
}

// Rotations count modulo 16 with the sign of the count; a negative count gives 0.
uint32_t Rotate16(uint32_t value, int32_t count, bool left) {
  // The remainder takes the sign of the count: -4 stays -4 and gives 0, while -16 leaves 0 and
  // returns the value unchanged.
  int32_t k = count % 16;
  if (k < 0) return 0;
  if (k == 0) return value;
  // The value must already fit in 16 bits, which the callers ensure with Low16. Rotating 0x8001
  // left by 1 joins 0x10002 and 0x0001, and the mask leaves 0x0003.
  uint32_t rotated = left ? (value << k) | (value >> (16 - k)) : (value >> k) | (value << (16 - k));
  return rotated & 0xFFFF;
}

void RotateLeft16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), true)));
}

void RotateRight16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), false)));
}

void And16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) & command.Integer(1)))); }

void Or16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) | command.Integer(1)))); }

void Not16(Command& command) { command.WriteNumber(1, static_cast<float>(Low16(~command.Integer(0)))); }

void Xor16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) ^ command.Integer(1)))); }

// Bit numbers 16 to 31 touch only bits that the final mask drops, so the result is then the low 16
// bits of the value.
void SetBit16(Command& command) {
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) | (1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

void ClearBit16(Command& command) {
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) & ~(1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

// Bits 16 to 31 test false, because Low16 has cleared them.
void TestBit16(Command& command) {
  command.WriteTruth(2, ((Low16(command.Integer(0)) >> BitCount(command.Integer(1))) & 1) != 0);
}

void GetCharCode(Command& command) {
  const char* text = command.String(0);
  int32_t index = command.Integer(1);
  float code = -1;
  // The sign test comes before the cast, which would turn a negative index into a huge one. Codes
  // are signed, so byte 0xE9 gives -23, and byte 0xFF gives the same -1 as a missing character.
  if (text && index >= 0 && static_cast<size_t>(index) < std::char_traits<char>::length(text))
    code = static_cast<int8_t>(text[index]);
  command.WriteNumber(2, code);
}

void SetCharCode(Command& command) {
  if (!command.String(0)) return;
  std::string text = command.String(0);  // up to its first NUL
  int32_t index = command.Integer(1);
  if (index < 0 || static_cast<size_t>(index) >= text.size()) return;
  // Only the low byte of the code is kept, so 321 stores 65. A code of 0 ends the result there, as
  // WriteString stops at the first NUL.
  text[index] = static_cast<char>(command.Integer(2) & 0xFF);
  command.WriteString(3, text);
}

void GetMD5(Command& command) {
  // String gives null for an empty text too; zero bytes are then hashed and a digest is still
  // written.
  const char* text = command.String(0);
  std::string_view bytes = text ? text : "";
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  command.WriteString(1, hex);
}

// The letters give the parameters in order, and a handler's indexes must match them. A result
// takes an "n" as well, since that number names the variable to write.
const GlobalCommand kRows[] = {
    {FourCC("W00e"), "ShiftLeft16", "nnn", &ShiftLeft16},
    {FourCC("W00f"), "ShiftRight16", "nnn", &ShiftRight16},
    {FourCC("W00g"), "RotateLeft16", "nnn", &RotateLeft16},
    {FourCC("W00h"), "RotateRight16", "nnn", &RotateRight16},
    {FourCC("W00i"), "And16", "nnn", &And16},
    {FourCC("W00j"), "Or16", "nnn", &Or16},
    {FourCC("W00k"), "Not16", "nn", &Not16},
    {FourCC("W00l"), "Xor16", "nnn", &Xor16},
    {FourCC("W00m"), "SetBit16", "nnn", &SetBit16},
    {FourCC("W00n"), "ClearBit16", "nnn", &ClearBit16},
    {FourCC("W00o"), "TestBit16", "nnn", &TestBit16},
    {FourCC("W00y"), "GetCharCode", "snn", &GetCharCode},
    {FourCC("W00z"), "SetCharCode", "snnn", &SetCharCode},
    {FourCC("W00\x8e"), "GetMD5", "sn", &GetMD5},
};

}  // namespace

constexpr GlobalCommandTable kStringAndBitCommands = kRows;

}  // namespace pelo
