#pragma once
// One command as a handler sees it: the evaluated parameters, where each parameter's
// result variable lives, and typed helpers so that handlers stay about their own job.

#include <array>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "component/instance_globals.h"
#include "host/controller.h"
#include "host/movie.h"
#include "objects/class_description.h"

namespace pelo {

class PeloObject;

constexpr int kMaxParameters = 12;

struct Command {
  // `resultMedia` is where every result variable lives until a parameter's own track says
  // otherwise.
  Command(PeloGlobals& commandGlobals, const host::TargetRecord& commandTarget, uint32_t commandCode,
          uint32_t classTypeCode, host::Media* resultMedia = nullptr)
      : globals(commandGlobals),
        target(commandTarget),
        code(commandCode),
        typeCode(classTypeCode),
        media(EveryParameter(resultMedia)) {}

  PeloGlobals& globals;
  const host::TargetRecord& target;
  uint32_t code = 0;
  uint32_t typeCode = 0;  // the class's type code from the command table; 0 for globals
  std::array<int32_t, kMaxParameters> integers{};
  std::array<float, kMaxParameters> floats{};
  std::array<host::Media*, kMaxParameters> media;
  ObjectRef object;  // the command's own object, held until the command ends

  host::Movie* Movie() const { return target.movie; }
  ObjectContext& Context() const { return *globals.context; }

  int32_t Integer(int k) const { return integers[k]; }
  uint32_t Unsigned(int k) const { return static_cast<uint32_t>(integers[k]); }
  float Float(int k) const { return floats[k]; }
  // The string parameter k: its bytes up to the first NUL, read where the host keeps
  // them while the command runs (or where the command keeps its copy); empty when it was
  // empty or missing. Handlers that keep or scan a text read it so, without a copy.
  std::string_view Text(int k) const {
    return (given_ & (1u << k)) ? std::string_view(texts_[k].bytes, texts_[k].size) : std::string_view();
  }
  // The same as a C string, or null when it was empty or missing. The first call for a
  // text kept in place makes C strings of all such texts of the command at once.
  const char* String(int k) const;
  // Parameter k is `text` up to its first NUL, read where it is: its bytes must last as
  // long as the command.
  void SetTextInPlace(int k, std::string_view text);
  // Parameter k is a copy of `text` up to its first NUL, which the command holds.
  void SetString(int k, std::string_view text);

  // Result variables: the variable whose ID is parameter k, in parameter k's sprite media.
  void WriteNumber(int k, float value) const;
  void WriteString(int k, std::string_view text) const;
  std::optional<float> ReadVariable(int k) const;

  // Objects named by parameter k.
  template <class T>
  T* GetObject(int k) const;  // get or create, as class T
  PeloObject* LookUpObject(int k) const;                    // any class, never created
  PeloObject* GetObjectOfType(int k, uint32_t type) const;  // any class, created as `type`
  // False when a clone would pass the work budget (nothing is stored then).
  bool StoreResult(int k, PeloObject* object, bool clone) const;

 private:
  // Only the texts given are set (a bit of given_ each), so that a command of numbers
  // spends nothing on them.
  struct TextParameter {
    const char* bytes;
    size_t size;
  };
  mutable std::array<TextParameter, kMaxParameters> texts_;
  uint16_t given_ = 0;
  mutable uint16_t inPlace_ = 0;  // a bit for each text given in place, without a NUL after it
  // The copies the command holds: texts given to SetString, and the C strings of texts
  // kept in place. Each lies in a block of its own, which stays where it is until the
  // command ends, so no view of a text is lost while the command runs.
  mutable std::forward_list<std::string> copies_;
  void TerminateTexts() const;

  // Element by element, which compiles to a few wide stores where value-initializing the
  // array first would take a string instruction's start-up on every command.
  static std::array<host::Media*, kMaxParameters> EveryParameter(host::Media* media) {
    std::array<host::Media*, kMaxParameters> every;
    for (host::Media*& slot : every) slot = media;
    return every;
  }
};

// An item reference: a variable ID names the number in that variable, a larger value an
// object, looked up without creating it.
struct ItemReference {
  bool isNumber = false;
  float number = 0;
  PeloObject* object = nullptr;
};
ItemReference ReadItemReference(const Command& command, int k);
bool IsResultVariable(const Command& command, int k);

template <class T>
T* Command::GetObject(int k) const {
  return pelo::GetObject<T>(globals, Unsigned(k), Movie());
}

// Rows whose work is one call of the object's method name the method itself: with no
// parameter, with the string or the integer of parameter 1, or writing the method's
// number (a truth value as 1 or 0) into the result variable of parameter 1.
namespace row_detail {
template <class Method>
struct MethodClass;
template <class T, class R, class... Arguments>
struct MethodClass<R (T::*)(Arguments...)> {
  using Type = T;
};
template <class T, class R, class... Arguments>
struct MethodClass<R (T::*)(Arguments...) const> {
  using Type = const T;
};
template <auto Method>
using ClassOf = std::remove_const_t<typename MethodClass<decltype(Method)>::Type>;
}  // namespace row_detail

template <auto Method>
void Call(Command&, row_detail::ClassOf<Method>& object) {
  (object.*Method)();
}
// A method of a std::string_view reads the text where it is (empty for none); one of a
// C string gets it as one (null for none).
template <auto Method>
void CallWithString(Command& command, row_detail::ClassOf<Method>& object) {
  if constexpr (std::is_invocable_v<decltype(Method), row_detail::ClassOf<Method>&, std::string_view>)
    (object.*Method)(command.Text(1));
  else
    (object.*Method)(command.String(1));
}
template <auto Method>
void CallWithInteger(Command& command, row_detail::ClassOf<Method>& object) {
  (object.*Method)(command.Integer(1));
}
template <auto Method>
void WriteNumberOf(Command& command, row_detail::ClassOf<Method>& object) {
  command.WriteNumber(1, static_cast<float>((object.*Method)()));
}

// The frame of a class's command: the object named by parameter 0, got or created as
// class T, is held for the whole command, so that nothing the command does (storing a
// result over the object's own ID, for one) can destroy it under the method.
template <class T>
void RunClassRow(Command& command, const void* row) {
  const ClassCommand<T>& classRow = *static_cast<const ClassCommand<T>*>(row);
  if (!classRow.handler) return;
  T* object = command.GetObject<T>(0);
  if (!object) return;
  command.object = ObjectRef(object);
  classRow.handler(command, *object);
}

}  // namespace pelo
