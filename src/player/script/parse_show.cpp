// The statements of what the movie shows: show and expect lines.

#include <string>
#include <string_view>
#include <utility>

#include "player/model/properties.h"
#include "player/model/vr_world.h"
#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// movie [PATH] KEY, track PATH KEY, sprite PATH ID KEY, image PATH INDEX KEY, vr PATH KEY.
// Which movie, track or sprite the path names is known only as the run goes (tracks
// come and go), so only the form and the key are checked here. Each ends the
// description: the model is complete before anyone looks at it.
std::optional<PropertyRef> Property(ParseContext& context, LineReader& reader, PropertyOwner owner) {
  PropertyRef property;
  property.owner = owner;
  // Only a movie may go without a path, and the property's path then stays empty. For the other
  // owners the path is read unconditionally, so that a missing one is a failure.
  if (owner != PropertyOwner::kMovie || reader.AtPath()) {
    property.path = reader.Path("track ID", owner == PropertyOwner::kMovie);
    if (!property.path) return std::nullopt;
  }
  // Sprites and images are picked by a second number after the path. An image index stops at 32767
  // while a sprite ID may use the whole positive 32-bit range; for the other owners item keeps its
  // default.
  if (owner == PropertyOwner::kSprite || owner == PropertyOwner::kImage) {
    std::optional<int64_t> item = owner == PropertyOwner::kSprite ? reader.Integer("sprite ID", 1, kInt32Max)
                                                                  : reader.Integer("image index", 1, INT16_MAX);
    if (!item) return std::nullopt;
    property.item = static_cast<int32_t>(*item);
  }
  if (reader.Failed()) return std::nullopt;
  if (reader.AtEnd()) {
    reader.Fail("missing key (" + std::string(PropertyKeyList(owner)) + ")");
    return std::nullopt;
  }
  std::string_view key = reader.Word();
  // The keys of a VR world are known to its instance class rather than to the property table, so
  // they are asked for there.
  bool known = owner == PropertyOwner::kVR ? PlayerVRInstance::IsShowKey(key) : IsPropertyKey(owner, key);
  if (!known) {
    reader.Fail("unknown key " + QuoteWord(key) + " for " + std::string(context.keyword) + " " +
                std::string(PropertyOwnerWord(owner)) + " (" + std::string(PropertyKeyList(owner)) + ")");
    return std::nullopt;
  }
  property.key = key;
  // Reached only when path, item and key are all in order, so a malformed property does not end
  // the description here.
  context.EndDescription();
  return property;
}

// Tries the owner words in turn and returns the first that the line gives. Finding none is not a
// failure here: ParseShow and ParseExpect each report it with their own list of choices.
std::optional<PropertyOwner> OwnerWord(LineReader& reader) {
  for (PropertyOwner owner : {PropertyOwner::kMovie, PropertyOwner::kTrack, PropertyOwner::kSprite,
                              PropertyOwner::kImage, PropertyOwner::kVR}) {
    if (reader.Keyword(PropertyOwnerWord(owner))) return owner;
  }
  return std::nullopt;
}

// show samples, edits and calls: what the path names is looked up as the line runs.
template <class Show>
bool ShowOfPath(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = reader.Path("track ID");
  if (!track) return false;
  context.EndDescription();
  what = Show{std::move(*track)};
  return true;
}

// Variables belong to sprite tracks, so the track is asked for with that kind. Both parts are read
// before either is tested, and a statement is made only when both are there.
bool ShowVar(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = context.NamedTrack(reader, TrackKind::kSprite);
  std::optional<int32_t> variable = reader.Int32("variable ID");
  if (!track || !variable) return false;
  what = ShowVarStatement{std::move(*track), *variable};
  return true;
}

bool ShowText(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = context.NamedTrack(reader, TrackKind::kText);
  if (!track) return false;
  what = ShowTextStatement{std::move(*track)};
  return true;
}

// show clipboard, cookie-file, cookie-aside, timers and tweens: the keyword is all.
template <class Show>
bool ShowOnly(ParseContext&, LineReader&, StatementWhat& what) {
  what = Show{};
  return true;
}

// One body serves show file and show folder. The template argument picks the word used for the
// path in messages and is stored in the statement, where it tells the two apart.
template <bool folder>
bool ShowFile(ParseContext&, LineReader& reader, StatementWhat& what) {
  std::optional<std::string> path = reader.String(folder ? "folder path" : "file path");
  if (!path) return false;
  // A string can hold a NUL byte, but the C file calls end a name there: "a", NUL, "b" would name
  // the file "a".
  if (path->empty() || path->find('\0') != std::string::npos) {
    reader.Fail("a path needs a name without NUL bytes");
    return false;
  }
  what = ShowFileStatement{std::move(*path), folder};
  return true;
}

// Asks NumberList for exactly two numbers, which is what lets the code below index them as 0 and
// 1. Both must be whole and within the coordinate range.
bool ShowPixel(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<std::vector<Number>> point = reader.NumberList("pixel", 2);
  if (!point) return false;
  for (const Number& number : *point) {
    // The float test comes first because the integer field counts only for whole numbers: 1.5 is
    // refused before its integer is looked at. The range also makes the casts to 32 bits below
    // lossless.
    if (number.isFloat || number.integer < platform::kMinCoordinate || number.integer > platform::kMaxCoordinate) {
      reader.Fail("show pixel takes X,Y as whole pixels from -32768 to 32767");
      return false;
    }
  }
  context.EndDescription();
  what = ShowPixelStatement{static_cast<int32_t>((*point)[0].integer), static_cast<int32_t>((*point)[1].integer)};
  return true;
}

bool ShowObject(ParseContext& context, LineReader& reader, StatementWhat& what) {
  ShowObjectStatement show;
  // ReadObjectReference gives its result in two ways: the ID is returned, and the name is written
  // into the statement.
  std::optional<uint32_t> id = ReadObjectReference(context, reader, show.name);
  if (!id) return false;
  show.id = *id;
  what = std::move(show);
  return true;
}

// What may follow show, tried in this order; the owners of properties come after them.
struct ShowKeyword {
  std::string_view keyword;
  bool (*parse)(ParseContext& context, LineReader& reader, StatementWhat& what);
};
// Each entry pairs a word with the function that reads the rest of the line, and the templates
// supply one function per statement type. A word added here should also join the list in the
// failure message of ParseShow, which is written out by hand.
constexpr ShowKeyword kShowKeywords[] = {
    {"var", &ShowVar},
    {"text", &ShowText},
    {"clipboard", &ShowOnly<ShowClipboardStatement>},
    {"cookie-file", &ShowOnly<ShowCookieFileStatement>},
    {"cookie-aside", &ShowOnly<ShowCookieAsideStatement>},
    {"file", &ShowFile<false>},
    {"folder", &ShowFile<true>},
    {"timers", &ShowOnly<ShowTimersStatement>},
    {"pixel", &ShowPixel},
    {"tweens", &ShowOnly<ShowTweensStatement>},
    {"object", &ShowObject},
    {"samples", &ShowOfPath<ShowSamplesStatement>},
    {"edits", &ShowOfPath<ShowEditsStatement>},
    {"calls", &ShowOfPath<ShowCallsStatement>},
};

// Reads track, variable and expected value, and tests them only at the end. An expectation of
// unset is stored as an empty value, which keeps it distinct from a value such as 0 or an empty
// string.
bool ExpectVar(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = context.NamedTrack(reader, TrackKind::kSprite);
  std::optional<int32_t> variable = reader.Int32("variable ID");
  Equals(reader);
  // This has to be tried before ReadLiteral, which would otherwise be given the bare word as a
  // value.
  if (reader.Keyword("unset")) {
    if (!track || !variable) return false;
    what = ExpectVarStatement{std::move(*track), *variable, std::nullopt};
    return true;
  }
  std::optional<Literal> value = reader.ReadLiteral("expected value");
  if (!track || !variable || !value) return false;
  what = ExpectVarStatement{std::move(*track), *variable, ToVariableValue(std::move(*value))};
  return true;
}

// Shares Property with the show lines, so both accept the same paths and keys. The owner then
// decides how the expected value is read: the rest of the line for a VR world, a parsed value for
// the others.
bool ExpectProperty(ParseContext& context, LineReader& reader, PropertyOwner owner, StatementWhat& what) {
  std::optional<PropertyRef> property = Property(context, reader, owner);
  Equals(reader);
  if (!property) return false;
  // A VR state is text of its instance's making, compared as text when it is no list.
  if (owner == PropertyOwner::kVR) {
    std::string text(reader.Rest());
    if (text.empty()) {
      reader.Fail("missing expected value");
      return false;
    }
    // Text that is no list gives empty items, which is not an error because the text itself is
    // stored too. The items must be made before the next line moves the text away.
    ValueItems items = ReadValueItems(text).value_or(ValueItems{});
    what = ExpectPropertyStatement{std::move(*property), std::move(items), std::move(text)};
    return true;
  }
  std::optional<ValueItems> value = reader.Value("expected value");
  if (!value) return false;
  // The text stays empty here; only the VR branch above fills it.
  what = ExpectPropertyStatement{std::move(*property), std::move(*value), {}};
  return true;
}

}  // namespace

// Tries the table first and the owners of properties after it. The functions called take over the
// reader just behind the matched word and report their own failures, so the message at the end is
// for a line where no word matched.
bool ParseShow(ParseContext& context, LineReader& reader, StatementWhat& what) {
  for (const ShowKeyword& entry : kShowKeywords)
    if (reader.Keyword(entry.keyword)) return entry.parse(context, reader, what);
  if (std::optional<PropertyOwner> owner = OwnerWord(reader)) {
    std::optional<PropertyRef> property = Property(context, reader, *owner);
    if (!property) return false;
    what = ShowPropertyStatement{std::move(*property)};
    return true;
  }
  reader.Fail(
      "show what? (var, text, clipboard, movie, track, sprite, image, vr, samples, edits, calls, cookie-file, "
      "cookie-aside, timers, pixel, file, folder, tweens or object)");
  return false;
}

// Takes fewer words than show: samples, edits, calls, timers, tweens, files, folders, pixels and
// objects can be shown but not expected. Each form reads what it names, then the equals sign, then
// the value.
bool ParseExpect(ParseContext& context, LineReader& reader, StatementWhat& what) {
  if (reader.Keyword("var")) return ExpectVar(context, reader, what);
  if (reader.Keyword("text")) {
    // As in ExpectVar, the track is not tested until the text has been read too.
    std::optional<TrackPath> track = context.NamedTrack(reader, TrackKind::kText);
    Equals(reader);
    std::optional<std::string> text = reader.String("expected text");
    if (!track || !text) return false;
    what = ExpectTextStatement{std::move(*track), std::move(*text)};
    return true;
  }
  if (reader.Keyword("clipboard")) {
    Equals(reader);
    // The template argument is the statement to make, so clipboard and cookie file share one
    // reader for a text or the word none.
    return ParseTextOrNone<ExpectClipboardStatement>(reader, what, "expected clipboard text or none");
  }
  if (reader.Keyword("cookie-file")) {
    Equals(reader);
    return ParseTextOrNone<ExpectCookieFileStatement>(reader, what, "expected cookie file text or none");
  }
  if (std::optional<PropertyOwner> owner = OwnerWord(reader)) return ExpectProperty(context, reader, *owner, what);
  reader.Fail("expect what? (var, text, clipboard, movie, track, sprite, image, vr or cookie-file)");
  return false;
}

}  // namespace pelo::player
