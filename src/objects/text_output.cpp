/*
 * Reads and replaces the text at a movie's current time in a track's text media, and passes object
 * text calls on to the object. The track functions first resolve movie and track to a media and a
 * media time; without a text media they change nothing, and a read gives no value. The object
 * functions only guard against a null receiver.
 */
#include "objects/text_output.h"

#include "objects/pelo_object.h"

namespace pelo {

namespace {

// The track's text media and the media time of its movie's current time.
struct TextAtNow {
  host::TextMedia* media = nullptr;
  int32_t mediaTime = 0;
};

TextAtNow FindTextAtNow(host::Movie* movie, host::Track* track) {
  if (!movie || !track) return {};
  host::Media* media = track->GetMedia();
  host::TextMedia* text = media ? media->AsText() : nullptr;
  if (!text) return {};
  return {text, host::MediaTimeOfMovieTime(movie->CurrentTime(), movie->TimeScale(), text->TimeScale())};
}

}  // namespace

std::optional<std::string> GetTrackText(host::Movie* movie, host::Track* track) {
  TextAtNow now = FindTextAtNow(movie, track);
  if (!now.media) return std::nullopt;
  return now.media->TextAt(now.mediaTime);
}

void SetTrackText(host::Movie* movie, host::Track* track, std::string_view text) {
  TextAtNow now = FindTextAtNow(movie, track);
  if (now.media) now.media->ReplaceTextAt(now.mediaTime, text);
}

// A lineCount of 0 leaves the text alone. With 2, "a\rb\rc" is scanned back to the return at
// offset 1 and becomes "b\rc". A return at the very end counts too, so "a\r" with 1 becomes empty.
void KeepLastLines(host::Movie* movie, host::Track* track, int32_t lineCount) {
  if (lineCount == 0) return;
  TextAtNow now = FindTextAtNow(movie, track);
  if (!now.media) return;
  std::optional<std::string> current = now.media->TextAt(now.mediaTime);
  if (!current || current->empty()) return;
  // Walk back from the last byte counting carriage returns; offset 0 is never looked at,
  // so a text with fewer lines than asked stays as it is.
  int32_t count = 0;
  // The empty check above keeps this subtraction from wrapping.
  size_t position = current->size() - 1;
  for (; position > 0; --position) {
    if ((*current)[position] == '\r' && ++count >= lineCount) break;
  }
  if (position == 0) return;
  size_t start = position + 1;
  // Skips the line feed of a CR LF pair; start equals the size when the return was the last byte.
  if (start < current->size() && (*current)[start] == '\n') ++start;
  now.media->ReplaceTextAt(now.mediaTime, std::string_view(*current).substr(start));
}

std::optional<std::string> GetObjectText(PeloObject* object) {
  return object ? object->GetObjectText() : std::nullopt;
}

void AppendTextToObject(std::string_view text, PeloObject* object) {
  if (object) object->AppendTextToObject(text);
}

void SetObjectTextFromString(std::string_view text, PeloObject* object) {
  if (object) object->SetObjectTextFromString(text);
}

// Only the destination is checked; a null source is passed on.
void AppendObjectTextToObject(PeloObject* source, PeloObject* destination) {
  if (destination) destination->AppendObjectTextFrom(source);
}

void SetObjectTextFromObject(PeloObject* source, PeloObject* destination) {
  if (destination) destination->SetObjectTextFrom(source);
}

}  // namespace pelo
