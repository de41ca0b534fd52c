#pragma once
// The one owner of GObject references that outlive a scope (inside one, `g_autoptr` does).

#include <glib-object.h>

#include <utility>

namespace marn {

// One reference to a GObject, dropped when the owner goes; a copy holds a reference of its own.
template <class T>
class GRef {
 public:
  GRef() = default;
  GRef(const GRef& other) : object_(other.object_ == nullptr ? nullptr : ref(other.object_)) {}
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_ != nullptr) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  template <class U>
  friend GRef<U> adopt(U* object);
  template <class U>
  friend GRef<U> add_ref(U* object);

 private:
  explicit GRef(T* object) : object_(object) {}
  static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }

  T* object_ = nullptr;
};

// Takes over the reference the caller holds, such as what a `_new` function answers.
template <class T>
GRef<T> adopt(T* object) {
  return GRef<T>(object);
}

// A reference of its own to an object someone else owns.
template <class T>
GRef<T> add_ref(T* object) {
  return GRef<T>(object == nullptr ? nullptr : GRef<T>::ref(object));
}

}  // namespace marn
