#include "player/script/statement_table.h"

#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// The block that an on line opens is described at its end line, where the help shows
// the block whole.
constexpr StatementRule kStatements[] = {
    {"movie", Place::kDescription, BlockRole::kNone, &ParseMovie, HelpSection::kMovies,
      "  % [name=\"...\"] [id=N] [timescale=N] [duration=N] [time=N]\n"
      "        [in=PATH | external] [window=L,T,R,B | window=none] [box=L,T,R,B]\n"
      "        [matrix=A,B,U,C,D,V,X,Y,W] [refuse=new-tracks]\n"
      "      Without in= or external: the root movie, the one that plays the script,\n"
      "      once and before any other movie line. With in=PATH: another movie,\n"
      "      played by that movie track (which plays no other). With external: a\n"
      "      movie the host finds by its exact name (byte for byte) or its ID\n"
      "      (controller action 70); it needs id=, by which paths name it. IDs are 1\n"
      "      to 2147483647, each given once. Defaults: timescale 600, duration 0 (as\n"
      "      long as its longest track), time 0, the identity matrix. box= is the\n"
      "      natural box; without it, the bounds of the tracks' dimensions through\n"
      "      their matrices. window= is the window that shows the movie, in global\n"
      "      coordinates (none: no window); without it a movie that a track plays is\n"
      "      shown in that movie's window, and any other in a window of its box's\n"
      "      size (after its matrix) with its top-left corner at 0,22.\n"
      "      refuse=new-tracks: the movie makes no new track when asked. Controller\n"
      "      actions 90 and 91 answer the name and ID of the movie whose controller\n"
      "      is asked (the calling track's movie for the script's actions): a movie\n"
      "      without a name has the empty name, one without an ID has none (the\n"
      "      action fails). Action 70 looks through every movie of the script that\n"
      "      lives, in the order they were described.\n"},
    {"track", Place::kDescription, BlockRole::kNone, &ParseTrack, HelpSection::kMovies,
      "  % ID KIND [name=\"...\"] [text=\"...\"] [width=W] [height=H]\n"
      "        [at=X,Y | matrix=A,B,U,C,D,V,X,Y,W] [duration=N] [timescale=N]\n"
      "        [samples=N] [usage=N] [printable=0|1] [mode=N] [color=R,G,B]\n"
      "        [frame-rate=F] [depth=D] [refuse=WHAT,...]\n"
      "      KIND and its media type: sprite 'sprt', text 'text', video 'vide',\n"
      "      sound 'soun', movie 'moov', vr 'qtvr', none (a track without media), or\n"
      "      a four-character type in single quotes ('musi'). width and height are\n"
      "      its dimensions (0 to 32767, fractions kept in 16.16); the matrix is the\n"
      "      nine elements as the matrix means them (the identity is 1,0,0,0,1,0,0,0,1;\n"
      "      A B C D X Y in 16.16 and U V W in 2.30), at=X,Y a translation. duration\n"
      "      is in the movie's time units, timescale the media's (the movie's without\n"
      "      it). samples=N gives a media other than text N samples (N up to 100000)\n"
      "      of equal length: the duration shared among them (the last takes what\n"
      "      does not divide), or one second of media time each without a duration;\n"
      "      each sample holds 4 bytes, its number. usage is the track usage flags;\n"
      "      printable the first byte of its 'Prnt' user data (none without it).\n"
      "      mode and color are its media's graphics mode (default: mode 64, dither\n"
      "      copy, colour 0,0,0; sound and other types have none unless they give\n"
      "      one). frame-rate is what its video statistics report (none without\n"
      "      it); depth the depth its video's samples are described with, 1, 2, 4,\n"
      "      8, 16, 24, 32, 34, 36 or 40 (24 without it): the depth of its first\n"
      "      sample description, or this depth before it has samples; both for\n"
      "      video only. A video sample's description is the 86-byte image\n"
      "      description of the track's dimensions. text= is what a text track\n"
      "      shows while it has no samples: at any time, though its listing and the\n"
      "      editing commands find it at 0, as long as the track's duration (one\n"
      "      second without one). The root movie's first track is the calling track\n"
      "      until 'from' says otherwise.\n"
      "      A track with samples (a text track always has one) starts with one\n"
      "      segment of its edit list: its samples from media time 0 at rate 1, as\n"
      "      long as duration= says or as its samples last. A track without samples\n"
      "      but with a duration starts with one empty segment that long.\n"
      "      refuse= names host calls that fail for this track, to see how a movie\n"
      "      copes: dimensions (its dimensions cannot be read), edits (its media\n"
      "      begins no edits), samples (its media takes no new sample).\n"},
    {"sprite", Place::kDescription, BlockRole::kNone, &ParseSprite, HelpSection::kMovies,
      "  % TRACK ID [name=\"...\"] [image=N] [at=X,Y | matrix=...] [visible=0|1]\n"
      "         [layer=N] [mode=N] [color=R,G,B] [refuse=mode]\n"
      "      A sprite of a sprite track: IDs 1 to 2147483647, indexes in declaration\n"
      "      order from 1. Defaults: image 1, the identity matrix, visible, layer 0,\n"
      "      mode 64 with colour 0,0,0. refuse=mode: its graphics mode can be set\n"
      "      but not read. At most 32767 sprites in a track, 200000 in\n"
      "      the script.\n"},
    {"image", Place::kDescription, BlockRole::kNone, &ParseImage, HelpSection::kMovies,
      "  % TRACK INDEX [width=W] [height=H] [name=\"...\"] [registration=X,Y]\n"
      "      A sprite image: indexes from 1 in order, at most 32767 in a track and\n"
      "      200000 in the script; width and height 0 to 32767 (whole pixels); the\n"
      "      registration point in pixels (16.16). A sprite's image description is\n"
      "      the classic 86-byte record of its image: codec 'raw ', width at byte 32\n"
      "      and height at 34 (big-endian 16 bits), depth 32 at 82, the name.\n"},
    {"var", Place::kDescription, BlockRole::kNone, &ParseVar, HelpSection::kMovies,
      "  % TRACK ID = VALUE\n"
      "      Presets an action variable of a sprite track: a number (kept as a 32-bit\n"
      "      float) or a string.\n"},
    {"sample", Place::kDescription, BlockRole::kNone, &ParseSample, HelpSection::kMovies,
      "  % TRACK [at=T] [duration=D] \"TEXT\"\n"
      "      A text sample covering media time T up to T+D. 'at' defaults to the end\n"
      "      of the track's previous sample (0 for the first), 'duration' to one\n"
      "      second (the media's time scale). Samples of a track come in time order\n"
      "      and do not overlap, and hold at most 65535 bytes. The first sample\n"
      "      replaces the text= sample, which covers all time. At most 100000 samples\n"
      "      in a track and 1000000 in the script.\n"},
    {"node", Place::kDescription, BlockRole::kNone, &ParseNode, HelpSection::kMovies,
      "  % TRACK ID [name=\"...\"] [comment=\"...\"] [current]\n"},
    {"hotspot", Place::kDescription, BlockRole::kNone, &ParseHotSpot, HelpSection::kMovies,
      "  % TRACK NODE ID [name=\"...\"] [comment=\"...\"] [visible=0|1]\n"
      "          [enabled=0|1] [region=L,T,R,B] [type='xxxx']\n"
      "      The nodes and hot spots of a vr track, which the VR instance of the\n"
      "      track is made of once the movies are described (the first node is\n"
      "      current unless another says current). IDs from 1, each node once, each\n"
      "      hot spot once in its node; at most 256 nodes and 1024 hot spots in a\n"
      "      track, names and comments of at most 4096 bytes. A hot spot's type is\n"
      "      what EnableHotSpot selects by type ('undf' without it).\n"},
    {"on", Place::kDescription, BlockRole::kOpens, &ParseOn, HelpSection::kMovies,
      "  % TRACK SPRITE EVENT\n"
      "  ... lines ...\n"},
    {"end", Place::kAnywhere, BlockRole::kCloses, &ParseEnd, HelpSection::kMovies,
      "  %\n"
      "      The sprite's actions for the QuickTime event type EVENT (a number, or\n"
      "      four characters in single quotes: 'clik'). The lines between are\n"
      "      actions, show and expect lines, held whole: at most 256 statements and\n"
      "      65536 bytes of lines in one block, 4194304 in all the blocks of the\n"
      "      script (each block counting 64 bytes besides its lines); the lines of a\n"
      "      block whose on line is wrong are passed over up to its end. When the\n"
      "      host runs them (controller action 63, as TriggerEvent and running\n"
      "      events do) it prints \"event PATH SPRITE EVENT\" (EVENT in\n"
      "      quotes when its four bytes are printable, else decimal) and runs the\n"
      "      lines then: the actions come from that sprite's track, in its movie with\n"
      "      its movie's controller, and go to the instance whose action set the\n"
      "      block off (the current instance for a timer). A block that starts while\n"
      "      16 run, one inside the other, is not run:\n"
      "        event PATH SPRITE EVENT not run: 16 event blocks are running, one inside the other\n"
      "      and the blocks that one line of the script sets off run 10000 lines in\n"
      "      all at most, then\n"
      "        event blocks stopped: they ran 10000 lines for line N\n"},
    {"host", Place::kDescription, BlockRole::kNone, &ParseHost, HelpSection::kMovies,
      "  % [cpu-mhz=N] [free-bytes=N|none] [name=\"...\"|none] [language=N]\n"
      "       [now=\"YYYY-MM-DD HH:MM:SS\"] [zone=\"Area/City\"] [locale=\"ll_CC\"]\n"
      "       [screen=L,T,R,B | screen=none] [refuse=WHAT,...]\n"
      "      Fixes the host facts: processor speed in MHz, free bytes of the default\n"
      "      volume (up to 2^63 - 1), host process name, system script language\n"
      "      code, the local date and time at tick 0 (1904-01-01 00:00:00 to\n"
      "      2040-02-06 06:28:15; the clock then advances with tick), the time zone\n"
      "      (one the zone rules know), the date and time conventions, and the main\n"
      "      screen's area for windows (none: the query fails). 'none' makes that\n"
      "      query fail. Otherwise they are this machine's: the first \"cpu MHz\" of\n"
      "      /proc/cpuinfo, the free bytes of the current directory's file system,\n"
      "      the program's name, the language of LC_ALL, LC_MESSAGES or LANG, the\n"
      "      local time, the zone of TZ or of the system, the locale of LC_ALL,\n"
      "      LC_TIME or LANG; the screen is 0,22,1024,768 (1024 by 768 less a menu\n"
      "      bar of 22 pixels). refuse= names what the host then fails to do, to see\n"
      "      how a movie copes: offscreens (it makes none: \"imaging offscreen\n"
      "      refused ...\"), track-drawing (no track draws into an offscreen:\n"
      "      \"imaging track ID does not draw into offscreen N\").\n"},
    {"prefs", Place::kDescription, BlockRole::kNone, &ParsePrefs, HelpSection::kMovies,
      "  % \"DIR\"\n"
      "      The preferences folder of this run, unless --prefs gives one; a relative\n"
      "      DIR is taken from the current directory.\n"},
    {"from", Place::kControl, BlockRole::kNone, &ParseFrom, HelpSection::kControl,
      "  % PATH        the calling track (whose wired action runs) from now on; its\n"
      "                   movie and that movie's controller run the actions\n"},
    {"instance", Place::kControl, BlockRole::kNone, &ParseInstance, HelpSection::kControl,
      "  % N       following actions go to instance N, opened when first used;\n"
      "                   instance 1 is the current one at the start\n"},
    {"close", Place::kControl, BlockRole::kNone, &ParseClose, HelpSection::kControl,
      "  % N          closes instance N (nothing when it is not open); a later\n"
      "                   action sent to it opens a fresh instance. Open instances are\n"
      "                   closed in ascending order at the end of the script.\n"},
    {"tick", Place::kControl, BlockRole::kNone, &ParseTick, HelpSection::kControl,
      "  % N           advances the virtual clock by N ticks (1/60 s) one at a time;\n"
      "                   a timer of the component fires every whole second after it\n"
      "                   was installed. The clock starts at 0; seconds since 1904 start\n"
      "                   at this machine's local time, or at host now=, and are local\n"
      "                   time in the host's zone: they jump where the zone changes its\n"
      "                   clocks (01:59:59 is followed by 03:00:00 on a spring night in\n"
      "                   New York). host now= is read in the zone of the same statement\n"
      "                   or the one before; a later zone= shows the same instant in the\n"
      "                   new zone's local time.\n"},
    {"time", Place::kControl, BlockRole::kNone, &ParseTime, HelpSection::kControl,
      "  % N           sets the root movie's current time\n"},
    {"clipboard", Place::kAnywhere, BlockRole::kNone, &ParseClipboard, HelpSection::kControl,
      "  % \"TEXT\" | % none\n"
      "                   puts text on the clipboard or empties it (empty at the start)\n"},
    {"remove", Place::kControl, BlockRole::kNone, &ParseRemove, HelpSection::kControl,
      "  % track PATH\n"
      "  % sprite PATH ID\n"
      "                   the host disposes of the track (with the movie it plays, and\n"
      "                   that movie's tracks) or the sprite now: nothing finds it by\n"
      "                   ID or index any more, and what the component remembered of\n"
      "                   it is gone; the sprites after a removed sprite move up one\n"
      "                   index\n"},
    {"cookie-file", Place::kControl, BlockRole::kNone, &ParseCookieFile, HelpSection::kControl,
      "  % \"TEXT\" | % none\n"
      "                   as another process would, writes the cookie file\n"
      "                   PREFS/KRO_TAVE_Cookies.txt now with exactly these bytes\n"
      "                   (making the preferences folder when needed), or deletes it;\n"
      "                   under the lock beside it, whole, and counted as a save\n"},
    {"paint", Place::kControl, BlockRole::kNone, &ParsePaint, HelpSection::kControl,
      "  % vr PATH [visible] [refreshed]\n"
      "                   the host draws the back-buffer area of the vr track's VR\n"
      "                   instance now, with those flags\n"},
    {"draw", Place::kControl, BlockRole::kNone, &ParseDraw, HelpSection::kControl,
      "  % track PATH  the track draws once (into the offscreen it draws into, if\n"
      "                   it was given one)\n"},
    {"show", Place::kAnywhere, BlockRole::kHeld, &ParseShow, HelpSection::kOutput,
      "  % var PATH ID             prints var PATH ID = VALUE: a number in the\n"
      "                               shortest form that reads back as the same 32-bit\n"
      "                               float, a string in quotes, or unset\n"
      "  % text PATH               prints text PATH = \"TEXT\", the text shown at its\n"
      "                               movie's current time through the track's edits\n"
      "                               (empty when no sample covers it)\n"
      "  % clipboard               prints clipboard = \"TEXT\" or clipboard = none\n"
      "  % movie [PATH] KEY        prints movie [PATH] KEY = VALUE\n"
      "  % track PATH KEY          prints track PATH KEY = VALUE\n"
      "  % sprite PATH ID KEY      prints sprite PATH ID KEY = VALUE\n"
      "  % image PATH INDEX KEY    prints image PATH INDEX KEY = VALUE\n"
      "  % vr PATH KEY             prints vr PATH KEY = VALUE\n"
      "  % samples PATH            one line per media sample:\n"
      "                                 sample PATH at=T duration=D \"TEXT\"  (text)\n"
      "                                 sample PATH at=T duration=D size=N  (others)\n"
      "                               T and D in media time units; samples PATH = none\n"
      "                               for a track without media\n"
      "  % edits PATH              the edit list, one line per segment:\n"
      "                                 edit PATH at=T duration=D media=M rate=R\n"
      "                               T and D in movie time units, M in media time\n"
      "                               units (-1: empty), R a decimal number\n"
      "  % calls PATH              prints calls PATH = CALLS: the editing calls\n"
      "                               made of the track and its media since its\n"
      "                               calls were last shown, in order, joined by\n"
      "                               \", \": BeginEdits() EndEdits() AddSample(SIZE,\n"
      "                               DURATION) MediaTimeOf(T) DeleteSegment(T, D)\n"
      "                               InsertMedia(T, MEDIA-TIME, MEDIA-DURATION,\n"
      "                               RATE) ScaleSegment(T, D, NEW-DURATION), each\n"
      "                               followed by \" refused\" when it failed; the\n"
      "                               latest 256, after \"... N earlier\" when more\n"
      "                               were made; none without any or without the\n"
      "                               track\n"
      "  % cookie-file             prints cookie-file = \"TEXT\" (the file's bytes),\n"
      "                               cookie-file = none, or cookie-file = too large\n"
      "                               (N bytes) for a file no store reads (64 MiB)\n"},
    {"expect", Place::kAnywhere, BlockRole::kHeld, &ParseExpect, HelpSection::kOutput,
      "  % var PATH ID = VALUE|unset\n"
      "  % text PATH = \"TEXT\"\n"
      "  % clipboard = \"TEXT\"|none\n"
      "  % movie [PATH] KEY = VALUE\n"
      "  % track PATH KEY = VALUE\n"
      "  % sprite PATH ID KEY = VALUE\n"
      "  % image PATH INDEX KEY = VALUE\n"
      "  % vr PATH KEY = VALUE\n"
      "  % cookie-file = \"TEXT\"|none\n"
      "                               silent when they hold; otherwise\n"
      "                               \"FILE:LINE: expected ..., got ...\" on standard\n"
      "                               error. Numbers compare as 32-bit floats for var,\n"
      "                               as the values written otherwise (1 and 1.0 are\n"
      "                               the same); a VR value that is no list compares\n"
      "                               as text, word by word.\n"},
};

}  // namespace

std::span<const StatementRule> StatementRules() { return kStatements; }

const StatementRule* FindStatement(std::string_view word) {
  // Every statement word is lower case; a command code starts with a capital.
  if (word.empty() || word[0] < 'a' || word[0] > 'z') return nullptr;
  for (const StatementRule& rule : kStatements) {
    if (rule.keyword[0] == word[0] && rule.keyword == word) return &rule;
  }
  return nullptr;
}

std::string StatementHelp(HelpSection section) {
  std::string text;
  for (const StatementRule& rule : kStatements) {
    if (rule.section != section) continue;
    for (char c : rule.help) {
      if (c == '%') {
        text += rule.keyword;
      } else {
        text += c;
      }
    }
  }
  return text;
}

}  // namespace pelo::player
