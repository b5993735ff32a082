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
  explicit ObjectRef(PeloObject* object) : object_(object) {
    if (object_) RetainObject(object_);
  }
  ObjectRef(const ObjectRef& other) : object_(other.object_) {
    if (object_) RetainObject(object_);
  }
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef&& other) noexcept {
    PeloObject* former = std::exchange(object_, std::exchange(other.object_, nullptr));
    if (former) ReleaseObject(former);
    return *this;
  }
  ObjectRef& operator=(const ObjectRef& other) {
    ObjectRef copy(other);
    return *this = std::move(copy);
  }
  ~ObjectRef() {
    if (object_) ReleaseObject(object_);
  }

  // A reference its holder already counted (a container handing one over).
  static ObjectRef Adopt(PeloObject* counted) {
    ObjectRef reference;
    reference.object_ = counted;
    return reference;
  }
  // Lets go of the object without releasing it: the caller now holds the count.
  PeloObject* Surrender() { return std::exchange(object_, nullptr); }

  PeloObject* get() const { return object_; }
  PeloObject* operator->() const { return object_; }
  PeloObject& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PeloObject* object_ = nullptr;
};

}  // namespace pelo
