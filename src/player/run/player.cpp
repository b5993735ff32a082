#include "player/run/player.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <md5.h>
#include <initializer_list>
#include <ostream>
#include <variant>
#include <vector>

#include "classes/inspection.h"
#include "media/tween_list.h"
#include "pelo/platform/fourcc.h"
#include "player/model/conversions.h"
#include "player/model/properties.h"
#include "player/model/vr_world.h"
#include "player/run/cookie_file.h"
#include "player/run/expressions.h"
#include "player/run/object_text.h"
#include "player/run/test_server.h"
#include "player/run/wired_action.h"
#include "player/script/line_reader.h"

namespace pelo::player {

namespace {

using platform::FourCC;

// The statements that need the movies described whole: everything but the description
// itself and what may stand anywhere without looking into the movies.
bool NeedsDescribedMovies(const Statement& statement) {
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

constexpr size_t kMaxShownNames = 10000;

// A regular file's size and MD5 digest, or none.
std::string DescribeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return "none";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "none";
  MD5_CTX digest;
  MD5Init(&digest);
  std::vector<unsigned char> piece(65536);
  uint64_t size = 0;
  size_t count;
  while ((count = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    MD5Update(&digest, piece.data(), count);
    size += count;
  }
  std::fclose(file);
  unsigned char sum[MD5_DIGEST_LENGTH];
  MD5Final(sum, &digest);
  std::string hex;
  for (unsigned char byte : sum) {
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 0xF];
  }
  return "size=" + std::to_string(size) + " md5=" + hex;
}

// Every name of a folder, in byte order.
std::string DescribeFolder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::directory_iterator entries(path, error);
  if (error) return "none";
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (names.size() == kMaxShownNames) break;
    names.push_back(entry.path().filename().string());
  }
  if (names.empty()) return "empty";
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ' ';
    text += QuoteText(name);
  }
  return text;
}

// The same words with the same blanks between them, however many.
bool SameText(std::string_view a, std::string_view b) {
  auto words = [](std::string_view text) {
    std::vector<std::string_view> split;
    size_t position = 0;
    while (position < text.size()) {
      size_t start = text.find_first_not_of(" \t", position);
      if (start == std::string_view::npos) break;
      size_t end = text.find_first_of(" \t", start);
      if (end == std::string_view::npos) end = text.size();
      split.push_back(text.substr(start, end - start));
      position = end;
    }
    return split;
  };
  return words(a) == words(b);
}

std::string FormatDouble(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;  // 64 characters hold any double
  return std::string(text, end);
}

}  // namespace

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
    PlayerInstance* owner = executing_;
    return [this, owner, fire = std::move(fire)] {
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
  host_.SetPreferencesFolder(commandLinePreferences_ ? commandLinePreferences_ : std::move(fallback));
}

int Player::Play(ScriptSource& source, const ScriptCheck& check, const StatementGate& gate) {
  if (!check.Passed()) return kBadScript;
  ScriptParser parser(check.movieTimeScale);
  Statement statement;
  int64_t lines = 0;
  bool changed = false;
  bool stopped = false;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    lines = number;
    bool parsed = parser.ParseLine(number, line, statement);
    source.ReleaseLine();
    // The same lines parse the same way; anything else means the file changed.
    if (number > check.lineCount || !parser.Errors().Empty()) {
      changed = true;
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
  int error = errno;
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

void Player::Run(const Statement& statement) {
  Begin(statement);
  std::visit([this](const auto& what) { Run(what); }, statement.what);
}

// An action's texts are let go of as soon as its container holds them, so that a long
// text is held once while the action runs.
void Player::RunOnce(Statement& statement) {
  auto* action = std::get_if<ActionStatement>(&statement.what);
  if (!action) return Run(statement);
  Begin(statement);
  WiredAction wired = ActionOf(*action);
  action->arguments.clear();
  Run(wired);
}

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
    if (loopsSpent_ || eventLinesSpent_) return;
    if (eventDepth_ > 0) {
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
  if (rounds == kMaxLoopRounds) {
    out_ << "loop stopped: line " << line << " went round " << kMaxLoopRounds << " times\n";
    return false;
  }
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

int Player::Finish() {
  while (!instances_.empty()) CloseInstance(instances_.begin()->first);
  return failed_ ? kExpectationFailed : kRunSucceeded;
}

void Player::EndDescription() {
  if (described_) return;
  described_ = true;
  movies_.EndDescription();
}

// ---- the description ----

void Player::Run(const MovieStatement& statement) {
  PlayerMovie* movie = &movies_.Root();
  if (statement.in) {
    PlayerTrack* track = movies_.FindTrack(*statement.in);
    movie = track ? movies_.AddPlayed(*track) : nullptr;
  } else if (statement.external) {
    movie = &movies_.AddExternal(statement.id.value_or(0));
  }
  if (!movie) return;  // the parser saw to it that the track plays no other movie
  movie->Describe(statement);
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
  if (const auto* number = std::get_if<float>(&statement.value)) {
    sprite->SetActionVariable(statement.variable, *number);
  } else {
    sprite->SetActionVariableToString(statement.variable, std::get<std::string>(statement.value));
  }
}

void Player::Run(const HostStatement& statement) {
  // A new zone shows the clock's instant in its own local time.
  if (statement.zone) host_.Clock().ZoneWillChange();
  host_.System().Facts().Apply(statement);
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
  if (!tweens->AddTween(statement.at, duration, statement.id, statement.type, statement.data))
    Problem("the tween sample at " + std::to_string(statement.at) + " takes no tween " + std::to_string(statement.id));
}

void Player::Run(const LevelsStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (SoundTrackMedia* sound = track ? track->Sound() : nullptr) sound->AddLevels(statement);
}

void Player::Run(const PrefsStatement& statement) {
  if (!commandLinePreferences_) host_.SetPreferencesFolder(std::filesystem::path(statement.folder));
}

void Player::Run(const OnStatement& statement) {
  PlayerTrack* track = DescribedTrack(statement.track);
  if (SpriteTrackMedia* sprites = track ? track->Sprite() : nullptr)
    sprites->SetEventActions(statement.sprite, statement.eventType, statement.body);
}

// ---- actions and control ----

Player::ActionSource Player::CurrentSource() {
  if (blockSource_) return *blockSource_;
  if (PlayerTrack* track = callingTrack_.get()) return {&track->Movie(), track->Movie().Controller(), track};
  return {&movies_.Root(), &movies_.RootController(), nullptr};
}

void Player::Run(const ActionStatement& statement) { Run(ActionOf(statement)); }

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
  if (!instance) return;
  ActionSource source = CurrentSource();
  host::TargetRecord target{source.movie, source.controller, source.track};
  RunAs(instance, [&] { instance->Execute(action.container, action.action, target); });
  ++actions_;
}

template <class Call>
void Player::RunAs(PlayerInstance* instance, Call call) {
  PlayerInstance* outer = executing_;
  executing_ = instance;
  busy_.push_back(instance);
  call();
  busy_.pop_back();
  executing_ = outer;
  if (!pendingCloses_.empty()) ClosePendingInstances();
}

void Player::RunEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) {
  auto* source = dynamic_cast<PlayerTrack*>(track);
  SpriteTrackMedia* sprites = source ? source->Sprite() : nullptr;
  std::shared_ptr<const EventBlock> block = sprites ? sprites->BlockOf(spriteID, actions) : nullptr;
  if (!block) return;
  std::string event =
      "event " + FormatPath(source->Path()) + " " + std::to_string(spriteID) + " " + FormatEventType(block->eventType);
  if (eventDepth_ == kMaxEventDepth) {
    out_ << event << " not run: " << kMaxEventDepth << " event blocks are running, one inside the other\n";
    return;
  }
  if (eventLinesSpent_) return;
  out_ << event << '\n';
  std::optional<ActionSource> outer = blockSource_;
  PlayerMovie& movie = source->Movie();
  blockSource_ = ActionSource{&movie, movie.Controller(), source};
  ++eventDepth_;
  RunBody(*block->body);
  --eventDepth_;
  blockSource_ = outer;
}

VariableReader Player::ReadVariable() {
  return [this](const std::optional<TrackPath>& track, int32_t id) -> std::optional<VariableValue> {
    if (track) return VariableOf(*track, id);
    PlayerTrack* calling = CurrentSource().track;
    SpriteTrackMedia* sprites = calling ? calling->Sprite() : nullptr;
    return sprites ? sprites->Variable(id) : std::nullopt;
  };
}

void Player::Run(const IfStatement& statement) {
  const StatementBlock& body = IsTrue(Evaluate(statement.condition, ReadVariable())) ? statement.then : statement.otherwise;
  if (body) RunBody(*body);
}

void Player::Run(const RepeatStatement& statement) {
  const int64_t line = line_;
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
  for (uint64_t round = 0; IsTrue(Evaluate(statement.condition, ReadVariable())); ++round) {
    if (!NextRound(line, round)) return;
    RunBody(*statement.body);
  }
}

void Player::Run(const ObjectStatement&) {}

void Player::Run(const ShowObjectStatement& statement) {
  PlayerInstance* instance = executing_;
  if (!instance) {
    auto found = instances_.find(currentInstance_);
    if (found != instances_.end()) instance = found->second.get();
  }
  std::optional<inspection::ObjectView> view =
      instance ? inspection::ViewObject(instance->Globals(), statement.id) : std::nullopt;
  out_ << "object " << statement.name << " = " << (view ? FormatObject(*view) : "none") << '\n';
}

std::optional<host::Controller::ExternalMovie> Player::FindMovieNamed(std::string_view name) {
  return movies_.FindNamed(name);
}

std::optional<host::Controller::ExternalMovie> Player::FindMovieWithID(int32_t id) { return movies_.FindWithID(id); }

void Player::Run(const FromStatement& statement) {
  callingTrack_ = movies_.FindTrack(statement.track);
  callingTrackChosen_ = true;
}

void Player::Run(const InstanceStatement& statement) { currentInstance_ = statement.number; }

void Player::Run(const CloseStatement& statement) { CloseInstance(statement.number); }

void Player::Run(const TickStatement& statement) { host_.Timers().Advance(statement.ticks); }

void Player::Run(const TimeStatement& statement) { movies_.Root().SetCurrentTime(statement.time); }

void Player::Run(const ClipboardStatement& statement) {
  if (statement.text) {
    host_.Clipboard().PutText(*statement.text);
  } else {
    host_.Clipboard().Clear();
  }
}

void Player::Run(const RemoveTrackStatement& statement) {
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
  if (std::optional<std::string> error = WriteCookieFile(*folder, text, cookieLock_.get())) Problem(*error);
}

void Player::Run(const CookieLockStatement& statement) {
  if (!statement.hold) {
    cookieLock_.reset();
    return;
  }
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  if (!folder) {
    Problem("there is no preferences folder for the cookie file");
    return;
  }
  if (cookieLock_) return;
  auto lock = HoldCookieLock(*folder);
  if (auto* error = std::get_if<std::string>(&lock)) {
    Problem(*error);
    return;
  }
  cookieLock_ = std::move(std::get<std::unique_ptr<CookieFileLock>>(lock));
}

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
  host_.Transfers().UseTestServer(std::move(server));
}

void Player::Run(const VolumeStatement& statement) {
  host_.Files().AddVolume({statement.name, statement.locked, statement.network, statement.isDefault});
}

void Player::Run(const AnswerStatement& statement) { host_.Dialogs().Queue(statement); }

void Player::Run(const LoadStateStatement& statement) {
  if (PlayerMovie* movie = movies_.FindMovie(statement.movie)) movie->SetLoadState(statement.state);
}

Surface Player::WindowPicture(std::optional<platform::Rect> area, std::string& why) {
  PlayerMovie& root = movies_.Root();
  std::optional<platform::Rect> window = root.WindowBounds();
  if (!window) {
    why = "the root movie has no window";
    return nullptr;
  }
  const platform::Rect whole{0, 0, platform::PinToCoordinate(int64_t{window->bottom} - window->top),
                             platform::PinToCoordinate(int64_t{window->right} - window->left)};
  Surface picture = host_.Renderer().Render({&root, root.CurrentTime(), true, std::nullopt}, area.value_or(whole));
  if (!picture) {
    why = "the window is " + std::to_string(int64_t{whole.right}) + " x " + std::to_string(int64_t{whole.bottom}) +
          " pixels: a picture holds at least one pixel, at most " + std::to_string(FrameRenderer::kMaxPictureSide) +
          " a side and 2^24 in all";
  }
  return picture;
}

void Player::Run(const PictureStatement& statement) {
  std::string why;
  Surface picture = WindowPicture(std::nullopt, why);
  if (!picture) {
    Problem("no picture: " + why);
    return;
  }
  cairo_status_t status = cairo_surface_write_to_png(picture.get(), statement.file.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    Problem("cannot write the picture " + QuoteText(statement.file) + ": " + cairo_status_to_string(status));
}

// ---- what the movie shows ----

void Player::Run(const ShowVarStatement& statement) {
  out_ << "var " << FormatPath(statement.track) << ' ' << statement.variable << " = "
       << FormatVariable(VariableOf(statement.track, statement.variable)) << '\n';
}

void Player::Run(const ShowTextStatement& statement) {
  out_ << "text " << FormatPath(statement.track) << " = " << QuoteText(TextShownBy(statement.track)) << '\n';
}

void Player::Run(const ShowClipboardStatement&) {
  out_ << "clipboard = " << FormatClipboard(host_.Clipboard().Text()) << '\n';
}

void Player::Run(const ShowPropertyStatement& statement) {
  out_ << FormatProperty(statement.property) << " = " << PropertyValue(statement.property).value_or("none") << '\n';
}

void Player::Run(const ShowSamplesStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  host::Media* media = track ? track->GetMedia() : nullptr;
  const std::string path = FormatPath(statement.track);
  if (!media) {
    out_ << "samples " << path << " = none\n";
    return;
  }
  if (TextTrackMedia* text = track->Text()) {
    for (const TextTrackMedia::Listed& sample : text->Listing()) {
      out_ << "sample " << path << " at=" << sample.start << " duration=" << sample.duration << ' '
           << QuoteText(*sample.text) << '\n';
    }
    return;
  }
  for (int32_t number = 1; number <= media->SampleCount(); ++number) {
    std::optional<host::MediaSample> sample = media->ReadSample(*media->SampleTime(number));
    if (!sample) continue;
    out_ << "sample " << path << " at=" << sample->mediaTime << " duration=" << sample->duration
         << " size=" << sample->data.size() << '\n';
  }
}

void Player::Run(const ShowEditsStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  const std::string path = FormatPath(statement.track);
  if (!track) {
    out_ << "edits " << path << " = none\n";
    return;
  }
  int64_t at = 0;
  for (const EditSegment& segment : track->Edits().Segments()) {
    out_ << "edit " << path << " at=" << at << " duration=" << segment.duration << " media=" << segment.mediaTime
         << " rate=" << FormatFixedPoint(segment.rate, 16) << '\n';
    at += segment.duration;
  }
}

void Player::Run(const ShowCallsStatement& statement) {
  PlayerTrack* track = movies_.FindTrack(statement.track);
  out_ << "calls " << FormatPath(statement.track) << " = " << (track ? track->Calls().Take() : "none") << '\n';
}

void Player::Run(const ShowCookieFileStatement&) { out_ << "cookie-file = " << CookieFileText() << '\n'; }

void Player::Run(const ShowCookieAsideStatement&) {
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  std::vector<std::pair<int, CookieFileRead>> copies;
  if (folder) copies = ReadSetAsideCookieFiles(*folder);
  if (copies.empty()) out_ << "cookie-aside = none\n";
  for (const auto& [number, read] : copies) out_ << "cookie-aside " << number << " = " << CookieFileText(read) << '\n';
}

void Player::Run(const ShowFileStatement& statement) {
  std::filesystem::path path(statement.path);
  if (path.is_relative()) path = *host_.Files().CurrentFolder() / path;
  out_ << (statement.folder ? "folder " : "file ") << QuoteText(statement.path) << " = "
       << (statement.folder ? DescribeFolder(path) : DescribeFile(path)) << '\n';
}

void Player::Run(const ShowTimersStatement&) {
  const std::vector<TimerLoop::Schedule> schedules = host_.Timers().Schedules();
  out_ << "timers = " << schedules.size() << '\n';
  for (const TimerLoop::Schedule& timer : schedules) {
    const uint32_t due = static_cast<uint32_t>(host_.Clock().StartTicks() + timer.due);
    out_ << "timer " << timer.id << " due=" << due << " every=" << timer.interval << '\n';
  }
}

// Only the pixel is drawn.
void Player::Run(const ShowPixelStatement& statement) {
  out_ << "pixel " << statement.x << ',' << statement.y << " = ";
  std::optional<platform::Rect> window = movies_.Root().WindowBounds();
  const bool inside = window && statement.x >= 0 && statement.y >= 0 &&
                      statement.x < int64_t{window->right} - window->left &&
                      statement.y < int64_t{window->bottom} - window->top;
  std::string why;
  const int16_t x = static_cast<int16_t>(statement.x), y = static_cast<int16_t>(statement.y);
  Surface picture = inside ? WindowPicture(platform::Rect{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)}, why)
                           : nullptr;
  if (!picture) {
    out_ << "none\n";
    return;
  }
  const Pixel pixel = FrameRenderer::PixelOf(picture.get(), 0, 0);
  out_ << int{pixel.red} << ',' << int{pixel.green} << ',' << int{pixel.blue} << '\n';
}

void Player::Run(const ShowTweensStatement&) { out_ << "tweens = " << TweensInProcess() << '\n'; }

void Player::Run(const ExpectVarStatement& statement) {
  std::optional<VariableValue> got = VariableOf(statement.track, statement.variable);
  const std::optional<VariableValue>& expected = statement.value;
  bool held = got.has_value() == expected.has_value();
  if (held && got) {
    const auto* gotNumber = std::get_if<float>(&*got);
    const auto* expectedNumber = std::get_if<float>(&*expected);
    if (gotNumber && expectedNumber) {
      held = *gotNumber == *expectedNumber || (std::isnan(*gotNumber) && std::isnan(*expectedNumber));
    } else {
      held = *got == *expected;
    }
  }
  Expect(held,
         "var " + FormatPath(statement.track) + " " + std::to_string(statement.variable) + " = " +
             FormatVariable(expected),
         FormatVariable(got));
}

void Player::Run(const ExpectTextStatement& statement) {
  std::string got = TextShownBy(statement.track);
  Expect(got == statement.text, "text " + FormatPath(statement.track) + " = " + QuoteText(statement.text),
         QuoteText(got));
}

void Player::Run(const ExpectClipboardStatement& statement) {
  std::optional<std::string> got = host_.Clipboard().Text();
  Expect(got == statement.text, "clipboard = " + FormatClipboard(statement.text), FormatClipboard(got));
}

void Player::Run(const ExpectPropertyStatement& statement) {
  std::string got = PropertyValue(statement.property).value_or("none");
  std::optional<ValueItems> items = ReadValueItems(got);
  bool asText = !statement.text.empty() && (statement.value.empty() || !items);
  bool held = asText ? SameText(got, statement.text) : items && SameValue(*items, statement.value);
  Expect(held,
         FormatProperty(statement.property) + " = " + (asText ? statement.text : FormatValueItems(statement.value)),
         got);
}

void Player::Run(const ExpectCookieFileStatement& statement) {
  std::string got = CookieFileText();
  std::string expected = statement.text ? QuoteText(*statement.text) : "none";
  Expect(got == expected, "cookie-file = " + expected, got);
}

// ---- helpers ----

PlayerInstance* Player::OpenInstance(int32_t number) {
  auto found = instances_.find(number);
  if (found != instances_.end()) return found->second.get();
  auto instance = std::make_unique<PlayerInstance>(host_);
  if (ComponentResult result = instance->Open(); result != result::kNoError) {
    err_ << fileName_ << ":" << line_ << ": instance " << number << " could not be opened (result " << result
         << ")\n";
    failed_ = true;
    return nullptr;
  }
  if (warn_) {
    inspection::WatchInstance(
        instance->Globals(),
        [this](std::string_view message) {
          Warn("messages are off, so the movie does not see: " + std::string(message) +
               " (--messages 1, or SetMessageLevel 1, shows errors)");
        },
        [this](std::string_view problem) { Warn("the cookie file could not be saved: " + std::string(problem)); });
  }
  PlayerInstance* opened = instances_.emplace(number, std::move(instance)).first->second.get();
  if (startMessageLevel_) {
    ActionStatement level{FourCC("W006"), {Argument{*startMessageLevel_, std::nullopt, std::nullopt}}};
    WiredAction action = BuildWiredAction(level);
    ActionSource source = CurrentSource();
    host::TargetRecord target{source.movie, source.controller, source.track};
    RunAs(opened, [&] { opened->Execute(action.container, action.action, target); });
  }
  return opened;
}

void Player::CloseInstance(int32_t number) {
  auto found = instances_.find(number);
  if (found == instances_.end()) return;
  if (std::find(busy_.begin(), busy_.end(), found->second.get()) != busy_.end()) {
    pendingCloses_.insert(number);
    return;
  }
  pendingCloses_.erase(number);
  found->second->Close();
  instances_.erase(found);
}

void Player::ClosePendingInstances() {
  const std::set<int32_t> pending = pendingCloses_;
  for (int32_t number : pending) CloseInstance(number);
}

SpriteTrackMedia* Player::SpriteOf(const TrackPath& track) {
  PlayerTrack* found = movies_.FindTrack(track);
  return found ? found->Sprite() : nullptr;
}

std::optional<VariableValue> Player::VariableOf(const TrackPath& track, int32_t variable) {
  SpriteTrackMedia* sprite = SpriteOf(track);
  return sprite ? sprite->Variable(variable) : std::nullopt;
}

std::string Player::TextShownBy(const TrackPath& path) {
  PlayerTrack* track = movies_.FindTrack(path);
  return track ? track->TextShownNow().value_or("") : "";
}

std::optional<std::string> Player::PropertyValue(const PropertyRef& property) {
  if (property.owner == PropertyOwner::kMovie) {
    PlayerMovie* movie = movies_.FindMovie(property.path);
    return movie ? MovieProperty(*movie, property.key) : std::nullopt;
  }
  PlayerTrack* track = property.path ? movies_.FindTrack(*property.path) : nullptr;
  if (!track) return std::nullopt;
  switch (property.owner) {
    case PropertyOwner::kTrack: return TrackProperty(*track, property.key);
    case PropertyOwner::kSprite:
    case PropertyOwner::kImage: {
      SpriteTrackMedia* sprites = track->Sprite();
      if (!sprites) return std::nullopt;
      return property.owner == PropertyOwner::kSprite ? SpriteProperty(*sprites, property.item, property.key)
                                                      : ImageProperty(*sprites, property.item, property.key);
    }
    case PropertyOwner::kVR: {
      VRTrackMedia* vr = track->VR();
      PlayerVRInstance* instance = vr ? vr->Instance() : nullptr;
      return instance ? instance->Show(property.key) : std::nullopt;
    }
    case PropertyOwner::kMovie: break;
  }
  return std::nullopt;
}

std::string Player::CookieFileText() {
  const std::optional<std::filesystem::path>& folder = host_.PreferencesFolderSetting();
  if (!folder) return "none";
  return CookieFileText(ReadCookieFile(*folder));
}

std::string Player::CookieFileText(const CookieFileRead& read) {
  if (auto* text = std::get_if<std::optional<std::string>>(&read)) return *text ? QuoteText(**text) : "none";
  if (auto* large = std::get_if<CookieFileTooLarge>(&read)) return "too large (" + std::to_string(large->size) + " bytes)";
  Problem(std::get<std::string>(read));
  return "none";
}

void Player::Expect(bool held, const std::string& expected, const std::string& got) {
  if (held) return;
  err_ << fileName_ << ":" << line_ << ": expected " << expected << ", got " << got << '\n';
  failed_ = true;
}

void Player::Problem(const std::string& message) {
  err_ << fileName_ << ":" << line_ << ": " << message << '\n';
  failed_ = true;
}

std::string FormatVariable(const std::optional<VariableValue>& value) {
  if (!value) return "unset";
  if (const auto* number = std::get_if<float>(&*value)) return FormatFloat(*number);
  return QuoteText(std::get<std::string>(*value));
}

std::string FormatClipboard(const std::optional<std::string>& text) { return text ? QuoteText(*text) : "none"; }

std::string FormatValueItems(const ValueItems& items) {
  std::string text;
  for (const ValueItem& item : items) {
    if (!text.empty()) text += ',';
    if (const auto* number = std::get_if<double>(&item)) {
      text += FormatDouble(*number);
    } else if (const auto* quoted = std::get_if<std::string>(&item)) {
      text += QuoteText(*quoted);
    } else {
      text += std::get<ValueWord>(item).word;
    }
  }
  return text;
}

}  // namespace pelo::player
