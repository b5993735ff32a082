/*
 * Holds the player's short usage text and puts together its long help. The long help alternates
 * fixed raw-string pieces with statement descriptions fetched from the script statement table, one
 * call for each of the movies, control and output sections. The fixed pieces are cut exactly where
 * those descriptions go, so they are fragments that only read properly in the order Help() joins
 * them. Limits, defaults and formats in the fixed pieces are plain text that nothing here ties to
 * the code behind them, so a change of behaviour has to be carried into the wording by hand.
 */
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
  --interactive
      Dialogs and alerts that the script's answer lines leave unanswered are
      asked on the terminal: the question on standard error, the answer a line
      of standard input ("ok" accepts; a path answers a choose or save dialog;
      anything else, an empty line or the end of input cancels).
  --print-to DIR | --print-to FILE.pdf
      Where print jobs' documents go as PDF files, each written when its
      document ends with a page at least: job N as DIR/job-N.pdf (DIR is made
      when missing), or job 1 as FILE.pdf and job N as FILE-N.pdf. Without it
      no file is written (the output lines are the same but for file=).
  --prefs DIR
      The preferences folder of this run (the cookie file lives there); it wins
      over the script's prefs line. Without either: $XDG_CONFIG_HOME/pelo, or
      ~/.config/pelo when XDG_CONFIG_HOME is unset or empty. The folder is
      made when the component or a cookie-file line first needs it.
  --transfers wait|live
      How transfers run: wait (the default) makes each task call wait in real
      time until its read or write completes, fails or the timeout passes, so
      that a script sees the same chunks at the same steps on every run (one
      chunk of at most 64 KB per step: a GetStatus, a timer firing); live
      never waits.
  --transfer-timeout SECONDS
      The longest a transfer waits to connect, for its first byte, or between
      bytes (1 to 86400; 30 without it); then it fails "timed out".
  --allow-network
      Transfers may reach hosts other than the test server (http://pelo.test/)
      and 127.0.0.1; without it they fail "transfer refused", redirects too,
      and nothing is resolved.
  --ca-file FILE
      The certificates https transfers trust, for every host, in place of the
      system's and of the test server's own (which then is trusted no more).
  --allow-file-urls
      File URLs may be sources of transfers; without it they fail "transfer
      refused".
  --trace-transfers
      Prints a line for every chunk a transfer reads.
  --allow-open
      Opens documents with xdg-open (the path as one argument, no shell);
      without it only the open line is printed.
  --stats
      After the run, prints one line to standard error:
        pelo-play: lines=N actions=N check-seconds=S run-seconds=S
                   actions-per-second=N peak-memory-bytes=N
      (on one line): the script's lines, the wired actions sent, the time
      taken to check the script and to run it, the actions sent per second of
      the run, and the most memory the process held (its peak resident set,
      counted from when pelo-play started, not from the process it replaced).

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

// Closes the movies section after the statements from the table, which is why it starts indented
// and without a heading. The empty line at its end is part of the text: kActions begins directly
// with its heading and would otherwise stick to this paragraph.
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

// The literal opens with a line break, so an empty line parts the OUTPUT heading from the control
// statements before it; kActions gets its gap from the end of the piece before it instead. The
// text stops after the event lines because the output statements from the table come next, and
// kOutputEnd then resumes the same section. Being a raw string, it prints quotes and backslashes
// as they stand, but a closing parenthesis directly followed by a double quote would end it early.
constexpr const char* kOutput = R"(
OUTPUT (standard output, in the order things happen)
  shown "TEXT"                 a message piece the component shows
  beep                         the alert sound
  transfer N started "URL" size=S|unknown
                               transfer N (numbered from 1 in the order they
                               open) has its answer's head; one that fails
                               before prints its failed line alone
  transfer N chunk offset=O size=Z
                               a chunk read (with --trace-transfers)
  transfer N finished bytes=B  whole: its file is in place, or its bytes are
                               the URL's
  transfer N failed "REASON" bytes=B
                               it ended as failed (B bytes were written, and
                               are deleted): transfer refused, timed out, HTTP
                               CODE (a status of 400 or more), source ended
                               early, source too large (above 2147483647 bytes),
                               not enough memory, too many redirects (more than
                               10), redirect refused (to anything but http or
                               https), certificate not trusted, could not
                               connect, connection lost, write failed, not a
                               file, no such file
  transfer N cancelled bytes=B a cancel, or its instance closing
  dialog choose-file prompt="P" -> "PATH"|cancel
  dialog choose-folder prompt="P" -> "PATH"|cancel
  dialog save name="NAME" -> "PATH"|cancel
                               a dialog and its answer, the path as the answer
                               line gave it; "... unanswered" when none did
  alert "HEADER" "MESSAGE" [cancel] -> ok|cancel
                               the caution alert (cancel: it has a Cancel
                               button)
  open "PATH"                  a document opened as the user would (relative to
                               host cwd= when it lies there)
)";

// Continues the output section, then carries the remaining sections to the end of the help. Two of
// its formulas, worked through: in the default 320 x 240 view with pan 0, tilt 0 and field of view
// 60, a pixel is 60 / 240 = 0.25 degrees, so window point (200, 60) lies at pan 40 x 0.25 = 10 and
// tilt -(60 - 120) x 0.25 = 15, which is panorama point (100, 750). A vector with components (0,
// -1) has atan2 = -90 degrees, which is brought into range as 270, up.
constexpr const char* kOutputEnd = R"(  Values: numbers in decimal (16.16 and 2.30 numbers in the fewest decimals
  that read back as the same value), texts in quotes, lists with commas
  between, none for what the thing does not have.
  Keys of movie: name id timescale duration time tracks (the track count)
    matrix box window (L,T,R,B) load-state.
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

  Print jobs (numbered from 1 in the order their sessions are made; a job
  refused at print-setup prints nothing), rectangles as L,T,R,B in points
  (the page's coordinates), times in movie time units:
    print job N dialog page-setup -> ok|cancel
    print job N dialog print -> ok|cancel
    print job N document begun
    print job N page P rect=L,T,R,B track=ID time=T frame=L,T,R,B placed=L,T,R,B
    print job N page P rect=L,T,R,B movie time=T frame=L,T,R,B placed=L,T,R,B
    print job N page P refused                         (host refuse=print-pages)
    print job N page P no drawing                      (host refuse=print-drawing)
    print job N document ended pages=P file="NAME.pdf" (file= with --print-to)
  rect= is the page (host paper=), frame= the track's place through its matrix
  or the movie's box, placed= where the job's fitting put it. Each PDF page is
  the paper's size and shows the picture (see PICTURES) of the frame scaled
  into its place; a PDF holds at most 256 MiB. The page of a movie job shows
  its printable tracks (usage with 0x80, or printable=1) as they are then.

  Offscreens and back buffers are not rasterised; the host prints what it
  draws:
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

PICTURES
  picture, show pixel and printed pages draw what a person would see, with
  cairo, into pixels (picture and show pixel: the root movie's window, one
  pixel of it per window pixel, white where nothing draws). Tracks draw in
  layer order (higher layers first, so that lower ones show in front; in their
  movie's order within a layer), each through its matrix and, in a window,
  its movie's: sprite tracks their visible sprites in layer order (the same
  way), each its image (its colour, or its PNG scaled to its size) with its
  registration point at the sprite's origin through the sprite's matrix,
  clipped to the track's dimensions when it has some; video tracks their
  dimensions in their colour (color=); text tracks a white box of their
  dimensions with the text shown then in black (DejaVu Sans Mono, 12 pixels,
  one line for each carriage return or line feed, bytes outside printable
  ASCII as '?'); movie tracks the movie they play at its own time, clipped to
  their dimensions; other tracks nothing. Graphics modes: blend (32) mixes
  each channel with what lies below by the op colour (65535 is all of the
  image), transparent (36) leaves out pixels of the op colour, every other
  mode copies (a PNG's transparency still shows). Matrices are drawn as
  affine (their perspective column left out); one that cannot be inverted
  draws nothing. A picture is at most 8192 pixels a side and 2^24 in all.

WHILE THE MOVIES RUN
  A track's edit list holds at most 10000 segments and 2147483647 units of
  time; a media at most 100000 samples, 16 MiB of sample data (or of text)
  and 64 sample descriptions; an edit, a sample or a text that would pass a
  bound fails. A new track (the component's NewTrack) takes the next ID after
  the movie's largest, a time scale of 600, and counts toward the movie's
  10000 tracks and the 100000 of all movies.

FILES AND DOWNLOADS
  A file URL is file:// followed by the path of an item below the files
  folder (host files=, / without it): file:///Disk/a%20b.txt is the item
  Disk/a b.txt there, where the component's colon path Disk:a b.txt points
  too. "localhost" may stand after file://; the rest is percent-decoded (a
  '%' without two hexadecimal digits stays '%'), "." and ".." are resolved,
  and a path that climbs out of its folder or holds a NUL byte names
  nothing. A first component ~ is the home folder (host home=, $HOME without
  it). An item's file URL is its path below the files folder, escaped, with
  '?' escaped too; items outside the files folder have none. The current
  folder is host cwd= (the player's own without it). A download writes
  .NAME.part beside its file and renames it into place once it is whole, so
  the file stays as it was until then, and as it was when the download fails
  or is cancelled; the save dialog proposes the last component of the URL's
  file part. A download into memory holds at most 256 MiB and what the memory
  budget leaves, and becomes the URL's once whole. A document that could run
  (a file with an execute bit, one that starts with #! or the ELF magic, a
  *.desktop launcher) is opened only after the caution alert's OK.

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

// The short form names the same twelve options that kAbout describes, so a new option has to be
// added in both places. The adjacent literals are joined into one string by the compiler, so each
// needs its own \n. The 17 leading spaces put continued options under the first one, after "usage:
// pelo-play ", and the 7 spaces line up the other two forms under the program name. A
// namespace-scope constant like this has internal linkage unless an extern declaration comes
// before it, so other files can use it only through such a declaration in the header.
const char* const kUsage =
    "usage: pelo-play [--stats] [--memory-limit BYTES] [--prefs DIR] [--print-to DIR|FILE.pdf]\n"
    "                 [--transfers wait|live] [--transfer-timeout SECONDS] [--allow-network]\n"
    "                 [--ca-file FILE] [--allow-file-urls] [--trace-transfers] [--interactive]\n"
    "                 [--allow-open] SCRIPT\n"
    "       pelo-play --commands\n"
    "       pelo-play --help\n";

// Builds the whole text anew on each call and keeps nothing between calls. A statement added to
// one of the three table sections shows up without an edit here, while a new table section would
// need its own call and a place in the order. The result contains percent signs, as in the file
// URL example with a%20b.txt, so it must be written out as plain text and not used as a printf
// format.
std::string Help() {
  // The sum runs from left to right and its second operand is already a string object, which is
  // what lets the plain character pointers after it be appended. Two of the constants can stand
  // side by side later on, as kMoviesEnd and kActions do, but not as the first two operands:
  // adding two pointers does not compile. Nothing is inserted between the pieces, so line breaks
  // and empty lines at the seams have to come from the pieces themselves; a table section that did
  // not end its last line would run into the text after it.
  return kAbout + StatementHelp(HelpSection::kMovies) + kMoviesEnd + kActions + StatementHelp(HelpSection::kControl) +
         kOutput + StatementHelp(HelpSection::kOutput) + kOutputEnd;
}

}  // namespace pelo_play
