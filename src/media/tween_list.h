#pragma once
// The tweens of the process: one list that every component instance shares, which the
// global command StepTweens walks at most once per tick. The list holds one reference to
// each tween, so that a tween outlives its instance; a tween whose instance has closed,
// or that nothing but the list holds any more, is let go at the next walk, before it
// would act. The walk visits the tweens that were listed when it began, in the order
// they were made; what applying a tween sets off (a tween made, let go or destroyed, an
// instance closed) changes only later walks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "objects/class_description.h"

namespace pelo {

class PeloTween;

class TweenList {
 public:
  // The most tweens the process holds: a tween past it is not made.
  static constexpr size_t kMaxTweens = 65536;

  static TweenList& Process();

  // False when the list is full, even after letting go of what nothing else holds.
  bool Enter(PeloTween& tween);
  // Every listed tween applied at tick `now`, unless the list was walked at that tick.
  void UpdateAll(uint32_t now);
  // Tweens alive in the list (those waiting to be let go included).
  size_t Count() const { return count_; }

 private:
  TweenList() = default;

  std::vector<PeloTween*> slots_;  // each counted once; null where one was let go
  size_t count_ = 0;
  std::optional<uint32_t> lastTick_;  // nothing before the first walk
  int walking_ = 0;
  std::vector<PeloTween*> waiting_;  // let go during a walk, released after it

  void Remove(size_t slot);
  void LetGoOfUnheld();
  void ReleaseWaiting();
};

// How many tweens the process holds (what `show tweens` prints).
size_t TweensInProcess();

// 'W00F', StepTweens.
extern const GlobalCommandTable kTweenGlobalCommands;

}  // namespace pelo
