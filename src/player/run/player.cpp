// The run's loop, the description of the movies and the component instances. What the
// actions and the blocks of logic do is in player_actions.cpp; what the movies show and
// the expectations of them, in player_show.cpp.

#include "player/run/player.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <variant>

#include "classes/inspection.h"
#include "pelo/platform/fourcc.h"
#include "player/run/wired_action.h"

namespace pelo::player {

namespace {

using platform::FourCC;


// The statements that need the movies described whole: everything but the description
// itself and what may stand anywhere without looking into the movies.
bool NeedsDescribedMovies(const Statement& statement) {
  // A statement type that is not in this list ends the description, so a new type that only
  // describes must be added here or it will settle the movies too early.
  return std::visit(
      [](const auto& what) {
        using T = std::decay_t<decltype(what)>;
        return !(std::is_same_v<T, MovieStatement> || std::is_same_v<T, TrackStatement> ||
                 std::is_same_v<T, VarStatement> || std::is_same_v<T, HostStatement> ||
                 std::is_same_v<T, SampleStatement> || std::is_same_v<T, SpriteStatement> ||
                 std::is_same_v<T, ImageStatement> || std::is_same_v<T, NodeStatement> ||
                 std::is_same_v<T, HotSpotStatement> || std::is_same_v<T, PrefsStatement> ||
                 std::is_same_v<T, TweenStatement> || std::is_same_v<T, LevelsStatement> ||
                 std::is_same_v<T, ShowTweensStatement> || std::is_same_v<T, ObjectStatement> ||
                 std::is_same_v<T, ShowObjectStatement> ||
                 std::is_same_v<T, OnStatement> || std::is_same_v<T, ClipboardStatement> ||
                 std::is_same_v<T, TestServerStatement> || std::is_same_v<T, VolumeStatement> ||
                 std::is_same_v<T, AnswerStatement> ||
                 std::is_same_v<T, ShowVarStatement> || std::is_same_v<T, ShowTextStatement> ||
                 std::is_same_v<T, ShowClipboardStatement> || std::is_same_v<T, ShowCookieFileStatement> ||
                 std::is_same_v<T, ShowCookieAsideStatement> || std::is_same_v<T, ShowFileStatement> ||
                 std::is_same_v<T, ShowTimersStatement> ||
                 std::is_same_v<T, ExpectVarStatement> || std::is_same_v<T, ExpectTextStatement> ||
                 std::is_same_v<T, ExpectClipboardStatement> || std::is_same_v<T, ExpectCookieFileStatement>);
      },
      statement.what);
}

}  // namespace

// The members are built in the order the class declares them: the movies come after the host, and
// `describing_` needs the root movie to exist. MovieSet gets `this` while the rest of the player
// is not yet built.
Player::Player(std::string fileName, HostFacts facts, uint32_t startSeconds1904, std::ostream& out,
               std::ostream& err)
    : fileName_(std::move(fileName)),
      out_(out),
      err_(err),
      host_(std::move(facts), startSeconds1904, out),
      movies_(out, this),
      describing_(&movies_.Root()) {
  // A timer is the instance's whose command installed it.
  host_.Timers().SetInstallHook([this](std::function<void()> fire) -> std::function<void()> {
    // Read when the timer is installed, not when it fires, because by then another instance or
    // none may be executing.
    PlayerInstance* owner = executing_;
    return [this, owner, fire = std::move(fire)] {
      // The owner may have closed since, so its pointer is only compared with the open instances
      // and not followed. With no open owner the timer still fires, but outside RunAs.
      bool open = std::any_of(instances_.begin(), instances_.end(),
                              [&](const auto& entry) { return entry.second.get() == owner; });
      if (owner && open) {
        RunAs(owner, fire);
      } else {
        fire();
      }
    };
  });
  host_.Printing().SetProblemReporter([this](const std::string& problem) { Problem(problem); });
}

// Instances still open close before the movies and the host go.
Player::~Player() { Finish(); }

void Player::SetPreferences(std::optional<std::filesystem::path> commandLine,
                            std::optional<std::filesystem::path> fallback) {
  commandLinePreferences_ = std::move(commandLine);
  // The command line's folder is kept in its member because a later `prefs` statement looks there
  // to learn whether it may set a folder.
  host_.SetPreferencesFolder(commandLinePreferences_ ? commandLinePreferences_ : std::move(fallback));
}

// The script is parsed a second time and each statement runs before the next line is read, so a
// change found halfway leaves the output of the earlier lines standing.
int Player::Play(ScriptSource& source, const ScriptCheck& check, const StatementGate& gate) {
  if (!check.Passed()) return kBadScript;
  ScriptParser parser(check.movieTimeScale);
  Statement statement;
  int64_t lines = 0;
  bool changed = false;
  bool stopped = false;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    lines = number;
    bool parsed = parser.ParseLine(number, line, statement, &source);
    // The statement is parsed by now; nothing below may read `line` again.
    source.ReleaseLine();
    // The same lines parse the same way; anything else means the file changed.
    if (number > check.lineCount || !parser.Errors().Empty()) {
      changed = true;
      // The message after the loop names this line, which has not gone through Begin.
      line_ = number;
      return false;
    }
    if (!parsed) return true;
    if (gate && !gate(statement)) {
      stopped = true;
      return false;
    }
    RunOnce(statement);
    return true;
  });
  // Saved before Finish, since closing instances may overwrite errno.
  int error = errno;
  // Instances close on every way out of the loop, also when the run then ends as kBadScript.
  int status = Finish();
  if (!read) {
    err_ << fileName_ << ": cannot read the script again: " << std::strerror(error) << '\n';
    return kBadScript;
  }
  if (changed || (lines < check.lineCount && !stopped)) {
    err_ << fileName_ << ":" << (changed ? line_ : lines + 1) << ": the script changed after it was checked\n";
    return kBadScript;
  }
  return status;
}

// For statements of the script itself. Those inside blocks go through RunHeld instead, since Begin
// would give them fresh bounds.
void Player::Run(const Statement& statement) {
  Begin(statement);
  std::visit([this](const auto& what) { Run(what); }, statement.what);
}

// An action's texts are let go of as soon as its container holds them, so that a long
// text is held once while the action runs.
void Player::RunOnce(Statement& statement) {
  // Only actions are emptied this way, and such a statement cannot run a second time. Begin comes
  // before ActionOf so that the movies are settled when the arguments read variables.
  auto* action = std::get_if<ActionStatement>(&statement.what);
  if (!action) return Run(statement);
  Begin(statement);
  WiredAction wired = ActionOf(*action);
  action->arguments.clear();
  Run(wired);
}

// Sets the bounds on event lines and loop rounds back to zero, so they count per statement of the
// script. `scriptLine_` then stays put while `line_` follows the nested statements.
void Player::Begin(const Statement& statement) {
  line_ = scriptLine_ = statement.line;
  eventLines_ = 0;
  eventLinesSpent_ = false;
  loopRounds_ = 0;
  loopsSpent_ = false;
  if (NeedsDescribedMovies(statement)) EndDescription();
}

void Player::RunHeld(const Statement& statement) {
  int64_t outer = line_;
  line_ = statement.line;
  std::visit([this](const auto& what) { Run(what); }, statement.what);
  line_ = outer;
}

void Player::RunBody(const std::vector<Statement>& body) {
  for (const Statement& statement : body) {
    // Once a bound is spent, every enclosing body stops here too, so the whole nest unwinds
    // without running more statements.
    if (loopsSpent_ || eventLinesSpent_) return;
    if (eventDepth_ > 0) {
      // Checked before counting, so exactly 10000 lines run and the message comes only when one
      // more is due. Bodies outside event blocks are not counted here.
      if (eventLines_ == kMaxEventLinesPerStatement) {
        out_ << "event blocks stopped: they ran " << kMaxEventLinesPerStatement << " lines for line " << scriptLine_
             << '\n';
        eventLinesSpent_ = true;
        return;
      }
      ++eventLines_;
    }
    RunHeld(statement);
  }
}

bool Player::NextRound(int64_t line, uint64_t rounds) {
  if (loopsSpent_ || eventLinesSpent_) return false;
  // `rounds` counts the rounds already made, so 0 to 99999 pass. This ends one loop only: no flag
  // is set, and the statements after it go on.
  if (rounds == kMaxLoopRounds) {
    out_ << "loop stopped: line " << line << " went round " << kMaxLoopRounds << " times\n";
    return false;
  }
  // Counts nested loops together. If each round of an outer loop runs an inner one of 100000
  // rounds, nine outer rounds use 900009; the tenth brings 900010, and its inner loop is stopped
  // after 99990 rounds. The flag then ends the outer loop as well.
  if (loopRounds_ == kMaxLoopRoundsPerStatement) {
    out_ << "loop stopped: the loops of line " << scriptLine_ << " went round " << kMaxLoopRoundsPerStatement
         << " times in all\n";
    loopsSpent_ = true;
    return false;
  }
  ++loopRounds_;
  return true;
}

void Player::Warn(const std::string& message) {
  if (warn_) warn_(line_, message);
}

// Takes the first instance until none is left, because closing erases it from the map. Call it
// only when no instance is busy: closing a busy one merely postpones it, and the loop would not
// end. A second call, as from the destructor after Play, finds nothing to close and returns the
// status again.
int Player::Finish() {
  while (!instances_.empty()) CloseInstance(instances_.begin()->first);
  return failed_ ? kExpectationFailed : kRunSucceeded;
}

void Player::EndDescription() {
  if (described_) return;
  // Set before the movies settle, so that a call coming back here meanwhile returns at once.
  described_ = true;
  movies_.EndDescription();
}

// ---- the description ----

void Player::Run(const MovieStatement& statement) {
  // Without `in` or `external` the statement describes the root movie, which exists already; the
  // other two forms make a new movie.
  PlayerMovie* movie = &movies_.Root();
  if (statement.in) {
    PlayerTrack* track = movies_.FindTrack(*statement.in);
    movie = track ? movies_.AddPlayed(*track) : nullptr;
  } else if (statement.external) {
    movie = &movies_.AddExternal(statement.id.value_or(0));
  }
  if (!movie) return;  // the parser saw to it that the track plays no other movie
  movie->Describe(statement);
  // From here on, track statements and the track IDs in other description statements refer to this
  // movie.
  describing_ = movie;
}

void Player::Run(const TrackStatement& statement) {
  PlayerTrack& track = describing_->AddTrack(statement);
  // The root movie's first track calls the actions until 'from' says otherwise.
  if (!callingTrackChosen_ && describing_ == &movies_.Root()) {
    callingTrack_ = &track;
    callingTrackChosen_ = true;
  }
}

// The parser has checked every track a description statement names; a script built by
// other means may still name a track the movie does not have, which then gets nothing.
PlayerTrack* Player::DescribedTrack(host::TrackID track) { return describing_->FindTrack(track); }

void Player::Run(const VarStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  SpriteTrackMedia* sprite = track ? track->Sprite() : nullptr;
  if (!sprite) return;
  // A value that is not a float must be a string, or std::get throws.
  if (const auto* number = std::get_if<float>(&statement.value)) {
    sprite->SetActionVariable(statement.variable, *number);
  } else {
    sprite->SetActionVariableToString(statement.variable, std::get<std::string>(statement.value));
  }
}

void Player::Run(const HostStatement& statement) {
  // A new zone shows the clock's instant in its own local time.
  if (statement.zone) host_.Clock().ZoneWillChange();
  // Must come after the notice to the clock above, which needs the old zone still in force.
  host_.System().Facts().Apply(statement);
  // Refusals are handed over on every `host` line, also one that names none, whereas the settings
  // below change only when the line gives them.
  host_.Imaging().SetRefusals(statement.refusals);
  host_.Printing().SetRefusals(statement.refusals);
  if (statement.now) host_.Clock().SetStartSeconds(*statement.now);
  if (statement.files) host_.Files().SetFilesFolder(*statement.files);
  if (statement.home) host_.Files().SetHomeFolder(*statement.home);
  if (statement.cwd) host_.Files().SetCurrentFolder(*statement.cwd);
  if (statement.ticks) host_.Clock().SetStartTicks(*statement.ticks);
  if (statement.paper) host_.Printing().SetPaper(*statement.paper);
}

void Player::Run(const SampleStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (TextTrackMedia* text = track ? track->Text() : nullptr)
    text->AddSample(statement.at, statement.duration, statement.text);
}

void Player::Run(const SpriteStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  SpriteTrackMedia* sprites = track ? track->Sprite() : nullptr;
  if (!sprites) return;
  SpriteTrackMedia::Sprite sprite;
  sprite.id = statement.id;
  sprite.name = statement.name;
  sprite.image = statement.image.value_or(1);
  sprite.matrix = statement.matrix.value_or(platform::MatrixRecord{});
  sprite.visible = statement.visible.value_or(true);
  sprite.layer = statement.layer.value_or(0);
  // Mode and colour fall back separately: a line that gives only a mode keeps the default colour,
  // and one that gives only a colour keeps the default mode.
  OpColor color = statement.color.value_or(OpColor{kDefaultGraphicsMode.red, kDefaultGraphicsMode.green,
                                                   kDefaultGraphicsMode.blue});
  sprite.mode = {statement.mode.value_or(kDefaultGraphicsMode.mode), color.red, color.green, color.blue};
  sprite.refusals = statement.refusals;
  sprites->AddSprite(std::move(sprite));
}

void Player::Run(const ImageStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (SpriteTrackMedia* sprites = track ? track->Sprite() : nullptr)
    sprites->AddImage({statement.width, statement.height, statement.name, statement.registration, statement.color,
                       statement.png});
  // Loaded while the image is described, so a picture that cannot be read is reported with this
  // line's number. The run goes on but counts as failed.
  if (!statement.png.empty()) {
    if (std::optional<std::string> problem = host_.Renderer().LoadPNG(statement.png)) Problem(*problem);
  }
}

void Player::Run(const NodeStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (VRTrackMedia* vr = track ? track->VR() : nullptr) vr->AddNode(statement);
}

void Player::Run(const HotSpotStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (VRTrackMedia* vr = track ? track->VR() : nullptr) vr->AddHotSpot(statement);
}

void Player::Run(const TweenStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  TweenTrackMedia* tweens = track ? track->Tween() : nullptr;
  if (!tweens) return;
  // One second of media time unless the line says how long.
  const int32_t duration = statement.duration.value_or(tweens->TimeScale());
  // A refused tween fails the run, while a track that is missing or of another kind was passed
  // over silently above.
  if (!tweens->AddTween(statement.at, duration, statement.id, statement.type, statement.data))
    Problem("the tween sample at " + std::to_string(statement.at) + " takes no tween " + std::to_string(statement.id));
}

void Player::Run(const LevelsStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (SoundTrackMedia* sound = track ? track->Sound() : nullptr) sound->AddLevels(statement);
}

void Player::Run(const PrefsStatement& statement) {
  // Replaces the fallback folder or that of an earlier `prefs`, but gives way to the command line.
  if (!commandLinePreferences_) host_.SetPreferencesFolder(std::filesystem::path(statement.folder));
}

void Player::Run(const OnStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  // Only hands the body over. Its statements run when the event comes, and then count against the
  // bounds of the script statement that set it off.
  if (SpriteTrackMedia* sprites = track ? track->Sprite() : nullptr)
    sprites->SetEventActions(statement.sprite, statement.eventType, statement.body);
}
// ---- instances ----

PlayerInstance* Player::OpenInstance(int32_t number) {
  // An instance opens on first use; later calls with the same number get the same one until it
  // closes.
  auto found = instances_.find(number);
  if (found != instances_.end()) return found->second.get();
  auto instance = std::make_unique<PlayerInstance>(host_);
  // An instance that fails to open is dropped and not entered in the map, so the next use of its
  // number tries again.
  if (ComponentResult result = instance->Open(); result != result::kNoError) {
    err_ << fileName_ << ":" << line_ << ": instance " << number << " could not be opened (result " << result
         << ")\n";
    failed_ = true;
    return nullptr;
  }
  // Decided once, at opening: an instance opened before a sink is set is not watched.
  if (warn_) {
    inspection::WatchInstance(
        instance->Globals(),
        [this](std::string_view message) {
          Warn("messages are off, so the movie does not see: " + std::string(message) +
               " (--messages 1, or SetMessageLevel 1, shows errors)");
        },
        [this](std::string_view problem) { Warn("the cookie file could not be saved: " + std::string(problem)); });
  }
  // Entered in the map before its first action runs, because the timer hook and CloseInstance find
  // instances there.
  PlayerInstance* opened = instances_.emplace(number, std::move(instance)).first->second.get();
  if (startMessageLevel_) {
    ActionStatement level{FourCC("W006"), {Argument{*startMessageLevel_, std::nullopt, std::nullopt}}};
    WiredAction action = BuildWiredAction(level);
    ActionSource source = CurrentSource();
    host::TargetRecord target{source.movie, source.controller, source.track};
    // Sent like an action of the script, through RunAs, so that a timer it installs belongs to
    // this instance.
    RunAs(opened, [&] { opened->Execute(action.container, action.action, target); });
  }
  return opened;
}

void Player::CloseInstance(int32_t number) {
  auto found = instances_.find(number);
  if (found == instances_.end()) return;
  // An instance with a command or timer firing still on the stack must not be destroyed. If a
  // command of instance 2 sets off an event block that closes 2, the number only waits here, and
  // RunAs closes it once the command has returned.
  if (std::find(busy_.begin(), busy_.end(), found->second.get()) != busy_.end()) {
    pendingCloses_.insert(number);
    return;
  }
  // Taken off the waiting list first, so that an instance opened later under the same number is
  // not closed by an old request.
  pendingCloses_.erase(number);
  found->second->Close();
  instances_.erase(found);
}

void Player::ClosePendingInstances() {
  // A copy, because CloseInstance erases from the set while this loop runs. An instance that is
  // still busy further out stays on the list until its outermost call returns.
  const std::set<int32_t> pending = pendingCloses_;
  for (int32_t number : pending) CloseInstance(number);
}

void Player::Problem(const std::string& message) {
  // `line_` may be that of a nested statement. Reporting does not stop the run; it only makes
  // Finish return kExpectationFailed.
  err_ << fileName_ << ":" << line_ << ": " << message << '\n';
  failed_ = true;
}

}  // namespace pelo::player
