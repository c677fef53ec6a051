#pragma once

// Values the window shows, each counting its own changes. A front end keeps the count it last drew
// and redraws a control only when the count moved, instead of comparing every text on every event.
// Every change also moves the UI thread's state epoch, so a front end can tell in one comparison
// whether anything it shows changed at all.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using Revision = std::uint64_t;

// Counts the changes to shown values made on this thread. The window's state lives on the UI thread
// and is changed nowhere else, so the UI thread's epoch covers all of it.
inline Revision& StateEpoch() {
  thread_local Revision epoch = 0;
  return epoch;
}

template <typename T>
class Shown {
 public:
  Shown() = default;
  Shown(T value) : value_(std::move(value)) {}  // NOLINT: a shown value stands in for its value
  Shown(const Shown&) = default;
  // Assigning takes the value only: the count stays this one's, so a front end sees the change.
  Shown& operator=(const Shown& other) { return *this = other.value_; }

  Shown& operator=(T value) {
    if (!(value_ == value)) {
      value_ = std::move(value);
      Touch();
    }
    return *this;
  }

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT
  const T* operator->() const { return &value_; }
  Revision revision() const { return revision_; }

  friend bool operator==(const Shown& a, const T& b) { return a.value_ == b; }
  template <typename Stream>
    requires requires(Stream& out, const T& value) { out << value; }
  friend Stream& operator<<(Stream& out, const Shown& shown) {
    out << shown.value_;
    return out;
  }

 private:
  void Touch() {
    ++revision_;
    ++StateEpoch();
  }

  T value_{};
  Revision revision_ = 0;
};

// A list the window shows: read like a vector; changed only through these members, so each change
// is counted. `generation` moves only on changes other than adding at the end, so a front end that
// drew the first n entries of the same generation adds the rest and redraws nothing else.
template <typename T>
class ShownList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;
  using size_type = std::size_t;

  ShownList() = default;
  ShownList(const ShownList&) = default;
  ShownList& operator=(const ShownList& other) { return *this = other.items_; }
  ShownList& operator=(std::vector<T> items) {
    items_ = std::move(items);
    Reset();
    return *this;
  }

  void push_back(T item) {
    items_.push_back(std::move(item));
    Touch();
  }
  void clear() {
    if (items_.empty()) return;
    items_.clear();
    Reset();
  }
  // Replaces one entry; the rest keep their place.
  void Set(std::size_t index, T item) {
    if (items_.at(index) == item) return;
    items_[index] = std::move(item);
    Reset();
  }

  const T& operator[](std::size_t index) const { return items_[index]; }
  const T& back() const { return items_.back(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::vector<T>& get() const { return items_; }
  operator const std::vector<T>&() const { return items_; }  // NOLINT

  Revision revision() const { return revision_; }
  Revision generation() const { return generation_; }

  friend bool operator==(const ShownList& a, const std::vector<T>& b) { return a.items_ == b; }

 private:
  void Touch() {
    ++revision_;
    ++StateEpoch();
  }
  void Reset() {
    ++generation_;
    Touch();
  }

  std::vector<T> items_;
  Revision revision_ = 0;
  Revision generation_ = 0;
};
