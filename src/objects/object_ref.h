#pragma once

#include <utility>

namespace pelo {

class PeloObject;
void RetainObject(PeloObject* object);
void ReleaseObject(PeloObject* object);

// One holder's reference to a script object: retains on taking, releases on letting go.
// A new object starts with no holders, so the first ObjectRef makes its count 1.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  explicit ObjectRef(PeloObject* object) : object_(object) { RetainObject(object_); }
  ObjectRef(const ObjectRef& other) : object_(other.object_) { RetainObject(object_); }
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectRef() { ReleaseObject(object_); }

  PeloObject* get() const { return object_; }
  PeloObject* operator->() const { return object_; }
  PeloObject& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PeloObject* object_ = nullptr;
};

}  // namespace pelo
