#pragma once
// The base class of every script object: reference counting, the storage text frame,
// the method trace at four message levels, and trace and watch targets.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <utility>
#include <unordered_set>

#include "pelo/host/movie.h"
#include "objects/class_description.h"
#include "objects/errors.h"
#include "objects/object_context.h"
#include "objects/object_ref.h"
#include "pelo/platform/fourcc.h"
#include "platform/heap.h"

namespace pelo {

struct ObjectContext;
class LXMLTag;

namespace message_level {
constexpr int32_t kError = 1;
constexpr int32_t kDebug = 2;
constexpr int32_t kMethod = 3;
constexpr int32_t kState = 4;
}  // namespace message_level

// A track and the movie it belongs to, as a Target resolves them.
struct TrackRef {
  host::Movie* movie = nullptr;
  host::Track* track = nullptr;
  explicit operator bool() const { return movie && track; }
};

// Objects belong to the instance whose context they were made with. An instance that
// closes detaches the objects that outlive it (held by something other than its own
// table): they keep their values but lose their context and movie, so they write no more
// messages and act on no movie. Each context keeps a list of its living objects for that.
// The objects a walk through nested objects has already been into.
using ObjectSet = std::unordered_set<const PeloObject*>;

class PeloObject {
 public:
  explicit PeloObject(ObjectContext* context);
  PeloObject(const PeloObject&) = delete;
  PeloObject& operator=(const PeloObject&) = delete;
  virtual ~PeloObject();

  // What identifies the object's class (type code, names, parse depth, commands).
  virtual const ClassDescription& Description() const = 0;
  uint32_t GetTypeCode() const { return Description().typeCode; }
  const char* GetTypeName() const { return Description().typeName; }
  const char* GetMessagePrefix() const { return Description().messagePrefix; }
  int GetParseDepth() const { return Description().parseDepth; }

  // The class operations, the same for every class.
  virtual ObjectRef Clone() const = 0;
  virtual int32_t Compare(const PeloObject* other) const = 0;
  virtual int32_t GetStorage() = 0;
  virtual std::string GetStorageText() const = 0;
  virtual void SetFromObject(PeloObject* other) = 0;
  virtual void SetFromString(std::string_view text) = 0;
  virtual void ReadChildTag(const LXMLTag& tag) = 0;

  // Only Targets name a movie, a track or a sprite; trace and watch output goes to the
  // text track of one.
  virtual bool IsTarget() const { return false; }
  virtual TrackRef ResolveTrackTarget() { return {}; }
  // Whether this object holds `object` itself, directly or inside objects it holds.
  // Collections answer it so that a shared add can refuse to make a cycle. Each object
  // held is looked into once, however often it is held.
  bool HoldsObject(const PeloObject* object) const;
  // One step of that walk: whether an object held here is `object`, or holds it; held
  // objects already in `seen` need no second look.
  virtual bool HoldsWithin(const PeloObject* /*object*/, ObjectSet& /*seen*/) const { return false; }

  // The text operations that messages and the text commands share. Texts answer them
  // with their bytes and Targets with their text track; every other class has no text
  // and ignores what it is given.
  virtual std::optional<std::string> GetObjectText() { return std::nullopt; }
  virtual void AppendTextToObject(std::string_view /*text*/) {}
  virtual void SetObjectTextFromString(std::string_view /*text*/) {}
  virtual void AppendObjectTextFrom(PeloObject* /*source*/) {}
  virtual void SetObjectTextFrom(PeloObject* /*source*/) {}

  // Bookkeeping. The first holder's Retain counts the object itself against its
  // instance's memory budget (what it holds beyond itself is counted by ChargeHeldMemory).
  void Retain() {
    if (referenceCount_++ == 0) ChargeOwnMemory();
  }
  void Retain(uint32_t times) {
    const bool first = referenceCount_ == 0;
    referenceCount_ += static_cast<int32_t>(times);
    if (first) ChargeOwnMemory();
  }
  void Release() {
    if (--referenceCount_ <= 0) Die();
  }
  // Lets go of `times` references (at least one) at once.
  void Release(uint32_t times) {
    referenceCount_ -= static_cast<int32_t>(times);
    if (referenceCount_ <= 0) Die();
  }
  int32_t ReferenceCount() const { return referenceCount_; }
  ObjectContext* Context() const { return context_; }
  // The bytes of the object's own block (each class's ObjectSize, as PELO_OBJECT_CLASS
  // declares it, laid out by the allocator); what it holds beyond comes on top.
  virtual size_t ObjectSize() const { return sizeof(PeloObject); }
  uint64_t OwnCost() const { return platform::HeapBlockBytes(ObjectSize()); }
  host::Movie* Movie() const { return movie_; }
  void SetMovie(host::Movie* movie) { movie_ = movie; }
  // Called by the context as its instance closes (see above).
  void Detach();
  int32_t TraceLevel() const { return traceLevel_; }
  void SetTraceLevel(int32_t level) { traceLevel_ = level; }
  void SetTraceTarget(const PeloObject* target);
  void SetWatchTarget(const PeloObject* target);

  // Messages, each written only when its level is admitted.
  bool Admits(int32_t level) const {
    if (traceLevel_ > 0) return level <= traceLevel_;
    if (traceLevel_ < 0) return false;
    return context_ && level <= context_->messageReportLevel;
  }
  // Whether a watch track shows the object's state after each change.
  bool Watched() const { return static_cast<bool>(watchTarget_); }
  void AppendMessage(int32_t level, std::string_view text);
  void AppendMessageNumber(int32_t level, std::string_view label, int32_t number);
  void AppendMessageNewline(int32_t level) { AppendMessage(level, "\r"); }
  void AppendState(int32_t level, bool entering);
  void EnterMethod(const char* method);
  void LeaveMethod(bool changed);
  void ReportError(const char* method, std::string_view message);

  // The methods of the generic commands.
  // Nothing, with an error, for a text that would pass the work budget.
  std::optional<std::string> GetAsString();
  void DebugString();
  void StoreInCookie(const char* applicationID, const char* dataID);
  void SetFromCookie(const char* applicationID, const char* dataID);

 protected:
  // Whether holding the object would make this object hold itself, which storage text,
  // GetStorage, Clone and Compare could never finish walking.
  bool WouldHoldItself(const PeloObject* object) const {
    return object == this || (object && object->HoldsObject(this));
  }
  // Parses a storage text and hands each child of a root named after this class to
  // ReadChildTag. A text for another class reads nothing.
  void ParseStorageText(std::string_view text);
  // The start of every Clone: a new object of class T in this one's context (made with
  // the arguments its constructor takes after the context), held by `held` before
  // anything else can fail, with what every clone shares with its original (trace level,
  // movie, own copies of the trace and watch targets). The class copies the rest of its
  // own fields into it.
  template <typename T, typename... Arguments>
  T* NewCopy(ObjectRef& held, Arguments&&... arguments) const {
    auto* copy = new T(Context(), std::forward<Arguments>(arguments)...);
    held = ObjectRef(copy);
    CopyObjectBase(*copy);
    return copy;
  }
  void CopyObjectBase(PeloObject& destination) const;
  // A value a traced method answers with, the method bracketed as reading the object.
  template <class T>
  T ReadTraced(const char* method, T value);
  // What the object holds beyond itself (slots, keys, rectangles) counts against its
  // instance's memory budget: a class says how much it holds after every change, and
  // what it holds is given back when it dies. Counted whatever the budget says: a class
  // asks MemoryFits before it grows.
  void ChargeHeldMemory(uint64_t bytes);
  uint64_t HeldMemory() const { return heldMemory_; }
  bool MemoryFits(uint64_t bytes) const;
  // Whether the instance is within its budget with what is counted now.
  bool WithinBudget() const;

 private:
  friend struct ObjectContext;

  ObjectContext* context_;
  PeloObject* previousInContext_ = nullptr;  // the context's list of living objects
  PeloObject* nextInContext_ = nullptr;
  host::Movie* movie_ = nullptr;
  ObjectRef traceTarget_;  // private copies of Targets, owned by this object
  ObjectRef watchTarget_;
  uint64_t heldMemory_ = 0;  // charged to the context's budget
  int32_t traceLevel_ = 0;
  int32_t referenceCount_ = 0;
  uint32_t ownMemory_ = 0;  // the object's own block, charged from its first holder on

  static ObjectRef CopyOfTarget(const PeloObject* target);
  void ChargeOwnMemory();
  void Die();  // when the last holder lets go
};

// Collections hold objects that hold objects. Every walk through that nesting (storage
// text written or read, size, clone, compare, containment) takes one NestingLevel per
// level and leaves out what lies more than kMaxObjectNesting levels down, instead of
// exhausting the stack on a chain that a movie built one command at a time.
constexpr int kMaxObjectNesting = 200;

class NestingLevel {
 public:
  NestingLevel() { ++depth_; }
  ~NestingLevel() { --depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

  // Whether the objects at this level lie beyond the limit.
  bool TooDeep() const { return depth_ > kMaxObjectNesting; }

 private:
  static inline thread_local int depth_ = 0;
};

// What one operation may make while it walks through nested objects: bytes of storage
// text written and objects cloned (each counting its OwnCost). Collections
// may hold the same object many times over, so what such a walk makes can grow without
// bound. An operation that walks opens a budget; every step spends from the innermost
// open budget and the walk stops once it is spent; the operation then fails whole. A
// budget opened inside another is the inner operation's own and leaves the outer one as
// it was. With no budget open, nothing is counted.
class WorkBudget {
 public:
  // The most one operation makes, whatever the memory budget leaves.
  static constexpr uint64_t kMaxWork = uint64_t{256} << 20;

  explicit WorkBudget(uint64_t bytes);
  ~WorkBudget();
  WorkBudget(const WorkBudget&) = delete;
  WorkBudget& operator=(const WorkBudget&) = delete;

  // What an operation of objects of this context may make: what the memory budget leaves,
  // up to kMaxWork.
  static uint64_t For(const ObjectContext* context);
  // Takes `bytes` from the open budget; false, for good, once it has run out.
  static bool Spend(uint64_t bytes);
  // Marks the open budget spent: a step that could not be made whole fails its walk.
  static void Exhaust();
  static bool Spent();
  // Whether this budget ran out; asked while it is the innermost one.
  bool Exceeded() const { return Spent(); }

  struct State {
    bool open;
    bool spent;
    uint64_t remaining;
  };

 private:
  State outer_;
};

// A clone or a storage text made within a budget of its own: nothing when it would pass
// the budget, so that the operation asking for it fails whole.
ObjectRef BoundedClone(const PeloObject& object);
std::optional<std::string> BoundedStorageText(const PeloObject& object, uint64_t limit);

// Remembers, for one walk of a kind (Tag), what it worked out for each object it went
// into, so that an object held many times is worked out once (a storage size, a
// comparison). The outermost memo of a kind is the one every nested step shares.
template <class Tag, class Key, class Value>
class WalkMemo {
 public:
  using Map = std::map<Key, Value>;

  WalkMemo() : outermost_(current_ == nullptr) {
    if (outermost_) current_ = &values_;
  }
  ~WalkMemo() {
    if (outermost_) current_ = nullptr;
  }
  WalkMemo(const WalkMemo&) = delete;
  WalkMemo& operator=(const WalkMemo&) = delete;

  static Map& Values() { return *current_; }

 private:
  bool outermost_;
  Map values_;
  static inline thread_local Map* current_ = nullptr;
};

// The storage size of an object held inside another, worked out once per walk; the
// collection whose GetStorage starts the walk opens the memo.
struct StorageWalk {};
using StorageMemo = WalkMemo<StorageWalk, const PeloObject*, int32_t>;
struct CompareWalk {};
using CompareMemo = WalkMemo<CompareWalk, std::pair<const void*, const void*>, int32_t>;
int32_t StorageOfHeld(PeloObject& object);

// Brackets one method of an object: announces it on entry, reports on leaving whether
// the object changed, and reports errors under the method's name.
class MethodFrame {
 public:
  enum Effect { kReads, kChanges };
  // A method's entry writes nothing below the method level, nor its end below the state
  // level unless a watch track shows the change: a silent object asks no more.
  MethodFrame(PeloObject& object, const char* method, Effect effect)
      : object_(object), method_(method), changed_(effect == kChanges) {
    if (object_.Admits(message_level::kMethod)) object_.EnterMethod(method_);
  }
  MethodFrame(const MethodFrame&) = delete;
  MethodFrame& operator=(const MethodFrame&) = delete;
  ~MethodFrame() {
    if (object_.Admits(message_level::kState) || (changed_ && object_.Watched())) object_.LeaveMethod(changed_);
  }

  void Error(std::string_view message) { object_.ReportError(method_, message); }
  // The guard of a method's operands: whether `operand` holds (a pointer that is set, an
  // optional with a value, a condition met); when it does not, the error is reported and
  // the method returns: `if (!frame.Require(other)) return;`.
  template <class Operand>
  bool Require(const Operand& operand, std::string_view message = kInvalidObject) {
    if (operand) return true;
    Error(message);
    return false;
  }
  void SetChanged(bool changed) { changed_ = changed; }

 private:
  PeloObject& object_;
  const char* method_;
  bool changed_;
};

template <class T>
T PeloObject::ReadTraced(const char* method, T value) {
  MethodFrame frame(*this, method, MethodFrame::kReads);
  return value;
}

// The frame of SetFromString: the method bracketed as changing the object, and the storage
// text shown at message level 4 as it arrives, before the class resets its fields and
// reads the text.
class SetFromStringFrame : public MethodFrame {
 public:
  SetFromStringFrame(PeloObject& object, std::string_view text) : MethodFrame(object, "SetFromString", kChanges) {
    object.AppendMessage(message_level::kState, text);
    object.AppendMessageNewline(message_level::kState);
  }
};

// What every class of script objects declares: its description and the class operations
// it defines. A class writes this once, at the top of its body.
#define PELO_OBJECT_CLASS()                                                             \
 public:                                                                                \
  static const ClassDescription kDescription;                                          \
  const ClassDescription& Description() const override { return kDescription; }        \
  size_t ObjectSize() const override { return sizeof(*this); }                          \
  ObjectRef Clone() const override;                                                     \
  int32_t Compare(const PeloObject* other) const override;                              \
  int32_t GetStorage() override;                                                        \
  std::string GetStorageText() const override;                                          \
  void SetFromObject(PeloObject* other) override;                                       \
  void SetFromString(std::string_view text) override;                                   \
  void ReadChildTag(const LXMLTag& tag) override

// What one new object of class T takes of the memory budget before it holds anything.
template <class T>
constexpr uint64_t ObjectCost() {
  return platform::HeapBlockBytes(sizeof(T));
}

// Helpers for the class operations.
// A difference of two 32-bit fields as the order Compare answers: its sign kept, which a
// 32-bit subtraction could turn over.
inline int32_t OrderOf(int64_t difference) {
  return static_cast<int32_t>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}
template <class T>
const T* As(const PeloObject* object) {
  return object && object->GetTypeCode() == T::kTypeCode ? static_cast<const T*>(object) : nullptr;
}
template <class T>
T* As(PeloObject* object) {
  return object && object->GetTypeCode() == T::kTypeCode ? static_cast<T*>(object) : nullptr;
}

}  // namespace pelo
