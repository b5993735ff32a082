#pragma once
// pelo-play -i: an interactive session. Each line runs as soon as it is complete (a
// block at its end), with line editing and a history kept between sessions.

#include <cstdint>
#include <string>

namespace pelo::player {
class Player;
}

namespace pelo_play {

class Warnings;

// Where the history is kept: $PELO_HISTORY, else ~/.pelo_history; at most this many lines.
constexpr int kMaxHistoryLines = 1000;

// Reads lines from standard input until its end (or a line "quit"), running each
// statement as it comes; a malformed line is reported and the session goes on. The
// status is the run's (kExpectationFailed when an expectation failed).
int RunInteractiveSession(pelo::player::Player& player, Warnings& warnings);

}  // namespace pelo_play
