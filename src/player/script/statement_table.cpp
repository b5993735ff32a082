/*
 * Holds the table of a movie script's statements and answers two questions from it: which row a
 * line's first word belongs to, and what the help prints for a section. Both read the same rows,
 * so a keyword that parses is spelled the same way in the help. For lookups, a small index from
 * first letter to row numbers is worked out from the table at compile time. FindStatement in the
 * header rejects words that do not start with a lower-case letter and passes the rest to the
 * search here. The table and index are constants, so calls share no changing state and may come in
 * any order.
 */
#include "player/script/statement_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// The block that an on line opens is described at its end line, where the help shows
// the block whole.
constexpr StatementRule kStatements[] = {
    {"movie", Place::kDescription, BlockRole::kNone, &ParseMovie, HelpSection::kMovies, R"(
  % [name="..."] [id=N] [timescale=N] [duration=N] [time=N]
        [in=PATH | external] [window=L,T,R,B | window=none] [box=L,T,R,B]
        [matrix=A,B,U,C,D,V,X,Y,W] [refuse=new-tracks] [load-state=N]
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
      refuse=new-tracks: the movie makes no new track when asked. load-state
      is how far it has loaded: -1 (an error), 1000, 2000, 10000, 20000 or
      100000 (complete, the default); load-state lines change it. Controller
      actions 90 and 91 answer the name and ID of the movie whose controller
      is asked (the calling track's movie for the script's actions): a movie
      without a name has the empty name, one without an ID has none (the
      action fails). Action 70 looks through every movie of the script that
      lives, in the order they were described.
)"},
    {"track", Place::kDescription, BlockRole::kNone, &ParseTrack, HelpSection::kMovies, R"(
  % ID KIND [name="..."] [text="..."] [width=W] [height=H]
        [at=X,Y | matrix=A,B,U,C,D,V,X,Y,W] [duration=N] [timescale=N]
        [samples=N] [usage=N] [printable=0|1] [mode=N] [color=R,G,B]
        [frame-rate=F] [depth=D] [volume=N] [layer=N] [balance=N]
        [max-bands=N] [refuse=WHAT,...]
      KIND and its media type: sprite 'sprt', text 'text', video 'vide',
      sound 'soun', movie 'moov', vr 'qtvr', tween 'twen' (whose samples
      are atom containers of tween atoms), none (a track without media), or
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
      video only. volume is in 8.8 (256 full, the default) and layer -32768
      to 32767 (0 by default; lower layers are in front). For a sound
      track: balance -128 (left) to 127 (right), 0 by default; max-bands
      the most bands its equalizer accepts, 0 to 1024 (32 by default; the
      bands past it are cut). A movie track's sound is that of the first
      sound track of the movie it plays. A video sample's description is the 86-byte image
      description of the track's dimensions. text= is what a text track
      shows while it has no samples: at any time, though its listing and the
      editing commands find it at 0, as long as the track's duration (one
      second without one). A picture of the movie shows lower layers in
      front. The root movie's first track
      is the calling track until 'from' says otherwise.
      A track with samples (a text track always has one) starts with one
      segment of its edit list: its samples from media time 0 at rate 1, as
      long as duration= says or as its samples last. A track without samples
      but with a duration starts with one empty segment that long.
      refuse= names host calls that fail for this track, to see how a movie
      copes: dimensions (its dimensions cannot be read), edits (its media
      begins no edits), samples (its media takes no new sample), and for a
      sound track equalizer (its equalizer takes no bands and reads no band
      levels) and metering (its level metering cannot be enabled).
)"},
    {"sprite", Place::kDescription, BlockRole::kNone, &ParseSprite, HelpSection::kMovies, R"(
  % TRACK ID [name="..."] [image=N] [at=X,Y | matrix=...] [visible=0|1]
         [layer=N] [mode=N] [color=R,G,B] [refuse=mode]
      A sprite of a sprite track: IDs 1 to 2147483647, indexes in declaration
      order from 1. Defaults: image 1, the identity matrix, visible, layer 0,
      mode 64 with colour 0,0,0. refuse=mode: its graphics mode can be set
      but not read. At most 32767 sprites in a track, 200000 in
      the script.
)"},
    {"image", Place::kDescription, BlockRole::kNone, &ParseImage, HelpSection::kMovies, R"(
  % TRACK INDEX [width=W] [height=H] [name="..."] [registration=X,Y]
        [color=R,G,B] [png="FILE"]
      A sprite image: indexes from 1 in order, at most 32767 in a track and
      200000 in the script; width and height 0 to 32767 (whole pixels); the
      registration point in pixels (16.16). A sprite's image description is
      the classic 86-byte record of its image: codec 'raw ', width at byte 32
      and height at 34 (big-endian 16 bits), depth 32 at 82, the name. What
      it shows: a flat colour (R,G,B from 0 to 65535; a grey of 32896 each
      without it), or the PNG file (from the current directory unless the
      path is absolute) scaled to its size, read when the line runs: at most
      8192 pixels a side and 2^24 in all, 2^25 for all PNG files of a run.
)"},
    {"var", Place::kDescription, BlockRole::kNone, &ParseVar, HelpSection::kMovies, R"(
  % TRACK ID = VALUE
      Presets an action variable of a sprite track: a number (kept as a 32-bit
      float) or a string.
)"},
    {"sample", Place::kDescription, BlockRole::kNone, &ParseSample, HelpSection::kMovies, R"(
  % TRACK [at=T] [duration=D] "TEXT"
      A text sample covering media time T up to T+D. 'at' defaults to the end
      of the track's previous sample (0 for the first), 'duration' to one
      second (the media's time scale). Samples of a track come in time order
      and do not overlap, and hold at most 65535 bytes. The first sample
      replaces the text= sample, which covers all time. At most 100000 samples
      in a track and 1000000 in the script.
)"},
    {"tween", Place::kDescription, BlockRole::kNone, &ParseTween, HelpSection::kMovies, R"(
  % TRACK ID TYPE from=VALUE to=VALUE [at=T] [duration=D]
      Tween atom ID (1 to 2147483647) of a tween track's sample that starts
      at media time T (0 without at=) and lasts D (one second of media time
      without duration=; no further than the next sample's start): the
      first tween line of a time makes its sample, later ones join it (and
      give the same duration or none); an ID is given once in a sample.
      TYPE is short (1), fixed (3), float (10), matrix (7), graphics-mode
      (9), another number, or four characters in quotes ('gxmt', 'gxpr',
      'gxmr' and 'mulm' are matrix tweens too). VALUE: a number (-32768 to
      32767 for short, 16.16 for fixed), nine elements as matrix= takes
      them, MODE,R,G,B for graphics-mode, a 32-bit number for any other
      type. The atom: 'twen' (ID) holding 'twnt' (the type, big-endian) and
      'twdt' (the start value, then the end value, in the type's record).
      At most 65535 tweens in a track and 1000000 in the script.
)"},
    {"levels", Place::kDescription, BlockRole::kNone, &ParseLevels, HelpSection::kMovies, R"(
  % TRACK [at=T] [duration=D] [left=L] [right=R] [bands=F,F,...]
         [band-levels=V,V,...]
      What a sound track's meters read over media time T up to T+D, laid
      out as samples are ('at' after the track's previous levels line, one
      second of media time by default; in time order, not overlapping):
      the channels' levels L and R (0 to 255, 0 by default), and the level
      V (0 to 255) of each frequency F (Hz) listed, at most 1024. A band of
      the equalizer reads the level of the listed frequency nearest to it
      (the lower one on a tie); where no levels line covers the time every
      level reads 0. The meters read at the track's media time now, as
      text tracks show theirs.
)"},
    {"node", Place::kDescription, BlockRole::kNone, &ParseNode, HelpSection::kMovies, R"(
  % TRACK ID [name="..."] [comment="..."] [current]
)"},
    {"hotspot", Place::kDescription, BlockRole::kNone, &ParseHotSpot, HelpSection::kMovies, R"(
  % TRACK NODE ID [name="..."] [comment="..."] [visible=0|1]
          [enabled=0|1] [region=L,T,R,B] [type='xxxx']
      The nodes and hot spots of a vr track, which the VR instance of the
      track is made of once the movies are described (the first node is
      current unless another says current). IDs from 1, each node once, each
      hot spot once in its node; at most 256 nodes and 1024 hot spots in a
      track, names and comments of at most 4096 bytes. A hot spot's type is
      what EnableHotSpot selects by type ('undf' without it).
)"},
    {"on", Place::kDescription, BlockRole::kOpens, &ParseOn, HelpSection::kMovies, R"(
  % TRACK SPRITE EVENT
  ... lines ...
)"},
    {"end", Place::kAnywhere, BlockRole::kCloses, &ParseEnd, HelpSection::kMovies, R"(
  %
      The sprite's actions for the QuickTime event type EVENT (a number, or
      four characters in single quotes: 'clik'). The lines between are
      actions, show, expect, answer and close lines, held whole: at most 256
      statements and
      65536 bytes of lines in one block, 4194304 in all the blocks of the
      script (each block counting 64 bytes besides its lines); the lines of a
      block whose on line is wrong are passed over up to its end. When the
      host runs them (controller action 63, as TriggerEvent and running
      events do) it prints "event PATH SPRITE EVENT" (EVENT in
      quotes when its four bytes are printable, else decimal) and runs the
      lines then: the actions come from that sprite's track, in its movie with
      its movie's controller, and go to the instance whose action or timer
      set the block off. A block that starts while
      16 run, one inside the other, is not run:
        event PATH SPRITE EVENT not run: 16 event blocks are running, one inside the other
      and the blocks that one line of the script sets off run 10000 lines in
      all at most, then
        event blocks stopped: they ran 10000 lines for line N
)"},
    {"host", Place::kDescription, BlockRole::kNone, &ParseHost, HelpSection::kMovies, R"(
  % [cpu-mhz=N] [free-bytes=N|none] [name="..."|none] [language=N]
       [now="YYYY-MM-DD HH:MM:SS"] [zone="Area/City"] [locale="ll_CC"]
       [screen=L,T,R,B | screen=none] [ticks=N] [paper=L,T,R,B]
       [refuse=WHAT,...] [files="DIR"] [home="DIR"] [cwd="DIR"]
      files= is the folder file URLs start at (/ without it), home= the home
      folder, cwd= the current folder; relative ones are taken from the
      player's current directory. Fixes the host facts: processor speed in MHz, free bytes of the default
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
      bar of 22 pixels). ticks is the tick count at the start (0 to
      4294967295, default 0): the count wraps to 0 after 4294967295. paper is
      the rectangle of every printed page, in points (default 0,0,612,792).
      refuse= names what the host then fails to do, to see how a movie
      copes: offscreens (it makes none: "imaging offscreen refused ..."),
      track-drawing (no track draws into an offscreen: "imaging track ID
      does not draw into offscreen N"), print-setup (no print session: the
      job prints nothing), print-document (a session begins no document),
      print-pages (a document begins no page), print-drawing (a page has no
      drawing context).
)"},
    {"prefs", Place::kDescription, BlockRole::kNone, &ParsePrefs, HelpSection::kMovies, R"(
  % "DIR"
      The preferences folder of this run, unless --prefs gives one; a relative
      DIR is taken from the current directory.
)"},
    {"test-server", Place::kDescription, BlockRole::kNone, &ParseTestServer, HelpSection::kMovies, R"(
  % [tls]
      Starts the player's own HTTP server on 127.0.0.1 for the run and makes
      http://pelo.test/ reach it (and with tls https://pelo.test/ too, with a
      certificate made for the run, for pelo.test alone, which the run's
      transfers trust unless --ca-file says otherwise). Its paths:
        /bytes/N            N bytes, the byte at offset k being k mod 251
        /slow/N/BYTES/MS    the same N bytes, BYTES at a time, MS ms apart
        /truncate/N/M       Content-Length N, then M bytes and the close
        /lie/N/M            Content-Length N, M bytes, then silence
        /chunked/N          N bytes without a Content-Length
        /redirect/K/PATH    K redirects, then PATH
        /loop               a redirect to itself
        /status/CODE        that status (200 to 599) with a short body
        /hang               accepts, never answers
        /to-file            a redirect to file:///etc/hostname
      and 404 for any other path. It serves 64 connections at a time.
)"},
    {"volume", Place::kDescription, BlockRole::kNone, &ParseVolume, HelpSection::kMovies, R"(
  % "NAME" [locked] [network] [default]
      A volume of the desktop, in the order of these lines: the folder NAME at
      the top of the files folder (host files=). SetPathTo counts volumes by
      these flags; the default volume answers selector 0x800; GetFileOfIndex
      lists the plain files of a locked volume's folder that do not start
      with '.', in byte order of their names, the first 100000 entries read.
      Without volume lines the desktop has none.
)"},
    {"from", Place::kControl, BlockRole::kNone, &ParseFrom, HelpSection::kControl, R"(
  % PATH        the calling track (whose wired action runs) from now on; its
                   movie and that movie's controller run the actions
)"},
    {"instance", Place::kControl, BlockRole::kNone, &ParseInstance, HelpSection::kControl, R"(
  % N       following actions go to instance N, opened when first used;
                   instance 1 is the current one at the start
)"},
    {"close", Place::kControl, BlockRole::kHeld, &ParseClose, HelpSection::kControl, R"(
  % N          closes instance N (nothing when it is not open); a later
                   action sent to it opens a fresh instance. Open instances are
                   closed in ascending order at the end of the script. Also in
                   an on block: an instance whose own command or timer set the
                   block off closes when that command or firing returns (the
                   lines after it still reach it).
)"},
    {"tick", Place::kControl, BlockRole::kNone, &ParseTick, HelpSection::kControl, R"(
  % N           advances the virtual clock by N ticks (1/60 s) one at a time;
                   a timer of the component fires every whole second after it
                   was installed. The clock starts at 0 (or host ticks=, the tick
                   count wrapping after 4294967295); seconds since 1904 start
                   at this machine's local time, or at host now=, and are local
                   time in the host's zone: they jump where the zone changes its
                   clocks (01:59:59 is followed by 03:00:00 on a spring night in
                   New York). host now= is read in the zone of the same statement
                   or the one before; a later zone= shows the same instant in the
                   new zone's local time.
)"},
    {"time", Place::kControl, BlockRole::kNone, &ParseTime, HelpSection::kControl, R"(
  % N           sets the root movie's current time
)"},
    {"clipboard", Place::kAnywhere, BlockRole::kNone, &ParseClipboard, HelpSection::kControl, R"(
  % "TEXT" | % none
                   puts text on the clipboard or empties it (empty at the start)
)"},
    {"answer", Place::kAnywhere, BlockRole::kHeld, &ParseAnswer, HelpSection::kControl, R"(
  % choose "PATH" | % choose cancel
  % save "PATH" | % save cancel
  % alert ok | % alert cancel
  % page-setup ok|cancel
  % print ok|cancel
                   the answer to the next dialog of that kind: a choose-file or
                   choose-folder dialog, the save dialog of a download, the
                   caution alert, a print job's page-setup or print dialog;
                   anywhere in the script, kept in order with the other answers
                   to that kind until one is asked. A PATH is absolute or taken
                   from the current folder (host cwd=). A dialog without an
                   answer prints "dialog ... unanswered" (an alert: "alert ...
                   unanswered") and is cancelled, or with --interactive is
                   asked on the terminal (standard error asks, standard input
                   answers: a line "ok" accepts, a path answers a choose or
                   save dialog, anything else or an empty line cancels)
)"},
    {"remove", Place::kControl, BlockRole::kNone, &ParseRemove, HelpSection::kControl, R"(
  % track PATH
  % sprite PATH ID
                   the host disposes of the track (with the movie it plays, and
                   that movie's tracks) or the sprite now: nothing finds it by
                   ID or index any more, and what the component remembered of
                   it is gone; the sprites after a removed sprite move up one
                   index
)"},
    {"cookie-file", Place::kControl, BlockRole::kNone, &ParseCookieFile, HelpSection::kControl, R"(
  % "TEXT" | % none
                   as another process would, writes the cookie file
                   PREFS/KRO_TAVE_Cookies.txt now with exactly these bytes
                   (making the preferences folder when needed), or deletes it;
                   under the lock beside it, whole, and counted as a save
)"},
    {"cookie-lock", Place::kControl, BlockRole::kNone, &ParseCookieLock, HelpSection::kControl, R"(
  % hold | % release
                   as another process's save would, holds the lock beside the
                   cookie file (PREFS/KRO_TAVE_Cookies.txt.lock) from now on, or
                   lets it go; a component's save meanwhile keeps its cookies
                   and reports the file busy (cookie-file lines still write)
)"},
    {"movie-duration", Place::kControl, BlockRole::kNone, &ParseMovieDuration, HelpSection::kControl, R"(
  % PATH N
                   the movie that the movie track PATH plays lasts N (1 to
                   2147483647, in its own time units) from now on, as a
                   movie that the track plays instead of it would
)"},
    {"paint", Place::kControl, BlockRole::kNone, &ParsePaint, HelpSection::kControl, R"(
  % vr PATH [visible] [refreshed]
                   the host draws the back-buffer area of the vr track's VR
                   instance now, with those flags
)"},
    {"draw", Place::kControl, BlockRole::kNone, &ParseDraw, HelpSection::kControl, R"(
  % track PATH  the track draws once (into the offscreen it draws into, if
                   it was given one)
)"},
    {"load-state", Place::kControl, BlockRole::kNone, &ParseLoadState, HelpSection::kControl, R"(
  % [PATH] N  the root movie, or the movie PATH names, has loaded this far
                   now: -1 (an error), 1000, 2000, 10000, 20000 or 100000
                   (complete)
)"},
    {"picture", Place::kControl, BlockRole::kNone, &ParsePicture, HelpSection::kControl, R"(
  % "FILE.png" writes the root movie's window as it shows now to a PNG
                   file (see PICTURES)
)"},
    {"show", Place::kAnywhere, BlockRole::kHeld, &ParseShow, HelpSection::kOutput, R"(
  % var PATH ID             prints var PATH ID = VALUE: a number in the
                               shortest form that reads back as the same 32-bit
                               float, a string in quotes, or unset
  % text PATH               prints text PATH = "TEXT", the text shown at its
                               movie's current time through the track's edits
                               (empty when no sample covers it)
  % clipboard               prints clipboard = "TEXT" or clipboard = none
  % movie [PATH] KEY        prints movie [PATH] KEY = VALUE
  % track PATH KEY          prints track PATH KEY = VALUE
  % sprite PATH ID KEY      prints sprite PATH ID KEY = VALUE
  % image PATH INDEX KEY    prints image PATH INDEX KEY = VALUE
  % vr PATH KEY             prints vr PATH KEY = VALUE
  % samples PATH            one line per media sample:
                                 sample PATH at=T duration=D "TEXT"  (text)
                                 sample PATH at=T duration=D size=N  (others)
                               T and D in media time units; samples PATH = none
                               for a track without media
  % edits PATH              the edit list, one line per segment:
                                 edit PATH at=T duration=D media=M rate=R
                               T and D in movie time units, M in media time
                               units (-1: empty), R a decimal number
  % calls PATH              prints calls PATH = CALLS: the editing calls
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
  % cookie-file             prints cookie-file = "TEXT" (the file's bytes),
                               cookie-file = none, or cookie-file = too large
                               (N bytes) for a file no store reads (64 MiB)
  % timers                  prints timers = N (the timers installed now),
                               then timer ID due=TICK every=TICKS for each:
                               the tick count of its next firing (32 bits,
                               wrapping as the clock does) and its interval
  % pixel X,Y               prints pixel X,Y = R,G,B: the colour (0 to 255
                               each) of that pixel of the root movie's window
                               as it shows now (see PICTURES), or none outside
                               the window
  % cookie-aside            prints cookie-aside N = "TEXT" for each copy
                               of a damaged cookie file that a save set aside
                               (PREFS/KRO_TAVE_Cookies.txt.unreadable.N, N from
                               1 to 10, the first ones kept longest), or
                               cookie-aside = none
  % file "PATH"             prints file "PATH" = size=N md5=HEX (the MD5
                               digest of its bytes) or file "PATH" = none
  % folder "PATH"           prints folder "PATH" = "NAME" "NAME" ... (every
                               name of the folder, in byte order, the first
                               10000), folder "PATH" = empty or = none;
                               a relative PATH is taken from host cwd=
)"},
    {"expect", Place::kAnywhere, BlockRole::kHeld, &ParseExpect, HelpSection::kOutput, R"(
  % var PATH ID = VALUE|unset
  % text PATH = "TEXT"
  % clipboard = "TEXT"|none
  % movie [PATH] KEY = VALUE
  % track PATH KEY = VALUE
  % sprite PATH ID KEY = VALUE
  % image PATH INDEX KEY = VALUE
  % vr PATH KEY = VALUE
  % cookie-file = "TEXT"|none
                               silent when they hold; otherwise
                               "FILE:LINE: expected ..., got ..." on standard
                               error. Numbers compare as 32-bit floats for var,
                               as the values written otherwise (1 and 1.0 are
                               the same); a VR value that is no list compares
                               as text, word by word.
)"},
};

// The rows of each first letter, so that finding a line's statement compares its word
// with a few keywords only. A keyword that starts with no lower-case letter, or a ninth
// keyword of one letter, makes this fail to compile.
struct RowsOfLetter {
  // How many entries of rows are filled, counted from the front. It stays 0 for a letter that
  // starts no keyword, such as 'b', and the search then compares nothing. It has to bound every
  // walk over rows, because an unfilled entry holds 0, which is also the number of a real row, the
  // one for movie.
  uint8_t count = 0;
  // Positions in kStatements, in table order. One byte is enough for each: 26 letters with at most
  // 8 rows give at most 208 rows, so a table that fits this index has no row number above 207. The
  // fullest letter now is 't' with five rows (track, tween, test-server, tick and time), which
  // leaves room for three more keywords with that letter. Beyond that, the array has to grow.
  uint8_t rows[8] = {};
};

// Built by a lambda that is called on the spot, with constexpr forcing the whole run into the
// compiler. The finished index is therefore part of the program's constant data: there is no
// start-up step to order before the first lookup, and code that runs during static initialization
// can already search it. Adding a row to kStatements updates the index without any edit here.
constexpr std::array<RowsOfLetter, 26> kRowsByLetter = [] {
  // The braces zero every count before the loop reads one. The counts serve as the write positions
  // below, so they have to start from 0, and letters that the loop does not touch keep that 0 as
  // their answer.
  std::array<RowsOfLetter, 26> index{};
  // Goes through the table from first row to last, so the row numbers of one letter end up
  // ascending. If two rows had the same keyword, the lookup would therefore return the earlier
  // one, while the help would list both.
  for (size_t row = 0; row < std::size(kStatements); ++row) {
    // The keyword's first letter gives the slot: 'a' is 0, 'm' is 12, 't' is 19. The checked at()
    // matters here. A first character below 'a' gives a negative difference, which the cast turns
    // into a huge index, and one above 'z' gives 26 or more. In both cases at() would throw, which
    // a constant expression may not do, so the build stops at the bad row. The reference lets the
    // next line change the slot in place.
    RowsOfLetter& letter = index.at(static_cast<size_t>(kStatements[row].keyword[0] - 'a'));
    // The old count is the place to write and the increment makes it the new length. For 't',
    // track (row 1) goes to rows[0], tween (row 6) to rows[1], test-server (row 14) to rows[2],
    // then tick (19) and time (20), which leaves the count at 5. A ninth row would write to
    // rows[8], past the array, which is an error in constant evaluation and so stops the build
    // instead of damaging memory.
    letter.rows[letter.count++] = static_cast<uint8_t>(row);
  }
  // At this point the counts add up to the number of rows in the table, since each row was entered
  // once, under its own first letter.
  return index;
}();

}  // namespace

// Gives a view of the table itself, not a copy. The rows have static storage, so the span and
// pointers to its rows stay valid for the whole run, and the caller has nothing to free. The rows
// are constant, so a caller can read the parse function, place and block role from them but change
// none. The order is that of the table, which is also the order StatementHelp follows.
std::span<const StatementRule> StatementRules() { return kStatements; }

// The word must not be empty and must start with 'a' to 'z'; this function does not test that, so
// callers should come through FindStatement, which does. It picks the letter's slot and compares
// the word with that slot's rows. A match returns the row itself, with a lifetime as long as the
// program's. The function does not look at the row's place or block role and does not call its
// parse function, so whether the statement may stand at this point in the script is left to the
// caller.
const StatementRule* FindLowerCaseStatement(std::string_view word) {
  // The unchecked [] relies on the precondition above. An empty word has no first character to
  // read, and a word such as "Movie" would give a negative difference and so an index far outside
  // the 26 slots. The slot is computed as it was when the index was built, so the two subtractions
  // have to stay alike: if one changed alone, words would be looked for under the wrong letter.
  const RowsOfLetter& letter = kRowsByLetter[static_cast<size_t>(word[0] - 'a')];
  // Stops at the count, not at the size of rows, because the entries after it are zeros that would
  // stand for the movie row. A word with 'd' is compared once, with draw, and one with 't' at most
  // five times, against 33 for a search of the whole table.
  for (uint8_t k = 0; k < letter.count; ++k) {
    // Taken by reference because its address is what the function returns. With a copy, the
    // pointer returned below would refer to a local variable that is gone once the function
    // returns.
    const StatementRule& rule = kStatements[letter.rows[k]];
    // The whole word has to match, with the same length and the same case. That keeps keywords
    // apart when one begins with another: "movie" does not match the movie-duration row, nor
    // "movie-duration" the movie row, so their order in the table does not matter. An abbreviation
    // such as "mov" matches neither. For "time" the comparisons run through track, tween,
    // test-server and tick before the fifth one succeeds.
    if (rule.keyword == word) return &rule;
  }
  // Reached for a letter without keywords and for a word that equals none of its letter's rows,
  // such as "tempo", which fails all five comparisons for 't'. Null is an ordinary answer that
  // FindStatement hands on unchanged, so callers have to test for it before they use the row.
  return nullptr;
}

// Builds the text anew at each call by walking the table once, taking the rows of the section and
// writing the keyword wherever a row's help has a '%'. The string belongs to the caller. A section
// that no row names gives an empty string. No heading is added for the section, so a caller that
// wants one has to print it itself.
std::string StatementHelp(HelpSection section) {
  // Collects the rows one after another with nothing put between them. That works because each
  // row's raw string closes on a line of its own and so ends with a line break. A new row whose
  // closing quote followed directly on its last word would run into the first line of the next
  // row.
  std::string text;
  // Uses the table's own order, so moving a row moves its entry in the help. This matters for on
  // and end: the text of end continues the description that on begins, so the two rows have to
  // stay next to each other, with on first.
  for (const StatementRule& rule : kStatements) {
    // Rows of other sections are passed over rather than ending the loop, so the rows of a section
    // need not stand together in the table. A row placed among those of another section is still
    // listed under its own, at its turn in the table order.
    if (rule.section != section) continue;
    // A second view of the same characters, which can be shortened without touching the row. The
    // constant table keeps its leading line break, and the next call starts again from the full
    // text.
    std::string_view lines = rule.help;
    // The raw strings open with a line break so that the first help line can start at the left
    // edge of the source. Without this step each statement would be preceded by an empty line. One
    // break at most is removed, so a row that should have a blank line above it can begin with
    // two. The test also lets a row without the leading break pass with its first character
    // intact.
    if (lines.starts_with('\n')) lines.remove_prefix(1);
    // Characters are copied as they stand, spaces and line breaks included, so the layout of the
    // help is exactly the layout typed in the rows. Nothing is wrapped or indented here.
    for (char c : lines) {
      // The sign counts wherever it stands and as often as it occurs, not just at the start of a
      // line. The clipboard row, for example, turns % "TEXT" | % none into clipboard "TEXT" |
      // clipboard none.
      if (c == '%') {
        // The keyword is longer than the sign it replaces, so the rest of that line moves right:
        // by 6 columns for hotspot, by 3 for tick. Continuation lines have no sign and do not
        // move, so the rows are typed with indents that fit the expanded line. In the hotspot row
        // the second line is indented by 10, the width of two spaces, the keyword and one space.
        // Renaming a keyword to another length means spacing its row again.
        text += rule.keyword;
      } else {
        // Everything else goes through unchanged, including brackets, bars and quotes, which are
        // notation for the reader of the help and have no meaning to this loop.
        text += c;
      }
    }
  }
  // Ends with the line break of the last row listed, so a caller can print another section or
  // heading straight after it without adding one.
  return text;
}

}  // namespace pelo::player
