#include "media/tween_list.h"

#include "component/command.h"
#include "media/tween.h"
#include "objects/object_context.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

void StepTweens(Command& command) { TweenList::Process().UpdateAll(command.globals.host->GetClock().Ticks()); }

const GlobalCommand kGlobalRows[] = {
    {FourCC("W00F"), "StepTweens", "", &StepTweens},
};

// A tween that nothing but the list holds can no longer be reached by any movie, and one
// whose instance closed acts on no movie: neither is stepped again.
bool Unheld(const PeloTween& tween) { return tween.ReferenceCount() <= 1 || !tween.Context(); }

}  // namespace

constexpr GlobalCommandTable kTweenGlobalCommands = kGlobalRows;

// Made once and never destroyed, so that no instance closing at the end of the process
// finds it gone.
TweenList& TweenList::Process() {
  static TweenList* list = new TweenList;
  return *list;
}

size_t TweensInProcess() { return TweenList::Process().Count(); }

bool TweenList::Enter(PeloTween& tween) {
  if (count_ == kMaxTweens) LetGoOfUnheld();
  if (count_ == kMaxTweens) return false;
  // Slots let go of are taken back once no walk counts on their places.
  if (walking_ == 0 && slots_.size() >= 2 * count_ + 64) {
    size_t kept = 0;
    for (PeloTween* listed : slots_)
      if (listed) slots_[kept++] = listed;
    slots_.resize(kept);
  }
  tween.Retain();
  tween.SetListed(true);
  slots_.push_back(&tween);
  ++count_;
  return true;
}

void TweenList::Remove(size_t slot) {
  PeloTween* tween = slots_[slot];
  slots_[slot] = nullptr;
  --count_;
  tween->SetListed(false);
  // Released after the walk: the tween may be the one being applied further up.
  waiting_.push_back(tween);
  if (walking_ == 0) ReleaseWaiting();
}

void TweenList::ReleaseWaiting() {
  std::vector<PeloTween*> released;
  released.swap(waiting_);
  for (PeloTween* tween : released) ObjectRef::Adopt(tween);
}

void TweenList::LetGoOfUnheld() {
  for (size_t slot = 0; slot < slots_.size(); ++slot)
    if (slots_[slot] && Unheld(*slots_[slot])) Remove(slot);
}

void TweenList::UpdateAll(uint32_t now) {
  if (lastTick_ == now) return;
  lastTick_ = now;
  ++walking_;
  const size_t listed = slots_.size();
  for (size_t slot = 0; slot < listed; ++slot) {
    PeloTween* tween = slots_[slot];
    if (!tween) continue;
    if (Unheld(*tween)) {
      Remove(slot);
      continue;
    }
    // Whatever applying it sets off, the list's reference keeps it alive to the walk's end.
    tween->ApplyTween(false, now);
  }
  if (--walking_ == 0) ReleaseWaiting();
}

}  // namespace pelo
