#pragma once
// What identifies a class of script objects: its letter and command rows, its type code
// and ObjectID top byte, its names, its parse depth and how to make one. Each class keeps
// one such constant record next to itself; the list of classes gathers them, and the
// object table, the factory, the command table and the dispatcher read nothing else.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelo {

struct Command;
struct ObjectContext;
class PeloObject;

// One command of a class: its code, the name of the method it stands for, its parameter
// signature, the role of each parameter (one word a letter of the signature, joined by
// blanks: "list position result") and the function that does it with the object named
// by parameter 0. A null
// handler belongs to a class that is not built yet: its parameters are evaluated, and
// nothing else happens. Every class writes its rows in this one shape.
template <class T>
struct ClassCommand {
  uint32_t code;
  const char* name;
  const char* signature;
  const char* roles;
  void (*handler)(Command& command, T& object);
};

// The same for the global commands, which act on no object of their own.
struct GlobalCommand {
  uint32_t code;
  const char* name;
  const char* signature;
  const char* roles;
  void (*handler)(Command& command);
};
// The global commands of one concern, kept beside their handlers.
using GlobalCommandTable = std::span<const GlobalCommand>;

// A row as the command table reads it, whatever its class.
struct CommandRowView {
  uint32_t code;
  const char* name;
  const char* signature;
  const char* roles;
  const void* row;  // the typed row itself
};

struct ClassDescription {
  char letter;               // of its command codes; 0 for a class without commands
  uint32_t typeCode;         // four characters
  uint8_t idTopByte;         // of its ObjectIDs; 0 for a class without an ObjectID range
  const char* className;     // in type-mismatch messages and item-type answers
  const char* typeName;      // the root element of its storage text
  const char* messagePrefix;
  int parseDepth;
  PeloObject* (*construct)(ObjectContext* context);  // null while the class is not built

  // The class's own commands, erased to one shape: the rows and how to read and run them.
  const void* rows = nullptr;
  size_t rowCount = 0;
  CommandRowView (*rowAt)(const void* rows, size_t index) = nullptr;
  void (*runRow)(Command& command, const void* row) = nullptr;

  CommandRowView Row(size_t index) const { return rowAt(rows, index); }
};

// The parts of a description that are not its commands.
struct ClassIdentity {
  char letter;
  uint32_t typeCode;
  uint8_t idTopByte;
  const char* className;
  const char* typeName;
  const char* messagePrefix;
  int parseDepth;
};

template <class T>
PeloObject* ConstructObject(ObjectContext* context) {
  return new T(context);
}

namespace description_detail {

template <class Row>
CommandRowView RowAt(const void* rows, size_t index) {
  const Row& row = static_cast<const Row*>(rows)[index];
  return {row.code, row.name, row.signature, row.roles, &row};
}

}  // namespace description_detail

// Runs one row of class T with the command's object; defined with the command frame.
template <class T>
void RunClassRow(Command& command, const void* row);

// The description of a built class T with its command table.
template <class T, size_t N>
constexpr ClassDescription DescribeClass(const ClassIdentity& identity, const ClassCommand<T> (&rows)[N]) {
  return {identity.letter, identity.typeCode, identity.idTopByte, identity.className, identity.typeName,
          identity.messagePrefix, identity.parseDepth, &ConstructObject<T>, rows, N,
          &description_detail::RowAt<ClassCommand<T>>, &RunClassRow<T>};
}

// A built class without commands of its own (numbers live only inside collections).
template <class T>
constexpr ClassDescription DescribeClass(const ClassIdentity& identity) {
  return {identity.letter, identity.typeCode, identity.idTopByte, identity.className, identity.typeName,
          identity.messagePrefix, identity.parseDepth, &ConstructObject<T>};
}

// A class whose commands are known but which is not built yet: its codes are evaluated
// and reach no handler, and no object of it can be made.
struct PendingObject;
template <size_t N>
constexpr ClassDescription DescribePendingClass(const ClassIdentity& identity,
                                                const ClassCommand<PendingObject> (&rows)[N]) {
  return {identity.letter, identity.typeCode, identity.idTopByte, identity.className, identity.typeName,
          identity.messagePrefix, identity.parseDepth, nullptr, rows, N,
          &description_detail::RowAt<ClassCommand<PendingObject>>, nullptr};
}

}  // namespace pelo
