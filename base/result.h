#pragma once
// The one result type: a value, or the error that took its place.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace marn {

// An error on its way into a Result: `return fail(error);`.
template <class E>
struct Failed {
  E error;
};

template <class E>
Failed<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T>
inline constexpr bool is_failed = false;
template <class E>
inline constexpr bool is_failed<Failed<E>> = true;

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result() requires std::is_default_constructible_v<T> : v_(std::in_place_index<0>) {}
  // A value, from anything T is made of (as std::expected takes it).
  template <class U = T>
    requires(std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !is_failed<std::remove_cvref_t<U>>)
  explicit(!std::is_convertible_v<U, T>) Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class F>
    requires std::is_constructible_v<E, F>
  Result(Failed<F> failed) : v_(std::in_place_index<1>, std::move(failed.error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// Success without a value.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
    requires std::is_constructible_v<E, F>
  Result(Failed<F> failed) : error_(std::move(failed.error)) {}  // NOLINT

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace marn
