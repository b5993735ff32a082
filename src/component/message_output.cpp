#include "component/message_output.h"

#include "component/instance_globals.h"
#include "objects/text_output.h"

namespace pelo {

namespace {

constexpr size_t kMaxPiece = 255;

}  // namespace

void ShowInPieces(std::string_view text, host::Controller& controller) {
  while (!text.empty()) {
    if (text.size() <= kMaxPiece) {
      controller.ShowMessage(text);
      return;
    }
    // Cut before the last carriage return within reach, which then starts the next piece.
    size_t cut = kMaxPiece;
    for (size_t offset = kMaxPiece; offset >= 1; --offset) {
      if (text[offset] == '\r') {
        cut = offset;
        break;
      }
    }
    controller.ShowMessage(text.substr(0, cut));
    text.remove_prefix(cut);
  }
}

void FlushMessages(PeloGlobals& globals, const host::TargetRecord& target) {
  ObjectContext& context = *globals.context;
  if (context.messages.Empty()) return;
  if (context.messageTrackID != 0) {
    // The message track's own movie, at that movie's time.
    host::Movie* movie = context.messageMovie ? context.messageMovie->get() : target.movie;
    host::Track* track = movie ? movie->TrackByID(context.messageTrackID) : nullptr;
    AppendTextToTrack(movie, track, context.messages.Text());
    KeepLastLines(movie, track, context.messageLineCount);
  } else if (target.controller) {
    ShowInPieces(context.messages.Text(), *target.controller);
  }
  context.messages.Clear();
}

}  // namespace pelo
