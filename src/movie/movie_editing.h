#pragma once
// The global commands that edit a movie's tracks and measure them: samples copied from
// one track into another, a track's end stretched, a segment deleted, and frame rates.

namespace pelo {

struct Command;

namespace editing_command {

void ReplaceSample(Command& command);
void InsertSample(Command& command);
void StretchTrackEnd(Command& command);
void DeleteSegment(Command& command);
void GetVideoFrameRate(Command& command);
void GetTrackFrameRate(Command& command);

}  // namespace editing_command
}  // namespace pelo
