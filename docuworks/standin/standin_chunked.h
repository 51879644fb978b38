// An append-only sequence kept in fixed-size chunks: growing never copies
// what is already there (so a large document's index never needs twice its
// room while it is read), and an element stays where it is once added. A
// chunk's room is not filled in before it is used: elements are made as
// they are added.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace limesifter::standin {

template <typename T>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> &&
                    std::is_trivially_destructible_v<T>,
                "elements are copied as bytes and never destroyed");

 public:
  static constexpr std::size_t kChunkBits = 10;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  ChunkedVector() = default;
  ChunkedVector(ChunkedVector&&) noexcept = default;
  ChunkedVector& operator=(ChunkedVector&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) {
    return *std::launder(reinterpret_cast<T*>(&RoomOf(i)));
  }
  const T& operator[](std::size_t i) const {
    return *std::launder(reinterpret_cast<const T*>(&RoomOf(i)));
  }
  T& back() { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    if ((size_ >> kChunkBits) == chunks_.size()) {
      chunks_.push_back(std::unique_ptr<Room[]>(new Room[kChunk]));
    }
    ::new (static_cast<void*>(&RoomOf(size_))) T(value);
    ++size_;
  }

  // Forgets the elements from `size` on (a failed change is undone so).
  void Truncate(std::size_t size) {
    if (size >= size_) return;
    size_ = size;
    chunks_.resize((size_ + kChunk - 1) >> kChunkBits);
  }

 private:
  // Room for one element, not made yet.
  struct Room {
    alignas(T) unsigned char bytes[sizeof(T)];
  };

  Room& RoomOf(std::size_t i) const {
    return chunks_[i >> kChunkBits][i & (kChunk - 1)];
  }

  std::vector<std::unique_ptr<Room[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace limesifter::standin
