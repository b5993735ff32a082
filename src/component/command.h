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
#include <tuple>
#include <type_traits>
#include <utility>

#include "component/instance_globals.h"
#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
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
  // A truth value, as movies read one: 1 or 0.
  void WriteTruth(int k, bool value) const { WriteNumber(k, value ? 1.0f : 0.0f); }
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

// Rows whose work is one call of the object's method name the method itself. Call hands
// the method parameters 1, 2 ... as its arguments, read from left to right, each as the
// argument's type asks: an integer, an unsigned number, a float, a string (a C string,
// null for none, or a std::string_view of the text where it is, empty for none), an
// object of any class looked up (never made), or an object of one class got or created
// as that class, as the command's own object is. WriteNumberOf does the same and writes the
// method's number (a truth as 1 or 0) into the result variable of the parameter after
// those, WriteStringOf the method's text (nothing when the method has none).
namespace row_detail {
template <class Method>
struct MethodTraits;
template <class T, class R, class... Arguments>
struct MethodTraits<R (T::*)(Arguments...)> {
  using Type = T;
  using ArgumentTuple = std::tuple<Arguments...>;
};
template <class T, class R, class... Arguments>
struct MethodTraits<R (T::*)(Arguments...) const> {
  using Type = const T;
  using ArgumentTuple = std::tuple<Arguments...>;
};
template <auto Method>
using ClassOf = std::remove_const_t<typename MethodTraits<decltype(Method)>::Type>;
template <auto Method>
using ArgumentsOf = typename MethodTraits<decltype(Method)>::ArgumentTuple;
template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;
// The parameter after the method's arguments, where its result goes.
template <auto Method>
constexpr int kResultParameter = static_cast<int>(std::tuple_size_v<ArgumentsOf<Method>>) + 1;

template <class Argument>
Argument Parameter(const Command& command, int k) {
  if constexpr (std::is_same_v<Argument, int32_t>) {
    return command.Integer(k);
  } else if constexpr (std::is_same_v<Argument, uint32_t>) {
    return command.Unsigned(k);
  } else if constexpr (std::is_same_v<Argument, float>) {
    return command.Float(k);
  } else if constexpr (std::is_same_v<Argument, const char*>) {
    return command.String(k);
  } else if constexpr (std::is_same_v<Argument, std::string_view>) {
    return command.Text(k);
  } else {
    static_assert(std::is_pointer_v<Argument>, "a row reads integers, unsigned numbers, floats, strings and objects");
    using Class = std::remove_cv_t<std::remove_pointer_t<Argument>>;
    if constexpr (std::is_same_v<Class, PeloObject>)
      return command.LookUpObject(k);
    else
      return command.GetObject<Class>(k);
  }
}

// The parameters are read left to right, as a braced list evaluates.
template <auto Method, class... Arguments, size_t... Index>
decltype(auto) Invoke(Command& command, ClassOf<Method>& object, std::tuple<Arguments...>*,
                      std::index_sequence<Index...>) {
  std::tuple<Arguments...> arguments{Parameter<Arguments>(command, static_cast<int>(Index) + 1)...};
  return (object.*Method)(std::get<Index>(arguments)...);
}
template <auto Method>
decltype(auto) Invoke(Command& command, ClassOf<Method>& object) {
  using Arguments = ArgumentsOf<Method>;
  return Invoke<Method>(command, object, static_cast<Arguments*>(nullptr),
                        std::make_index_sequence<std::tuple_size_v<Arguments>>());
}
}  // namespace row_detail

template <auto Method>
void Call(Command& command, row_detail::ClassOf<Method>& object) {
  row_detail::Invoke<Method>(command, object);
}
template <auto Method>
void WriteNumberOf(Command& command, row_detail::ClassOf<Method>& object) {
  const auto value = row_detail::Invoke<Method>(command, object);
  if constexpr (std::is_same_v<std::remove_const_t<decltype(value)>, bool>)
    command.WriteTruth(row_detail::kResultParameter<Method>, value);
  else
    command.WriteNumber(row_detail::kResultParameter<Method>, static_cast<float>(value));
}
template <auto Method>
void WriteStringOf(Command& command, row_detail::ClassOf<Method>& object) {
  const auto text = row_detail::Invoke<Method>(command, object);
  if constexpr (row_detail::kIsOptional<std::remove_const_t<decltype(text)>>) {
    if (text) command.WriteString(row_detail::kResultParameter<Method>, *text);
  } else {
    command.WriteString(row_detail::kResultParameter<Method>, text);
  }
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
