// What a text does beyond its own editing: the clipboard, URL escapes, scrambling and
// printing. None of these moves the selection.

#include <cstring>
#include <string>

#include "collections/text.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"

namespace pelo {

namespace {

host::Clipboard* ClipboardOf(const PeloText& text) {
  ObjectContext* context = text.Context();
  return context && context->host ? &context->host->GetClipboard() : nullptr;
}

bool IsLetterOrDigit(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// The value of a hexadecimal digit, or -1.
int HexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// Scrambling methods; any other number scrambles with the constant.
constexpr int32_t kAddNumber = 2;
constexpr int32_t kAddKeyBytes = 3;

}  // namespace

// Clipboard.

bool PeloText::ClipboardHoldsText() const {
  const host::Clipboard* clipboard = ClipboardOf(*this);
  return clipboard && clipboard->HoldsText();
}

void PeloText::SetFromClipboard() {
  MethodFrame frame(*this, "SetFromClipboard", MethodFrame::kChanges);
  const host::Clipboard* clipboard = ClipboardOf(*this);
  if (!clipboard || !clipboard->HoldsText()) return;
  Clear();
  if (std::optional<std::string> bytes = clipboard->Text()) AppendText(*bytes);
}

// An empty text leaves the clipboard empty.
void PeloText::PasteToClipboard() {
  MethodFrame frame(*this, "PasteToClipboard", MethodFrame::kChanges);
  host::Clipboard* clipboard = ClipboardOf(*this);
  if (!clipboard) return;
  clipboard->Clear();
  if (length_ > 0) clipboard->PutText(Bytes());
}

void PeloText::Print() { MethodFrame frame(*this, "Print", MethodFrame::kReads); }

// Scrambling.

void PeloText::Encrypt(int32_t method, const char* key) {
  MethodFrame frame(*this, "Encrypt", MethodFrame::kChanges);
  Scramble(method, key, false);
}

void PeloText::Decrypt(int32_t method, const char* key) {
  MethodFrame frame(*this, "Decrypt", MethodFrame::kChanges);
  Scramble(method, key, true);
}

// Byte arithmetic is modulo 256; undoing subtracts what scrambling added.
void PeloText::Scramble(int32_t method, const char* key, bool undo) {
  if (length_ == 0) return;
  auto* bytes = reinterpret_cast<uint8_t*>(MutableData());
  const auto shift = [undo](uint8_t byte, uint8_t amount) {
    return static_cast<uint8_t>(undo ? byte - amount : byte + amount);
  };
  if (method == kAddNumber) {
    // A key beyond the 32-bit range reads as the nearest end of it.
    const int32_t amount = key ? ReadInt32(key).value_or(0) : 0;
    if (amount <= 0) return;
    for (int32_t i = 0; i < length_; ++i) bytes[i] = shift(bytes[i], static_cast<uint8_t>(amount));
  } else if (method == kAddKeyBytes) {
    const size_t keyLength = key ? std::strlen(key) : 0;
    if (keyLength == 0) return;
    for (int32_t i = 0; i < length_; ++i)
      bytes[i] = shift(bytes[i], static_cast<uint8_t>(key[static_cast<size_t>(i) % keyLength]));
  } else {
    for (int32_t i = 0; i < length_; ++i) bytes[i] ^= kScrambleConstant;
  }
}

// URL escapes.

// Every byte but an ASCII letter or digit becomes "%" and two uppercase digits; a space
// is %20, never "+". The new length is known before anything is allocated and the bytes
// are escaped in place from the end, so a text that would grow past kMaxLength or past the
// budget is refused and left as it was.
bool PeloText::URLEncode() {
  if (length_ == 0) return false;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string_view text = Bytes();
  int64_t escaped = 0;
  for (char byte : text) escaped += IsLetterOrDigit(static_cast<uint8_t>(byte)) ? 0 : 1;
  const int64_t encodedLength = length_ + 2 * escaped;
  if (encodedLength > kMaxLength || !MakeRoom(length_, encodedLength - length_)) return false;
  char* bytes = MutableData();
  int64_t written = encodedLength;
  for (int32_t i = length_ - 1; i >= 0; --i) {
    const auto value = static_cast<uint8_t>(bytes[i]);
    if (IsLetterOrDigit(value)) {
      bytes[--written] = bytes[i];
    } else {
      bytes[--written] = kDigits[value & 0x0F];
      bytes[--written] = kDigits[value >> 4];
      bytes[--written] = '%';
    }
  }
  length_ = static_cast<int32_t>(encodedLength);
  return true;
}

// The whole text is checked before anything changes: one "%" without two hexadecimal
// digits after it refuses the text. A "+" stays a "+".
bool PeloText::URLDecode() {
  if (length_ == 0) return false;
  const std::string_view text = Bytes();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || HexDigitValue(text[i + 1]) < 0 || HexDigitValue(text[i + 2]) < 0)
      return false;
    i += 2;
  }
  char* bytes = MutableData();
  int32_t written = 0;
  for (int32_t i = 0; i < length_; ++i) {
    if (bytes[i] == '%') {
      bytes[written++] = static_cast<char>(HexDigitValue(bytes[i + 1]) * 16 + HexDigitValue(bytes[i + 2]));
      i += 2;
    } else {
      bytes[written++] = bytes[i];
    }
  }
  length_ = written;
  return true;
}

}  // namespace pelo
