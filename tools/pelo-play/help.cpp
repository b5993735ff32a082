#include "help.h"

namespace pelo_play {

const char* const kUsage =
    "usage: pelo-play [--stats] [--memory-limit BYTES] [--prefs DIR] SCRIPT\n"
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
  movie [name="..."] [id=N] [timescale=N] [duration=N] [time=N]
        [in=PATH | external] [window=L,T,R,B | window=none] [box=L,T,R,B]
        [matrix=A,B,U,C,D,V,X,Y,W] [refuse=new-tracks]
      Without in= or external: the root movie, the one that plays the script,
      once and before any other movie line. With in=PATH: another movie,
      played by that movie track (which plays no other). With external: a
      movie the host finds by its exact name (byte for byte) or its ID
      (controller action 70); it needs id=, by which paths name it. IDs are 1
      to 2147483647, each given once. Defaults: timescale 600, duration 0 (as
      long as its longest track), time 0, the identity matrix. box= is the
      natural box; without it, the bounds of the tracks' dimensions through
      their matrices. window= is the window that shows the movie, in global
      coordinates (none: no window); without it a movie that a track plays is
      shown in that movie's window, and any other in a window of its box's
      size (after its matrix) with its top-left corner at 0,22.
      refuse=new-tracks: the movie makes no new track when asked. Controller
      actions 90 and 91 answer the name and ID of the movie whose controller
      is asked (the calling track's movie for the script's actions): a movie
      without a name has the empty name, one without an ID has none (the
      action fails). Action 70 looks through every movie of the script that
      lives, in the order they were described.
  track ID KIND [name="..."] [text="..."] [width=W] [height=H]
        [at=X,Y | matrix=A,B,U,C,D,V,X,Y,W] [duration=N] [timescale=N]
        [samples=N] [usage=N] [printable=0|1] [mode=N] [color=R,G,B]
        [frame-rate=F] [depth=D] [refuse=WHAT,...]
      KIND and its media type: sprite 'sprt', text 'text', video 'vide',
      sound 'soun', movie 'moov', vr 'qtvr', none (a track without media), or
      a four-character type in single quotes ('musi'). width and height are
      its dimensions (0 to 32767, fractions kept in 16.16); the matrix is the
      nine elements as the matrix means them (the identity is 1,0,0,0,1,0,0,0,1;
      A B C D X Y in 16.16 and U V W in 2.30), at=X,Y a translation. duration
      is in the movie's time units, timescale the media's (the movie's without
      it). samples=N gives a media other than text N samples (N up to 100000)
      of equal length: the duration shared among them (the last takes what
      does not divide), or one second of media time each without a duration;
      each sample holds 4 bytes, its number. usage is the track usage flags;
      printable the first byte of its 'Prnt' user data (none without it).
      mode and color are its media's graphics mode (default: mode 64, dither
      copy, colour 0,0,0; sound and other types have none unless they give
      one). frame-rate is what its video statistics report (none without
      it); depth the depth its video's samples are described with, 1, 2, 4,
      8, 16, 24, 32, 34, 36 or 40 (24 without it): the depth of its first
      sample description, or this depth before it has samples; both for
      video only. A video sample's description is the 86-byte image
      description of the track's dimensions. text= is what a text track
      shows while it has no samples: at any time, though its listing and the
      editing commands find it at 0, as long as the track's duration (one
      second without one). The root movie's first track is the calling track
      until 'from' says otherwise.
      A track with samples (a text track always has one) starts with one
      segment of its edit list: its samples from media time 0 at rate 1, as
      long as duration= says or as its samples last. A track without samples
      but with a duration starts with one empty segment that long.
      refuse= names host calls that fail for this track, to see how a movie
      copes: dimensions (its dimensions cannot be read), edits (its media
      begins no edits), samples (its media takes no new sample).
  sprite TRACK ID [name="..."] [image=N] [at=X,Y | matrix=...] [visible=0|1]
         [layer=N] [mode=N] [color=R,G,B] [refuse=mode]
      A sprite of a sprite track: IDs 1 to 2147483647, indexes in declaration
      order from 1. Defaults: image 1, the identity matrix, visible, layer 0,
      mode 64 with colour 0,0,0. refuse=mode: its graphics mode can be set
      but not read. At most 32767 sprites in a track, 200000 in
      the script.
  image TRACK INDEX [width=W] [height=H] [name="..."] [registration=X,Y]
      A sprite image: indexes from 1 in order, at most 32767 in a track and
      200000 in the script; width and height 0 to 32767 (whole pixels); the
      registration point in pixels (16.16). A sprite's image description is
      the classic 86-byte record of its image: codec 'raw ', width at byte 32
      and height at 34 (big-endian 16 bits), depth 32 at 82, the name.
  var TRACK ID = VALUE
      Presets an action variable of a sprite track: a number (kept as a 32-bit
      float) or a string.
  sample TRACK [at=T] [duration=D] "TEXT"
      A text sample covering media time T up to T+D. 'at' defaults to the end
      of the track's previous sample (0 for the first), 'duration' to one
      second (the media's time scale). Samples of a track come in time order
      and do not overlap, and hold at most 65535 bytes. The first sample
      replaces the text= sample, which covers all time. At most 100000 samples
      in a track and 1000000 in the script.
  node TRACK ID [name="..."] [comment="..."] [current]
  hotspot TRACK NODE ID [name="..."] [comment="..."] [visible=0|1]
          [enabled=0|1] [region=L,T,R,B] [type='xxxx']
      The nodes and hot spots of a vr track, which the VR instance of the
      track is made of once the movies are described (the first node is
      current unless another says current). IDs from 1, each node once, each
      hot spot once in its node; at most 256 nodes and 1024 hot spots in a
      track, names and comments of at most 4096 bytes. A hot spot's type is
      what EnableHotSpot selects by type ('undf' without it).
  on TRACK SPRITE EVENT
  ... lines ...
  end
      The sprite's actions for the QuickTime event type EVENT (a number, or
      four characters in single quotes: 'clik'). The lines between are
      actions, show and expect lines, held whole: at most 256 statements and
      65536 bytes of lines in one block, 4194304 in all the blocks of the
      script (each block counting 64 bytes besides its lines); the lines of a
      block whose on line is wrong are passed over up to its end. When the
      host runs them (controller action 63, as TriggerEvent and running
      events do) it prints "event PATH SPRITE EVENT" (EVENT in
      quotes when its four bytes are printable, else decimal) and runs the
      lines then: the actions come from that sprite's track, in its movie with
      its movie's controller, and go to the instance whose action set the
      block off (the current instance for a timer). A block that starts while
      16 run, one inside the other, is not run:
        event PATH SPRITE EVENT not run: 16 event blocks are running, one inside the other
      and the blocks that one line of the script sets off run 10000 lines in
      all at most, then
        event blocks stopped: they ran 10000 lines for line N
  host [cpu-mhz=N] [free-bytes=N|none] [name="..."|none] [language=N]
       [now="YYYY-MM-DD HH:MM:SS"] [zone="Area/City"] [locale="ll_CC"]
       [screen=L,T,R,B | screen=none] [refuse=WHAT,...]
      Fixes the host facts: processor speed in MHz, free bytes of the default
      volume (up to 2^63 - 1), host process name, system script language
      code, the local date and time at tick 0 (1904-01-01 00:00:00 to
      2040-02-06 06:28:15; the clock then advances with tick), the time zone
      (one the zone rules know), the date and time conventions, and the main
      screen's area for windows (none: the query fails). 'none' makes that
      query fail. Otherwise they are this machine's: the first "cpu MHz" of
      /proc/cpuinfo, the free bytes of the current directory's file system,
      the program's name, the language of LC_ALL, LC_MESSAGES or LANG, the
      local time, the zone of TZ or of the system, the locale of LC_ALL,
      LC_TIME or LANG; the screen is 0,22,1024,768 (1024 by 768 less a menu
      bar of 22 pixels). refuse= names what the host then fails to do, to see
      how a movie copes: offscreens (it makes none: "imaging offscreen
      refused ..."), track-drawing (no track draws into an offscreen:
      "imaging track ID does not draw into offscreen N").
  prefs "DIR"
      The preferences folder of this run, unless --prefs gives one; a relative
      DIR is taken from the current directory.
  A script describes at most 256 movies, 10000 tracks in one movie and 100000
  in all.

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
  from PATH        the calling track (whose wired action runs) from now on; its
                   movie and that movie's controller run the actions
  instance N       following actions go to instance N, opened when first used;
                   instance 1 is the current one at the start
  close N          closes instance N (nothing when it is not open); a later
                   action sent to it opens a fresh instance. Open instances are
                   closed in ascending order at the end of the script.
  tick N           advances the virtual clock by N ticks (1/60 s) one at a time;
                   a timer of the component fires every whole second after it
                   was installed. The clock starts at 0; seconds since 1904 start
                   at this machine's local time, or at host now=, and are local
                   time in the host's zone: they jump where the zone changes its
                   clocks (01:59:59 is followed by 03:00:00 on a spring night in
                   New York). host now= is read in the zone of the same statement
                   or the one before; a later zone= shows the same instant in the
                   new zone's local time.
  time N           sets the root movie's current time
  clipboard "TEXT" | clipboard none
                   puts text on the clipboard or empties it (empty at the start)
  remove track PATH
  remove sprite PATH ID
                   the host disposes of the track (with the movie it plays, and
                   that movie's tracks) or the sprite now: nothing finds it by
                   ID or index any more, and what the component remembered of
                   it is gone; the sprites after a removed sprite move up one
                   index
  cookie-file "TEXT" | cookie-file none
                   as another process would, writes the cookie file
                   PREFS/KRO_TAVE_Cookies.txt now with exactly these bytes
                   (making the preferences folder when needed), or deletes it;
                   under the lock beside it, whole, and counted as a save
  paint vr PATH [visible] [refreshed]
                   the host draws the back-buffer area of the vr track's VR
                   instance now, with those flags
  draw track PATH  the track draws once (into the offscreen it draws into, if
                   it was given one)

OUTPUT (standard output, in the order things happen)
  shown "TEXT"                 a message piece the component shows
  beep                         the alert sound
  show var PATH ID             prints var PATH ID = VALUE: a number in the
                               shortest form that reads back as the same 32-bit
                               float, a string in quotes, or unset
  show text PATH               prints text PATH = "TEXT", the text shown at its
                               movie's current time through the track's edits
                               (empty when no sample covers it)
  show clipboard               prints clipboard = "TEXT" or clipboard = none
  show movie [PATH] KEY        prints movie [PATH] KEY = VALUE
  show track PATH KEY          prints track PATH KEY = VALUE
  show sprite PATH ID KEY      prints sprite PATH ID KEY = VALUE
  show image PATH INDEX KEY    prints image PATH INDEX KEY = VALUE
  show vr PATH KEY             prints vr PATH KEY = VALUE
  show samples PATH            one line per media sample:
                                 sample PATH at=T duration=D "TEXT"  (text)
                                 sample PATH at=T duration=D size=N  (others)
                               T and D in media time units; samples PATH = none
                               for a track without media
  show edits PATH              the edit list, one line per segment:
                                 edit PATH at=T duration=D media=M rate=R
                               T and D in movie time units, M in media time
                               units (-1: empty), R a decimal number
  show calls PATH              prints calls PATH = CALLS: the editing calls
                               made of the track and its media since its
                               calls were last shown, in order, joined by
                               ", ": BeginEdits() EndEdits() AddSample(SIZE,
                               DURATION) MediaTimeOf(T) DeleteSegment(T, D)
                               InsertMedia(T, MEDIA-TIME, MEDIA-DURATION,
                               RATE) ScaleSegment(T, D, NEW-DURATION), each
                               followed by " refused" when it failed; the
                               latest 256, after "... N earlier" when more
                               were made; none without any or without the
                               track
  show cookie-file             prints cookie-file = "TEXT" (the file's bytes),
                               cookie-file = none, or cookie-file = too large
                               (N bytes) for a file no store reads (64 MiB)
  expect var PATH ID = VALUE|unset
  expect text PATH = "TEXT"
  expect clipboard = "TEXT"|none
  expect movie [PATH] KEY = VALUE
  expect track PATH KEY = VALUE
  expect sprite PATH ID KEY = VALUE
  expect image PATH INDEX KEY = VALUE
  expect vr PATH KEY = VALUE
  expect cookie-file = "TEXT"|none
                               silent when they hold; otherwise
                               "FILE:LINE: expected ..., got ..." on standard
                               error. Numbers compare as 32-bit floats for var,
                               as the values written otherwise (1 and 1.0 are
                               the same); a VR value that is no list compares
                               as text, word by word.
  Values: numbers in decimal (16.16 and 2.30 numbers in the fewest decimals
  that read back as the same value), texts in quotes, lists with commas
  between, none for what the thing does not have.
  Keys of movie: name id timescale duration time tracks (the track count)
    matrix box window (L,T,R,B).
  Keys of track: id index (its position in its movie) kind ('sprt', or none)
    name text (shown now) width height at (the matrix's translation) matrix
    duration timescale samples (count) usage printable mode color frame-rate
    depth resets (how often its video statistics started again) sprites
    images (counts).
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

}  // namespace pelo_play
