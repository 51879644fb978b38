// An append-only sequence kept in fixed-size chunks: growing never copies
// what is already there (so a large document's index never needs twice its
// room while it is read), and an element stays where it is once added.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace limesifter::standin {

template <typename T>
class ChunkedVector {
 public:
  static constexpr std::size_t kChunkBits = 10;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) {
    return chunks_[i >> kChunkBits][i & (kChunk - 1)];
  }
  const T& operator[](std::size_t i) const {
    return chunks_[i >> kChunkBits][i & (kChunk - 1)];
  }
  T& back() { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    if ((size_ >> kChunkBits) == chunks_.size()) {
      chunks_.push_back(std::make_unique<T[]>(kChunk));
    }
    (*this)[size_] = value;
    ++size_;
  }

  // Forgets the elements from `size` on (a failed change is undone so).
  void Truncate(std::size_t size) {
    if (size >= size_) return;
    size_ = size;
    chunks_.resize((size_ + kChunk - 1) >> kChunkBits);
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace limesifter::standin
