#pragma once
// The parse function of every statement, by family; the statement table names each one
// beside its keyword. Each writes the statement of the rest of its line into `what`; false,
// or a failed reader, for a malformed line.

#include "player/script/line_reader.h"
#include "player/script/statements.h"

namespace pelo::player {

struct ParseContext;

// Movies and tracks (parse_movies.cpp).
bool ParseMovie(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseTrack(ParseContext& context, LineReader& reader, StatementWhat& what);

// Sprites, their images and variables, and text samples (parse_sprites.cpp).
bool ParseSprite(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseImage(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseVar(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseSample(ParseContext& context, LineReader& reader, StatementWhat& what);

// What tween and sound tracks hold over media time (parse_media.cpp).
bool ParseTween(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseLevels(ParseContext& context, LineReader& reader, StatementWhat& what);

// VR nodes and hot spots (parse_vr.cpp).
bool ParseNode(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseHotSpot(ParseContext& context, LineReader& reader, StatementWhat& what);

// The host, its dialogs, the preferences folder and the cookie file (parse_host.cpp).
bool ParseHost(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParsePrefs(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseCookieFile(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseCookieLock(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseAnswer(ParseContext& context, LineReader& reader, StatementWhat& what);

// The desktop's transfers and files: the test server, volumes and the answers to dialogs
// (parse_files.cpp).
bool ParseTestServer(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseVolume(ParseContext& context, LineReader& reader, StatementWhat& what);

// On blocks and control (parse_control.cpp). An on line opens a block that its end line
// closes; an end line outside a block is an error. An action is no row of the table: its
// first word is a command code, and the line dispatcher reads it (script.cpp).
bool ParseOn(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseEnd(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseFrom(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseInstance(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseClose(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseTick(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseTime(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseClipboard(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseRemove(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseMovieDuration(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParsePaint(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseDraw(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseLoadState(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParsePicture(ParseContext& context, LineReader& reader, StatementWhat& what);

// What the movie shows (parse_show.cpp).
bool ParseShow(ParseContext& context, LineReader& reader, StatementWhat& what);
bool ParseExpect(ParseContext& context, LineReader& reader, StatementWhat& what);

}  // namespace pelo::player
