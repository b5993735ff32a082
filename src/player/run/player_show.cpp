// What the movies show (show statements, pictures) and the expectations of them.

#include "player/run/player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <md5.h>
#include <ostream>
#include <variant>
#include <vector>

#include "classes/inspection.h"
#include "media/tween_list.h"
#include "player/model/conversions.h"
#include "player/model/properties.h"
#include "player/model/vr_world.h"
#include "player/run/cookie_file.h"
#include "player/run/object_text.h"
#include "player/script/line_reader.h"

namespace pelo::player {

namespace {


// Bounds how many names of one folder are collected, and with them the length of the line printed.
constexpr size_t kMaxShownNames = 10000;

// A regular file's size and MD5 digest, or none.
std::string DescribeFile(const std::filesystem::path& path) {
  // With an error code the check does not throw: a path that is missing or cannot be examined
  // reads as "none".
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return "none";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "none";
  MD5_CTX digest;
  MD5Init(&digest);
  // The file is read in pieces of 64 KiB, so memory use does not grow with its size.
  std::vector<unsigned char> piece(65536);
  uint64_t size = 0;
  size_t count;
  while ((count = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    MD5Update(&digest, piece.data(), count);
    // The size is the sum of the bytes read, not the file system's figure, so that it and the
    // digest describe the same bytes.
    size += count;
  }
  std::fclose(file);
  unsigned char sum[MD5_DIGEST_LENGTH];
  MD5Final(sum, &digest);
  std::string hex;
  for (unsigned char byte : sum) {
    // The high half of the byte comes first: 0x3f gives "3f", and 0x05 keeps its leading zero as
    // "05".
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 0xF];
  }
  return "size=" + std::to_string(size) + " md5=" + hex;
}

// Every name of a folder, in byte order.
std::string DescribeFolder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::directory_iterator entries(path, error);
  // A folder that cannot be opened is "none"; one that opens but has no entries is "empty".
  if (error) return "none";
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : entries) {
    // The stop comes before the sort, so in a folder past the cap the file system's own order
    // decides which names are shown.
    if (names.size() == kMaxShownNames) break;
    names.push_back(entry.path().filename().string());
  }
  if (names.empty()) return "empty";
  // A directory is listed in no defined order, so without the sort the same folder could print
  // differently from run to run.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ' ';
    // Names are quoted because a blank separates them and may also occur inside one.
    text += QuoteText(name);
  }
  return text;
}

// The same words with the same blanks between them, however many.
bool SameText(std::string_view a, std::string_view b) {
  // Splits at runs of blanks and tabs, and ignores those at either end: "1  2" and " 1 2 " both
  // give the words 1 and 2. The pieces are views into the text, so they must not outlive it.
  auto words = [](std::string_view text) {
    std::vector<std::string_view> split;
    size_t position = 0;
    while (position < text.size()) {
      size_t start = text.find_first_not_of(" \t", position);
      if (start == std::string_view::npos) break;
      size_t end = text.find_first_of(" \t", start);
      if (end == std::string_view::npos) end = text.size();
      split.push_back(text.substr(start, end - start));
      position = end;
    }
    return split;
  };
  return words(a) == words(b);
}

std::string FormatDouble(double value) {
  char text[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale: 0.1 stays "0.1".
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;  // 64 characters hold any double
  return std::string(text, end);
}

}  // namespace

// ---- what the movie shows ----

void Player::Run(const ShowObjectStatement& statement) {
  // Inside an event block the instance is the one whose action set it off, as for actions.
  // Otherwise it is looked up among those present and not asked of OpenInstance, so that showing
  // an object does not open an instance. No instance, like an unknown object, prints "none".
  PlayerInstance* instance = executing_;
  if (!instance) {
    auto found = instances_.find(currentInstance_);
    if (found != instances_.end()) instance = found->second.get();
  }
  std::optional<inspection::ObjectView> view =
      instance ? inspection::ViewObject(instance->Globals(), statement.id) : std::nullopt;
  out_ << "object " << statement.name << " = " << (view ? FormatObject(*view) : "none") << '\n';
}

Surface Player::WindowPicture(std::optional<platform::Rect> area, std::string& why) {
  // Areas are measured from the window's top left corner, not in the coordinates of its bounds.
  // The reason is filled in just where the result is null, so callers read it after a failure.
  PlayerMovie& root = movies_.Root();
  std::optional<platform::Rect> window = root.WindowBounds();
  if (!window) {
    why = "the root movie has no window";
    return nullptr;
  }
  // Moves the window to the origin: bounds with top 40, left 10, bottom 280, right 330 become 0,
  // 0, 240, 320. The subtraction is done in 64 bits and then pinned, so a very large window cannot
  // wrap to a wrong size.
  const platform::Rect whole{0, 0, platform::PinToCoordinate(int64_t{window->bottom} - window->top),
                             platform::PinToCoordinate(int64_t{window->right} - window->left)};
  Surface picture = host_.Renderer().Render({&root, root.CurrentTime(), true, std::nullopt}, area.value_or(whole));
  if (!picture) {
    why = "the window is " + std::to_string(int64_t{whole.right}) + " x " + std::to_string(int64_t{whole.bottom}) +
          " pixels: a picture holds at least one pixel, at most " + std::to_string(FrameRenderer::kMaxPictureSide) +
          " a side and 2^24 in all";
  }
  return picture;
}

void Player::Run(const PictureStatement& statement) {
  std::string why;
  Surface picture = WindowPicture(std::nullopt, why);
  if (!picture) {
    Problem("no picture: " + why);
    return;
  }
  // Cairo reports a failed write by its status alone, so that must be checked for the failure to
  // be told.
  cairo_status_t status = cairo_surface_write_to_png(picture.get(), statement.file.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    Problem("cannot write the picture " + QuoteText(statement.file) + ": " + cairo_status_to_string(status));
}

// A missing track, a track without sprites and a variable never set all print as "unset".
void Player::Run(const ShowVarStatement& statement) {
  out_ << "var " << FormatPath(statement.track) << ' ' << statement.variable << " = "
       << FormatVariable(VariableOf(statement.track, statement.variable)) << '\n';
}

// A path that finds no track prints an empty text, just like a track that shows none.
void Player::Run(const ShowTextStatement& statement) {
  out_ << "text " << FormatPath(statement.track) << " = " << QuoteText(TextShownBy(statement.track)) << '\n';
}

void Player::Run(const ShowClipboardStatement&) {
  out_ << "clipboard = " << FormatClipboard(host_.Clipboard().Text()) << '\n';
}

void Player::Run(const ShowPropertyStatement& statement) {
  out_ << FormatProperty(statement.property) << " = " << PropertyValue(statement.property).value_or("none") << '\n';
}

void Player::Run(const ShowSamplesStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  host::Media* media = track ? track->GetMedia() : nullptr;
  const std::string path = FormatPath(statement.track);
  if (!media) {
    out_ << "samples " << path << " = none\n";
    return;
  }
  // Text tracks list their samples with the text itself and must return here, or the loop below
  // would print them again by size.
  if (TextTrackMedia* text = track->Text()) {
    for (const TextTrackMedia::Listed& sample : text->Listing()) {
      out_ << "sample " << path << " at=" << sample.start << " duration=" << sample.duration << ' '
           << QuoteText(*sample.text) << '\n';
    }
    return;
  }
  // Samples are numbered from 1. The bounds of the loop keep the number valid, and the unchecked
  // dereference of SampleTime relies on that.
  for (int32_t number = 1; number <= media->SampleCount(); ++number) {
    std::optional<host::MediaSample> sample = media->ReadSample(*media->SampleTime(number));
    // A sample that cannot be read is left out, so the lines may be fewer than the sample count.
    if (!sample) continue;
    out_ << "sample " << path << " at=" << sample->mediaTime << " duration=" << sample->duration
         << " size=" << sample->data.size() << '\n';
  }
}

void Player::Run(const ShowEditsStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  const std::string path = FormatPath(statement.track);
  if (!track) {
    out_ << "edits " << path << " = none\n";
    return;
  }
  // Segments hold no start of their own. It is the sum of the durations before them: segments of
  // 600 and 300 print at=0 and at=600.
  int64_t at = 0;
  for (const EditSegment& segment : track->Edits().Segments()) {
    out_ << "edit " << path << " at=" << at << " duration=" << segment.duration << " media=" << segment.mediaTime
         << " rate=" << FormatFixedPoint(segment.rate, 16) << '\n';
    at += segment.duration;
  }
}

void Player::Run(const ShowCallsStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  out_ << "calls " << FormatPath(statement.track) << " = " << (track ? track->Calls().Take() : "none") << '\n';
}

void Player::Run(const ShowCookieFileStatement&) { out_ << "cookie-file = " << CookieFileText() << '\n'; }

void Player::Run(const ShowCookieAsideStatement&) {
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  std::vector<std::pair<int, CookieFileRead>> copies;
  // With no preferences folder the list stays empty, which prints the same line as a folder
  // without copies.
  if (folder) copies = ReadSetAsideCookieFiles(*folder);
  if (copies.empty()) out_ << "cookie-aside = none\n";
  for (const auto& [number, read] : copies) out_ << "cookie-aside " << number << " = " << CookieFileText(read) << '\n';
}

void Player::Run(const ShowFileStatement& statement) {
  std::filesystem::path path(statement.path);
  // A relative path starts at the current folder of the player's files, not of the process. The
  // line printed keeps the path as the script wrote it, so output does not depend on where that
  // folder lies.
  if (path.is_relative()) path = *host_.Files().CurrentFolder() / path;
  out_ << (statement.folder ? "folder " : "file ") << QuoteText(statement.path) << " = "
       << (statement.folder ? DescribeFolder(path) : DescribeFile(path)) << '\n';
}

void Player::Run(const ShowTimersStatement&) {
  const std::vector<TimerLoop::Schedule> schedules = host_.Timers().Schedules();
  out_ << "timers = " << schedules.size() << '\n';
  for (const TimerLoop::Schedule& timer : schedules) {
    // A timer's due time counts from the clock's start, so the start is added. The sum is cut to
    // 32 bits and wraps as a tick count does: a start of 4294967290 and a due time of 10 print 4.
    const uint32_t due = static_cast<uint32_t>(host_.Clock().StartTicks() + timer.due);
    out_ << "timer " << timer.id << " due=" << due << " every=" << timer.interval << '\n';
  }
}

// Only the pixel is drawn.
void Player::Run(const ShowPixelStatement& statement) {
  out_ << "pixel " << statement.x << ',' << statement.y << " = ";
  std::optional<platform::Rect> window = movies_.Root().WindowBounds();
  // The right and bottom edges lie outside: a window 320 wide has x from 0 to 319. The test uses
  // the values as given, since narrowing them first could turn a far coordinate into one inside.
  const bool inside = window && statement.x >= 0 && statement.y >= 0 &&
                      statement.x < int64_t{window->right} - window->left &&
                      statement.y < int64_t{window->bottom} - window->top;
  std::string why;
  const int16_t x = static_cast<int16_t>(statement.x), y = static_cast<int16_t>(statement.y);
  // A rectangle lists top, left, bottom, right. For x=5, y=7 it is 7, 5, 8, 6, a single pixel,
  // which is why the picture is read at 0, 0 below.
  Surface picture = inside ? WindowPicture(platform::Rect{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)}, why)
                           : nullptr;
  if (!picture) {
    out_ << "none\n";
    return;
  }
  const Pixel pixel = FrameRenderer::PixelOf(picture.get(), 0, 0);
  out_ << int{pixel.red} << ',' << int{pixel.green} << ',' << int{pixel.blue} << '\n';
}

void Player::Run(const ShowTweensStatement&) { out_ << "tweens = " << TweensInProcess() << '\n'; }

void Player::Run(const ExpectVarStatement& statement) {
  std::optional<VariableValue> got = VariableOf(statement.track, statement.variable);
  const std::optional<VariableValue>& expected = statement.value;
  // Both must be set or both unset. Two unset values agree, and the comparison below is skipped.
  bool held = got.has_value() == expected.has_value();
  if (held && got) {
    const auto* gotNumber = std::get_if<float>(&*got);
    const auto* expectedNumber = std::get_if<float>(&*expected);
    if (gotNumber && expectedNumber) {
      // NaN equals nothing, itself included, so two NaN values are matched explicitly; otherwise
      // an expected NaN could never hold.
      held = *gotNumber == *expectedNumber || (std::isnan(*gotNumber) && std::isnan(*expectedNumber));
    } else {
      // Values of different kinds are unequal: the number 5 does not match the text "5".
      held = *got == *expected;
    }
  }
  Expect(held,
         "var " + FormatPath(statement.track) + " " + std::to_string(statement.variable) + " = " +
             FormatVariable(expected),
         FormatVariable(got));
}

void Player::Run(const ExpectTextStatement& statement) {
  std::string got = TextShownBy(statement.track);
  Expect(got == statement.text, "text " + FormatPath(statement.track) + " = " + QuoteText(statement.text),
         QuoteText(got));
}

void Player::Run(const ExpectClipboardStatement& statement) {
  std::optional<std::string> got = host_.Clipboard().Text();
  // The optionals are compared, so an empty clipboard text does not match an expectation of no
  // text.
  Expect(got == statement.text, "clipboard = " + FormatClipboard(statement.text), FormatClipboard(got));
}

void Player::Run(const ExpectPropertyStatement& statement) {
  // A missing property becomes the word none before the comparison, so a script can expect its
  // absence by that word.
  std::string got = PropertyValue(statement.property).value_or("none");
  std::optional<ValueItems> items = ReadValueItems(got);
  // The comparison is by words when the statement has text and either it has no values or what was
  // got cannot be read as values. Otherwise values are compared with SameValue, and a property
  // that cannot be read as values fails.
  bool asText = !statement.text.empty() && (statement.value.empty() || !items);
  bool held = asText ? SameText(got, statement.text) : items && SameValue(*items, statement.value);
  // The message shows the expectation in the form that was compared.
  Expect(held,
         FormatProperty(statement.property) + " = " + (asText ? statement.text : FormatValueItems(statement.value)),
         got);
}

void Player::Run(const ExpectCookieFileStatement& statement) {
  // The printed forms are compared. A file holding the word none is quoted, so it differs from a
  // missing file, and a file too large matches neither a text nor "none".
  std::string got = CookieFileText();
  std::string expected = statement.text ? QuoteText(*statement.text) : "none";
  Expect(got == expected, "cookie-file = " + expected, got);
}

// ---- helpers of what the movie shows ----

SpriteTrackMedia* Player::SpriteOf(const TrackPath& track) {
  PlayerTrack* found = movies_.FindTrack(track);
  return found ? found->Sprite() : nullptr;
}

std::optional<VariableValue> Player::VariableOf(const TrackPath& track, int32_t variable) {
  SpriteTrackMedia* sprite = SpriteOf(track);
  return sprite ? sprite->Variable(variable) : std::nullopt;
}

std::string Player::TextShownBy(const TrackPath& path) {
  PlayerTrack* track = movies_.FindTrack(path);
  return track ? track->TextShownNow().value_or("") : "";
}

std::optional<std::string> Player::PropertyValue(const PropertyRef& property) {
  // Movies are handled first because their path may be absent; the other owners need one to find
  // their track.
  if (property.owner == PropertyOwner::kMovie) {
    PlayerMovie* movie = movies_.FindMovie(property.path);
    return movie ? MovieProperty(*movie, property.key) : std::nullopt;
  }
  PlayerTrack* track = property.path ? movies_.FindTrack(*property.path) : nullptr;
  if (!track) return std::nullopt;
  switch (property.owner) {
    case PropertyOwner::kTrack: return TrackProperty(*track, property.key);
    case PropertyOwner::kSprite:
    case PropertyOwner::kImage: {
      SpriteTrackMedia* sprites = track->Sprite();
      if (!sprites) return std::nullopt;
      return property.owner == PropertyOwner::kSprite ? SpriteProperty(*sprites, property.item, property.key)
                                                      : ImageProperty(*sprites, property.item, property.key);
    }
    case PropertyOwner::kVR: {
      VRTrackMedia* vr = track->VR();
      PlayerVRInstance* instance = vr ? vr->Instance() : nullptr;
      return instance ? instance->Show(property.key) : std::nullopt;
    }
    // Movies have already returned above, so this case does no work.
    case PropertyOwner::kMovie: break;
  }
  return std::nullopt;
}

std::string Player::CookieFileText() {
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  if (!folder) return "none";
  return CookieFileText(ReadCookieFile(*folder));
}

std::string Player::CookieFileText(const CookieFileRead& read) {
  // The result holds one of three things: a text that may be absent, a size past the limit, or an
  // error. The tests go in that order, so the last get can rely on an error being there. It is
  // reported as a problem and shown as "none".
  if (auto* text = std::get_if<std::optional<std::string>>(&read)) return *text ? QuoteText(**text) : "none";
  if (auto* large = std::get_if<CookieFileTooLarge>(&read)) return "too large (" + std::to_string(large->size) + " bytes)";
  Problem(std::get<std::string>(read));
  return "none";
}

// A failed expectation is reported with its line but does not stop the script. The flag is not
// cleared here, so a later success does not hide an earlier failure.
void Player::Expect(bool held, const std::string& expected, const std::string& got) {
  if (held) return;
  err_ << fileName_ << ":" << line_ << ": expected " << expected << ", got " << got << '\n';
  failed_ = true;
}

std::string FormatVariable(const std::optional<VariableValue>& value) {
  if (!value) return "unset";
  if (const auto* number = std::get_if<float>(&*value)) return FormatFloat(*number);
  return QuoteText(std::get<std::string>(*value));
}

std::string FormatClipboard(const std::optional<std::string>& text) { return text ? QuoteText(*text) : "none"; }

// Items are joined by commas without blanks. Texts are quoted and words are bare, so the two can
// be told apart: the number 1.5 and the text a print as 1.5,"a".
std::string FormatValueItems(const ValueItems& items) {
  std::string text;
  for (const ValueItem& item : items) {
    if (!text.empty()) text += ',';
    if (const auto* number = std::get_if<double>(&item)) {
      text += FormatDouble(*number);
    } else if (const auto* quoted = std::get_if<std::string>(&item)) {
      text += QuoteText(*quoted);
    } else {
      text += std::get<ValueWord>(item).word;
    }
  }
  return text;
}

}  // namespace pelo::player
