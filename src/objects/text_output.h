#pragma once
// Text shown by text tracks, and the object-level text operations that Targets and
// Texts share: the message track, trace and watch output and the global text commands
// write through them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/host/movie.h"

namespace pelo {

class PeloObject;

// One call of the host's: what adding a little text to a track costs.
inline void AppendTextToTrack(host::Movie* movie, host::Track* track, std::string_view text) {
  if (movie && track) track->AppendTextNow(*movie, text);
}
void SetTrackText(host::Movie* movie, host::Track* track, std::string_view text);
void KeepLastLines(host::Movie* movie, host::Track* track, int32_t lineCount);
// The text a text track shows at its movie's current time.
std::optional<std::string> GetTrackText(host::Movie* movie, host::Track* track);

// The text of a Target's text track or of a Text; nothing for any other object.
std::optional<std::string> GetObjectText(PeloObject* object);
void AppendTextToObject(std::string_view text, PeloObject* object);
void SetObjectTextFromString(std::string_view text, PeloObject* object);
void AppendObjectTextToObject(PeloObject* source, PeloObject* destination);
void SetObjectTextFromObject(PeloObject* source, PeloObject* destination);

}  // namespace pelo
