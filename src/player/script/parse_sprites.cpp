// The statements of sprites, their images and variables, and text samples: sprite,
// image, var and sample lines.

#include <string>
#include <string_view>
#include <utility>

#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

using namespace script_limits;

// Finds the sprite track being described, reads ID and options into a local statement, and
// registers the sprite last. DescribedTrack gives two results: the declared track, null when there
// is none to use, and the track's ID, written into the statement.
bool ParseSprite(ParseContext& context, LineReader& reader, StatementWhat& what) {
  SpriteStatement sprite;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kSprite, &sprite.track);
  std::optional<int64_t> id = reader.Integer("sprite ID", 1, kInt32Max);
  if (!track || !id) return false;
  sprite.id = static_cast<int32_t>(*id);
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "name") {
      sprite.name = reader.String("sprite name").value_or("");
    } else if (key == "image") {
      sprite.image = static_cast<int16_t>(reader.Integer("image index", 1, INT16_MAX).value_or(1));
    } else if (key == "at" || key == "matrix") {
      // One field serves both keys, so finding it filled means that the other key was given
      // earlier in the line.
      if (sprite.matrix) reader.Fail("at= and matrix= cannot both be given");
      sprite.matrix = key == "at" ? reader.Translation("at") : reader.Matrix("matrix");
    } else if (key == "visible") {
      sprite.visible = Truth(reader, "visible");
    } else if (key == "layer") {
      sprite.layer = static_cast<int16_t>(reader.Integer("layer", INT16_MIN, INT16_MAX).value_or(0));
    } else if (key == "mode") {
      sprite.mode = reader.Int32("graphics mode");
    } else if (key == "color") {
      sprite.color = reader.Color("color");
    } else if (key == "refuse") {
      sprite.refusals = ReadRefusals(reader, {{"mode", refusal::kGraphicsMode}});
    } else {
      return false;
    }
    return true;
  });
  if (reader.Failed()) return false;
  // Registration waits until the options have been read without failure, so a line with a bad
  // option does not claim its sprite ID.
  if (!Passes(reader, context.movies.AddSprite(*track, sprite.track, sprite.id))) return false;
  what = std::move(sprite);
  return true;
}

// Works like ParseSprite, but on the images of the same kind of track. The index starts at 1 and
// stops at 32767, the range that image= of a sprite line accepts.
bool ParseImage(ParseContext& context, LineReader& reader, StatementWhat& what) {
  ImageStatement image;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kSprite, &image.track);
  std::optional<int64_t> index = reader.Integer("image index", 1, INT16_MAX);
  if (!track || !index) return false;
  image.index = static_cast<int32_t>(*index);
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "width") {
      image.width = static_cast<int16_t>(reader.Integer("width", 0, INT16_MAX).value_or(0));
    } else if (key == "height") {
      image.height = static_cast<int16_t>(reader.Integer("height", 0, INT16_MAX).value_or(0));
    } else if (key == "name") {
      image.name = reader.String("image name").value_or("");
    } else if (key == "registration") {
      image.registration = reader.FixedPair("registration").value_or(host::FixedPoint{});
    } else if (key == "color") {
      image.color = reader.Color("color").value_or(kDefaultImageColor);
    } else if (key == "png") {
      image.png = reader.String("PNG file").value_or("");
      // Refusing an empty name lets an empty png field mean that no png= was given. A failed read
      // also ends up empty and is stopped here.
      if (image.png.empty() || image.png.find('\0') != std::string::npos)
        reader.Fail("png= needs a file name without NUL bytes");
    } else {
      return false;
    }
    return true;
  });
  if (reader.Failed()) return false;
  if (!Passes(reader, context.movies.AddImage(*track, image.track, image.index))) return false;
  what = std::move(image);
  return true;
}

// Unlike sprites and images, a variable is not recorded among the declared movies, so the track
// pointer is only tested for null and setting one variable twice is not refused here.
bool ParseVar(ParseContext& context, LineReader& reader, StatementWhat& what) {
  host::TrackID track = 0;
  bool declared = context.DescribedTrack(reader, TrackKind::kSprite, &track) != nullptr;
  std::optional<int32_t> variable = reader.Int32("variable ID");
  Equals(reader);
  std::optional<Literal> value = reader.ReadLiteral("value");
  if (!declared || !variable || !value) return false;
  what = VarStatement{track, *variable, ToVariableValue(std::move(*value))};
  return true;
}

// Checks a sample but does not place it. The times go into pendingSample, from which the script
// parser works out where the sample lies: with a scale of 600, two lines without options cover 0
// to 600 and 600 to 1200.
bool ParseSample(ParseContext& context, LineReader& reader, StatementWhat& what) {
  PendingSample pending;
  // Movie and track ID together identify the track in the layout, since two movies may each have a
  // track 1.
  pending.movie = context.describing;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kText, &pending.track);
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "at") {
      pending.at = static_cast<int32_t>(reader.Integer("sample time", 0, kInt32Max).value_or(0));
    } else if (key == "duration") {
      pending.duration = static_cast<int32_t>(reader.Integer("sample duration", 1, kInt32Max).value_or(1));
    } else {
      return false;
    }
    return true;
  });
  std::optional<std::string> text = reader.String("sample text");
  if (!track || !text) return false;
  // The bound is on bytes, not characters, so text outside ASCII reaches it sooner in UTF-8.
  if (text->size() > kMaxTextSampleBytes) {
    reader.Fail("a text sample holds at most " + std::to_string(kMaxTextSampleBytes) + " bytes");
    return false;
  }
  if (!Passes(reader, context.movies.AddSamples(*track, 1))) return false;
  // Set only when the line has passed its checks. The script parser sees it after the line and
  // then either places the sample at once or keeps it until Finish, when the root's time scale is
  // known.
  context.pendingSample = pending;
  // The two zeros are the start and duration until SetPlacedTimes overwrites them.
  what = SampleStatement{pending.track, 0, 0, std::move(*text)};
  return true;
}

}  // namespace pelo::player
