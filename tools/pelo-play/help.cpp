#include "help.h"

namespace pelo_play {

const char* const kUsage =
    "usage: pelo-play [--stats] [--memory-limit BYTES] SCRIPT\n"
    "       pelo-play --commands\n"
    "       pelo-play --help\n";

const char* const kHelp = R"(pelo-play runs a movie script through the pelo component and prints what the
movie shows.

usage: pelo-play [OPTION]... SCRIPT  run the script
       pelo-play --commands         list every command code: CODE SIGNATURE TYPE
       pelo-play --help             show this text

OPTIONS
  --memory-limit BYTES
      The memory the objects of each component instance may hold, in bytes
      (decimal). Without it, the component's default: 1 GiB (1073741824).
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
  with the escapes \r \n \t \" \\ and \xHH.

THE MOVIE (before the first action or control statement)
  movie [name="..."] [timescale=N] [duration=N] [time=N]
      Once at most. Defaults: timescale 600, duration 0, time 0.
  track ID KIND [name="..."] [text="..."]
      KIND is sprite or text. text= is what a text track shows when it has no
      samples. The first track is the calling track until 'from' says otherwise.
  var TRACK ID = VALUE
      Presets an action variable of a sprite track: a number (kept as a 32-bit
      float) or a string.
  sample TRACK [at=T] [duration=D] "TEXT"
      A text sample covering movie time T up to T+D. 'at' defaults to the end of
      the track's previous sample (0 for the first), 'duration' to one second
      (the movie's time scale). Samples of a track come in time order and do not
      overlap. The first sample replaces the text= sample, which covers all time.
  host [cpu-mhz=N] [free-bytes=N|none] [name="..."|none] [language=N]
      Fixes the host facts: processor speed in MHz, free bytes of the default
      volume (up to 2^63 - 1), host process name, system script language code.
      'none' makes that query fail. Otherwise they are this machine's: the first
      "cpu MHz" of /proc/cpuinfo, the free bytes of the current directory's file
      system, the program's name, the language of LC_ALL, LC_MESSAGES or LANG.

ACTIONS AND CONTROL
  CODE ARG ...
      One wired action, sent to the current instance. CODE is four characters
      (W911, W91:, W00\) or three and the last byte in hexadecimal (W00+0x8E).
      An unknown code is sent as it is. ARG is a number or a string, optionally
      followed by @TRACK, which names the track that receives that parameter's
      result. The component may ask a parameter as another type: a float as an
      integer is truncated toward zero, a string as a number is its leading
      number (0 when there is none), a number as text is its decimal text; asking
      for a parameter beyond the given ones fails.
  from TRACK       the calling track (whose wired action runs) from now on
  instance N       following actions go to instance N, opened when first used;
                   instance 1 is the current one at the start
  close N          closes instance N (nothing when it is not open); a later
                   action sent to it opens a fresh instance. Open instances are
                   closed in ascending order at the end of the script.
  tick N           advances the virtual clock by N ticks (1/60 s) one at a time;
                   a timer of the component fires every whole second after it
                   was installed. The clock starts at 0; seconds since 1904 start
                   at this machine's local time.
  time N           sets the movie's current time
  clipboard "TEXT" | clipboard none
                   puts text on the clipboard or empties it (empty at the start)

OUTPUT (standard output, in the order things happen)
  shown "TEXT"                 a message piece the component shows
  beep                         the alert sound
  show var TRACK ID            prints var TRACK ID = VALUE: a number in the
                               shortest form that reads back as the same 32-bit
                               float, a string in quotes, or unset
  show text TRACK              prints text TRACK = "TEXT", the text shown at the
                               current time (empty when no sample covers it)
  show clipboard               prints clipboard = "TEXT" or clipboard = none
  expect var TRACK ID = VALUE|unset
  expect text TRACK = "TEXT"
  expect clipboard = "TEXT"|none
                               silent when they hold; otherwise
                               "FILE:LINE: expected ..., got ..." on standard
                               error. Numbers compare as 32-bit floats.
  In quoted output the bytes 0x20 to 0x7E stand for themselves except " and \;
  carriage return, line feed and tab are \r, \n and \t; any other byte is \xHH.

EXIT STATUS
  0 everything ran and every expectation held; 1 an expectation failed; 2 a bad
  command line or script.
)";

}  // namespace pelo_play
