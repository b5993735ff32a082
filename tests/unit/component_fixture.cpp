/*
 * Builds the atoms of wired actions for the tests, sets up and closes the component instance they
 * run against, and passes a probe's text operations on to a text track. BuildAction fills one atom
 * tree and returns the container together with the action's atom, which the fixture then sends.
 * Closing has two stages: what the context holds is released and counted while it still exists,
 * then the instance itself is closed. The text operations resolve the track on each call and do
 * nothing without one.
 */
#include "component_fixture.h"

#include "objects/text_output.h"

namespace pelo::component_testing {

namespace {

std::optional<player::Literal> AsLiteral(const Parameter& parameter) {
  if (const auto* integer = std::get_if<int32_t>(&parameter)) return player::Literal(*integer);
  if (const auto* real = std::get_if<float>(&parameter)) return player::Literal(*real);
  if (const auto* text = std::get_if<std::string>(&parameter)) return player::Literal(*text);
  return std::nullopt;
}

}  // namespace

void ComponentFixture::CloseCleanly() {
  if (!instance.IsOpen()) return;
  ObjectContext& context = Context();
  // The close releases the transfer, the table and the running events: released here, in
  // that order, what they leave can be seen.
  Globals().transfer.reset();
  Globals().objects.ReleaseAll();
  Globals().eventTimer.runningEvents.Clear();
  EXPECT_EQ(context.LivingObjectCount(), 0u) << "objects outlived the instance's table";
  EXPECT_EQ(context.MemoryInUse(), 0u) << "the budget was not given back whole";
  // The cast gives null for a missing store or one of another class, and the save check is then
  // left out. The count so far is taken before the close adds to it.
  auto* recording = dynamic_cast<RecordingCookieStore*>(context.cookieStore);
  const int saves = recording ? recording->saves : 0;
  ASSERT_EQ(instance.Close(), result::kNoError);
  if (recording) {
    EXPECT_EQ(recording->saves, saves + 1) << "the close saves the cookie store once";
  }
}

WiredAction BuildAction(std::optional<std::vector<uint8_t>> whichBytes,
                        const std::vector<std::pair<int32_t, host::TrackID>>& targets,
                        const std::vector<Parameter>& parameters) {
  platform::AtomTreeBuilder builder;
  auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  if (whichBytes) builder.AddLeaf(action, FourCC("whic"), 1, *whichBytes);
  for (size_t k = 0; k < parameters.size(); ++k) {
    // The ID follows the position, not the number of leaves written: parameters 5, monostate and 7
    // give 'parm' 1 and 3.
    if (std::optional<player::Literal> literal = AsLiteral(parameters[k]))
      builder.AddLeaf(action, FourCC("parm"), static_cast<int32_t>(k + 1), player::EncodeParameter(*literal));
  }
  for (const auto& [index, track] : targets)
    builder.AddLeaf(action, FourCC("TARG"), index, BigEndian(static_cast<uint32_t>(track)));
  return {builder.Build(), builder.AtomOf(action)};
}

ComponentFixture::ComponentFixture() : host(player::HostFacts{}, 0, printed) {
  movie.AddSpriteTrack(kCallingTrack);
  target.movie = &movie;
  target.controller = &controller;
  // The lookup needs the sprite track added above.
  target.defaultTrack = movie.TrackByID(kCallingTrack);
}

std::optional<std::string> Probe::GetObjectText() {
  TrackRef out = ResolveTrackTarget();
  return out ? GetTrackText(out.movie, out.track) : std::nullopt;
}

void Probe::AppendTextToObject(std::string_view text) {
  if (TrackRef out = ResolveTrackTarget()) AppendTextToTrack(out.movie, out.track, text);
}

void Probe::SetObjectTextFromString(std::string_view text) {
  if (TrackRef out = ResolveTrackTarget()) SetTrackText(out.movie, out.track, text);
}

void Probe::AppendObjectTextFrom(PeloObject* source) {
  TrackRef out = ResolveTrackTarget();
  if (!out) return;
  if (std::optional<std::string> bytes = pelo::GetObjectText(source)) AppendTextToTrack(out.movie, out.track, *bytes);
}

void Probe::SetObjectTextFrom(PeloObject* source) {
  // Unlike the append, a source without text still has an effect: the track's text becomes empty.
  if (TrackRef out = ResolveTrackTarget())
    SetTrackText(out.movie, out.track, pelo::GetObjectText(source).value_or(std::string()));
}

}  // namespace pelo::component_testing
