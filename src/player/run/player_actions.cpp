// The player's actions and control statements, and its blocks of logic.

#include "player/run/player.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <variant>

#include "player/model/vr_world.h"
#include "player/run/cookie_file.h"
#include "player/run/expressions.h"
#include "player/run/test_server.h"
#include "player/run/wired_action.h"

namespace pelo::player {

// ---- actions and control ----

Player::ActionSource Player::CurrentSource() {
  // A running event block decides the source first, then the track chosen by a from statement.
  // When that track gives null, because none was found or it is gone, actions come from the root
  // movie, with no track.
  if (blockSource_) return *blockSource_;
  if (PlayerTrack* track = callingTrack_.get()) return {&track->Movie(), track->Movie().Controller(), track};
  return {&movies_.Root(), &movies_.RootController(), nullptr};
}

void Player::Run(const ActionStatement& statement) { Run(ActionOf(statement)); }

// Expressions are worked out on a copy when the action runs, so the statement keeps them: inside a
// loop the same statement is evaluated anew in every round. Without an expression the copy is
// spared.
WiredAction Player::ActionOf(const ActionStatement& statement) {
  bool reads = std::any_of(statement.arguments.begin(), statement.arguments.end(),
                           [](const Argument& argument) { return argument.expression.has_value(); });
  if (!reads) return BuildWiredAction(statement);
  ActionStatement evaluated = statement;
  for (Argument& argument : evaluated.arguments)
    if (argument.expression) argument.value = ToLiteral(Evaluate(*argument.expression, ReadVariable()));
  return BuildWiredAction(evaluated);
}

void Player::Run(const WiredAction& action) {
  // An action of an event block goes to the instance whose action set the block off.
  PlayerInstance* instance = executing_ ? executing_ : OpenInstance(currentInstance_);
  // Without an instance the action is dropped, and actions_ does not count it.
  if (!instance) return;
  ActionSource source = CurrentSource();
  host::TargetRecord target{source.movie, source.controller, source.track};
  // The lambda refers to the locals target and action, so it has to be called before this method
  // returns.
  RunAs(instance, [&] { instance->Execute(action.container, action.action, target); });
  ++actions_;
}


void Player::RunEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) {
  auto* source = dynamic_cast<PlayerTrack*>(track);
  SpriteTrackMedia* sprites = source ? source->Sprite() : nullptr;
  // The shared pointer keeps the block alive while its body runs, even if the body removes the
  // sprite that the block belongs to.
  std::shared_ptr<const EventBlock> block = sprites ? sprites->BlockOf(spriteID, actions) : nullptr;
  if (!block) return;
  std::string event =
      "event " + FormatPath(source->Path()) + " " + std::to_string(spriteID) + " " + FormatEventType(block->eventType);
  // An action in a body can set off another event and come back here, so the nesting is bounded.
  // The check stands before the block's own line is printed: a block that is refused gets one line
  // saying so, and no body.
  if (eventDepth_ == kMaxEventDepth) {
    out_ << event << " not run: " << kMaxEventDepth << " event blocks are running, one inside the other\n";
    return;
  }
  // Once the lines for events are spent, the body is skipped along with its line.
  if (eventLinesSpent_) return;
  out_ << event << '\n';
  // The outer source is put back after the body, so that an inner block returns to the block that
  // set it off. For the outermost block this is empty, and CurrentSource goes back to the calling
  // track.
  std::optional<ActionSource> outer = blockSource_;
  PlayerMovie& movie = source->Movie();
  blockSource_ = ActionSource{&movie, movie.Controller(), source};
  ++eventDepth_;
  RunBody(*block->body);
  --eventDepth_;
  blockSource_ = outer;
}

VariableReader Player::ReadVariable() {
  // The source is looked up at each read, not when the reader is made. A variable without a path
  // belongs to the sprite track of the current source; with the root movie as source there is no
  // track, and it reads as unset.
  return [this](const std::optional<TrackPath>& track, int32_t id) -> std::optional<VariableValue> {
    if (track) return VariableOf(*track, id);
    PlayerTrack* calling = CurrentSource().track;
    SpriteTrackMedia* sprites = calling ? calling->Sprite() : nullptr;
    return sprites ? sprites->Variable(id) : std::nullopt;
  };
}

void Player::Run(const IfStatement& statement) {
  // Either branch can be null, as when there is no else; then nothing runs.
  const StatementBlock& body = IsTrue(Evaluate(statement.condition, ReadVariable())) ? statement.then : statement.otherwise;
  if (body) RunBody(*body);
}

void Player::Run(const RepeatStatement& statement) {
  // The loop's own line is kept before the body runs, since statements in the body may move line_.
  const int64_t line = line_;
  // The count is evaluated once and cut toward zero: 2.9 gives 2 rounds, while 0.9, a negative
  // number and NaN give none. The cap is applied before the cast, because a double too large for
  // the integer type has no defined conversion.
  const double count = std::trunc(AsNumber(Evaluate(statement.count, ReadVariable())));
  // One round past the bound is asked for, so that the bound is seen and said.
  const uint64_t rounds = count >= 1 ? static_cast<uint64_t>(std::min<double>(count, kMaxLoopRounds + 1)) : 0;
  for (uint64_t round = 0; round < rounds; ++round) {
    if (!NextRound(line, round)) return;
    RunBody(*statement.body);
  }
}

void Player::Run(const WhileStatement& statement) {
  const int64_t line = line_;
  // The condition is evaluated again before every round, so it sees what the body changed, and a
  // condition false at the start runs nothing.
  for (uint64_t round = 0; IsTrue(Evaluate(statement.condition, ReadVariable())); ++round) {
    if (!NextRound(line, round)) return;
    RunBody(*statement.body);
  }
}

void Player::Run(const ObjectStatement&) {}

std::optional<host::Controller::ExternalMovie> Player::FindMovieNamed(std::string_view name) {
  return movies_.FindNamed(name);
}

std::optional<host::Controller::ExternalMovie> Player::FindMovieWithID(int32_t id) { return movies_.FindWithID(id); }

void Player::Run(const FromStatement& statement) {
  // A path that finds no track still counts as a choice; CurrentSource then falls back to the root
  // movie.
  callingTrack_ = movies_.FindTrack(statement.track);
  callingTrackChosen_ = true;
}

// Just the number is kept here. The instance is asked of OpenInstance when an action next needs
// it.
void Player::Run(const InstanceStatement& statement) { currentInstance_ = statement.number; }

void Player::Run(const CloseStatement& statement) { CloseInstance(statement.number); }

void Player::Run(const TickStatement& statement) { host_.Timers().Advance(statement.ticks); }

void Player::Run(const TimeStatement& statement) { movies_.Root().SetCurrentTime(statement.time); }

void Player::Run(const ClipboardStatement& statement) {
  // An empty text is still put on the clipboard; a statement with no text clears it.
  if (statement.text) {
    host_.Clipboard().PutText(*statement.text);
  } else {
    host_.Clipboard().Clear();
  }
}

void Player::Run(const RemoveTrackStatement& statement) {
  // The track's own movie does the removal, as the path need not lead to a track of the root
  // movie.
  if (PlayerTrack* track = movies_.FindTrack(statement.track)) track->Movie().RemoveTrack(track->ID());
}

void Player::Run(const RemoveSpriteStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  if (SpriteTrackMedia* sprites = track ? track->Sprite() : nullptr) sprites->RemoveSprite(statement.sprite);
}

void Player::Run(const CookieFileStatement& statement) {
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  if (!folder) {
    Problem("there is no preferences folder for the cookie file");
    return;
  }
  std::optional<std::string_view> text;
  if (statement.text) text = *statement.text;
  // No text is passed on as no value, which differs from an empty text. The lock is null unless a
  // cookie lock statement holds one.
  if (std::optional<std::string> error = WriteCookieFile(*folder, text, cookieLock_.get())) Problem(*error);
}

void Player::Run(const CookieLockStatement& statement) {
  // Letting go needs no folder and does nothing when no lock is held.
  if (!statement.hold) {
    cookieLock_.reset();
    return;
  }
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  if (!folder) {
    Problem("there is no preferences folder for the cookie file");
    return;
  }
  // A lock already held is kept, not taken a second time. The folder is checked before this, so a
  // folder that is not set is reported even then.
  if (cookieLock_) return;
  auto lock = HoldCookieLock(*folder);
  if (auto* error = std::get_if<std::string>(&lock)) {
    Problem(*error);
    return;
  }
  cookieLock_ = std::move(std::get<std::unique_ptr<CookieFileLock>>(lock));
}

// The duration is set on the child movie inside the track, not on the movie that holds the track.
// If a link of the chain is missing, nothing happens.
void Player::Run(const MovieDurationStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  MovieTrackMedia* media = track ? track->MovieMedia() : nullptr;
  if (PlayerMovie* movie = media ? media->Child() : nullptr) movie->SetDuration(statement.duration);
}

void Player::Run(const PaintVRStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  VRTrackMedia* vr = track ? track->VR() : nullptr;
  if (PlayerVRInstance* instance = vr ? vr->Instance() : nullptr)
    instance->PaintBackBuffer(statement.visible, statement.refreshed);
}

void Player::Run(const DrawTrackStatement& statement) {
  if (PlayerTrack* track = movies_.FindTrack(statement.track)) host_.Imaging().DrawTrack(*track);
}

void Player::Run(const TestServerStatement& statement) {
  std::string error;
  std::unique_ptr<TestServer> server = TestServer::Start(statement.tls, error);
  if (!server) {
    Problem("the test server could not start: " + error);
    return;
  }
  // The transfers take over the server, so it outlives this statement.
  host_.Transfers().UseTestServer(std::move(server));
}

void Player::Run(const VolumeStatement& statement) {
  host_.Files().AddVolume({statement.name, statement.locked, statement.network, statement.isDefault});
}

void Player::Run(const AnswerStatement& statement) { host_.Dialogs().Queue(statement); }

void Player::Run(const LoadStateStatement& statement) {
  if (PlayerMovie* movie = movies_.FindMovie(statement.movie)) movie->SetLoadState(statement.state);
}

}  // namespace pelo::player
