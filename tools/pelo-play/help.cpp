#include "help.h"

#include "player/script/statement_table.h"

namespace pelo_play {

namespace {

using pelo::player::HelpSection;
using pelo::player::StatementHelp;

// The help around the statements, which the statement table lists in their sections.
constexpr const char* kAbout = R"(pelo-play runs a movie script through the pelo component and prints what the
movie shows.

usage: pelo-play [OPTION]... SCRIPT  run the script
       pelo-play --commands         list every command code: CODE SIGNATURE TYPE
       pelo-play --help             show this text

OPTIONS
  --memory-limit BYTES
      The memory the objects of each component instance may hold, in bytes
      (decimal). Without it, the component's default: 1 GiB (1073741824).
  --prefs DIR
      The preferences folder of this run (the cookie file lives there); it wins
      over the script's prefs line. Without either: $XDG_CONFIG_HOME/pelo, or
      ~/.config/pelo when XDG_CONFIG_HOME is unset or empty. The folder is
      made when the component or a cookie-file line first needs it.
  --stats
      After the run, prints one line to standard error:
        pelo-play: lines=N actions=N check-seconds=S run-seconds=S
                   actions-per-second=N peak-memory-bytes=N
      (on one line): the script's lines, the wired actions sent, the time
      taken to check the script and to run it, the actions sent per second of
      the run, and the most memory the process held (its peak resident set).

SCRIPTS
  One statement per line. '#' starts a comment (not inside a string); blank
  lines are ignored. The whole script is read first: a malformed line is
  reported as "pelo-play: FILE:LINE: problem" and then nothing runs. The first
  100 malformed lines are reported, in line order, then
  "pelo-play: FILE: N more malformed lines are not shown"; a message repeats
  at most 64 bytes of a word, followed by "...".

  A script in a regular file is read twice, a piece at a time: once to check
  it, once to run it. Should the file change in between, the run stops where
  a line no longer reads or where the lines end early or go on, with
  "FILE:LINE: the script changed after it was checked" (exit status 2). A
  script from a pipe is held in memory.

  Numbers are decimal or 0x hexadecimal, with an optional '-'; a '.' or an
  exponent makes a float. Integers run from -2147483648 to 4294967295 and are
  taken as 32 bits (0xFFFFFFFF is -1). Strings are raw bytes in double quotes,
  with the escapes \r \n \t \" \\ and \xHH. A list is numbers joined by commas
  without blanks (at=10,20). Coordinates and sizes are in pixels. A
  four-character code is written in single quotes ('clik', 'musi').

PATHS
  PATH names a track among the movies of the script: TRACK is a track of the
  root movie (5), TRACK/TRACK... a track of the movie that a movie track plays
  (5/2: track 2 of the movie played by track 5 of the root movie), and
  MOVIE:TRACK... starts at the movie whose id= is MOVIE (7:3). Where a PATH
  names a movie (movie in=, show movie), it names the movie that its last track
  plays, or with "MOVIE:" alone the movie of that ID. A path names at most 16
  tracks. from, and show and expect of var and text, name a track that the
  lines before them declare, of the kind they need. What a path of the other
  show and expect lines, of remove, paint or draw names is looked up when the
  line runs: a track or sprite that is gone, or never was, shows as none and is
  removed as nothing.

THE MOVIES (before the first action or control statement)
  Every statement here describes the movie of the last movie line before it
  (the root movie until one starts another). The description ends at the first
  action or control statement, or the first show or expect of a movie, track,
  sprite, image, vr, samples or edits (shows of var, text, the clipboard and
  the cookie file may come before): then the tracks get the samples and edit
  lists they start with, and the vr tracks their VR instances.
)";

constexpr const char* kMoviesEnd = R"(  A script describes at most 256 movies, 10000 tracks in one movie and 100000
  in all.

)";

// Actions are no statements of the table: their first word is a command code.
constexpr const char* kActions = R"(ACTIONS AND CONTROL
  CODE ARG ...
      One wired action, sent to the current instance. CODE is four characters
      (W911, W91:, W00\) or three and the last byte in hexadecimal (W00+0x8E).
      An unknown code is sent as it is. ARG is a number or a string, optionally
      followed by @TRACK, which names the track that receives that parameter's
      result. The component may ask a parameter as another type: a float as an
      integer is truncated toward zero, a string as a number is its leading
      number (0 when there is none), a number as text is its decimal text; asking
      for a parameter beyond the given ones fails.
)";

constexpr const char* kOutput = R"(
OUTPUT (standard output, in the order things happen)
  shown "TEXT"                 a message piece the component shows
  beep                         the alert sound
)";

constexpr const char* kOutputEnd = R"(  Values: numbers in decimal (16.16 and 2.30 numbers in the fewest decimals
  that read back as the same value), texts in quotes, lists with commas
  between, none for what the thing does not have.
  Keys of movie: name id timescale duration time tracks (the track count)
    matrix box window (L,T,R,B).
  Keys of track: id index (its position in its movie) kind ('sprt', or none)
    name text (shown now) width height at (the matrix's translation) matrix
    duration timescale samples (count) usage printable mode color frame-rate
    depth resets (how often its video statistics started again) sprites
    images (counts) volume (8.8, 256 full) layer balance (-128 to 127)
    eq-bands (the frequencies its equalizer took, Hz) metering (1 when
    enabled) levels (left,right, what the meters read now) band-levels (the
    level of each equalizer band now); a movie track's balance, eq-bands,
    metering, levels and band-levels are its movie's sound's. Angles print in
    degrees, lists joined by commas, none when empty.
  Keys of sprite: id index name image at matrix visible layer mode color.
  Keys of image: index width height name registration.
  Keys of vr: pan tilt fov node (the current node's ID) interaction.N
    (N: 1 2 3 4 101 102 103) imaging.M.P (M: 1 static, 2 motion; P: 1 2 3)
    constraint.K (K: 0 pan, 1 tilt, 2 field of view; MIN,MAX) transition.1
    (1 when the swing is enabled) transition.1.P (P: 1 speed, 2 direction)
    hotspots.enabled hotspots.visible (the IDs in the current node)
    backbuffer.area (pan=P tilt=T width=W height=H flags=F, or none) calls
    (the VR calls since the last show of calls, in order, each with
    "refused" when it failed).
  The QuickTime VR view: the panorama is a 3600 x 1800 pixel image of the full
  circle; the panorama coordinate (x, y) lies at pan x / 10 and tilt
  90 - y / 10. The view (the place of the movie track that plays the VR movie,
  its dimensions through its matrix and its movie's, or 320 x 240 pixels at
  the window's origin when the track has no dimensions; pan 0, tilt 0, field of
  view 60 at the start) shows the field of view vertically across
  it, centred on the pan and tilt, with square pixels: the window point (h, v)
  lies at pan + (h - centre h) x fov / view height and tilt - (v - centre v) x
  the same. The back buffer is the panorama image, top-left at (0, 0).
  In quoted output the bytes 0x20 to 0x7E stand for themselves except " and \;
  carriage return, line feed and tab are \r, \n and \t; any other byte is \xHH.

  Drawing is not rasterised; the host prints what it draws:
    imaging offscreen N made bounds=L,T,R,B depth=D
    imaging offscreen N picture track=ID time=T bounds=L,T,R,B depth=D
    imaging offscreen refused bounds=L,T,R,B depth=D
    imaging track ID has no picture at T
    imaging offscreen N moved bounds=L,T,R,B
    imaging offscreen N disposed
    imaging track ID draws into offscreen N
    imaging track ID does not draw into offscreen N   (host refuse=track-drawing)
    imaging track ID stops drawing into offscreen N
    imaging track ID drew into offscreen N
    imaging track ID drew on screen
    imaging copy offscreen=N source=L,T,R,B depth=D port=P destination=L,T,R,B mode=M color=R,G,B
    vr backbuffer paint in=F out=G
    vr backbuffer paint in=F: none installed
    vr hotspot N triggered
  Offscreens are numbered from 1 in the order they are made (at most 1024 at a
  time, 8192 pixels a side and 2^24 in all); P is backbuffer or window.

WHILE THE MOVIES RUN
  A track's edit list holds at most 10000 segments and 2147483647 units of
  time; a media at most 100000 samples, 16 MiB of sample data (or of text)
  and 64 sample descriptions; an edit, a sample or a text that would pass a
  bound fails. A new track (the component's NewTrack) takes the next ID after
  the movie's largest, a time scale of 600, and counts toward the movie's
  10000 tracks and the 100000 of all movies.

VECTORS
  A vector's direction is in degrees, measured from the axis that points right
  toward the one that points down (clockwise on the screen, as matrices
  rotate), from 0 up to but not including 360; its magnitude is never
  negative. Its components are horizontal = magnitude x cos(direction) and
  vertical = magnitude x sin(direction): right is 0, down 90, left 180 and up
  270. A vector made from components (SetFromObjects, Add, Subtract, a matrix
  applied to a vector) takes the direction atan2(vertical, horizontal) brought
  into 0..360 and the magnitude sqrt(h^2 + v^2); whole quarter turns are exact.
  A component that is not a number counts as 0 and an infinite one as the
  largest float, and a magnitude stops at the largest float, so every finite
  pair of components gives a finite vector. Set, SetDirection and SetMagnitude
  keep what they are given. A matrix sees a vector as a translation by its
  components: applying a matrix moves the vector's end point (its components
  rounded to whole units) and reads the vector back from it.

EXIT STATUS
  0 everything ran and every expectation held; 1 an expectation failed or a
  line could not do what it says (a cookie file that cannot be written); 2 a
  bad command line or script.
)";

}  // namespace

const char* const kUsage =
    "usage: pelo-play [--stats] [--memory-limit BYTES] [--prefs DIR] SCRIPT\n"
    "       pelo-play --commands\n"
    "       pelo-play --help\n";

std::string Help() {
  return kAbout + StatementHelp(HelpSection::kMovies) + kMoviesEnd + kActions + StatementHelp(HelpSection::kControl) +
         kOutput + StatementHelp(HelpSection::kOutput) + kOutputEnd;
}

}  // namespace pelo_play
