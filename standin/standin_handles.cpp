/*
 * Gives out annotation handles as consecutive numbers and finds their targets by arithmetic: the
 * distance from first_ picks a chunk and a slot in it. A freed chunk leaves a null entry behind,
 * so later chunks keep their index.
 */
#include "standin/standin_handles.h"

#include <limits>
#include <stdexcept>

namespace limesifter::standin {

std::uint64_t HandleTable::Left() const {
  return std::uint64_t{std::numeric_limits<DwAnnotation>::max()} - next_;
}

DwAnnotation HandleTable::Issue(HandleTarget target) {
  if (next_ == std::numeric_limits<DwAnnotation>::max()) {
    throw std::overflow_error("annotation handles used up");
  }
  // Offset 5000, for instance, is slot 904 of chunk 1.
  std::size_t offset = next_ - first_;
  std::size_t chunk = offset >> kChunkBits;
  // next_ moves on only at the end, so a failed allocation here uses up no handle.
  if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
  Chunk& in = *chunks_[chunk];
  in.targets[offset & (kChunkSize - 1)] = target;
  ++in.live;
  return next_++;
}

const HandleTarget* HandleTable::Find(DwAnnotation handle) const {
  if (handle < first_ || handle >= next_) return nullptr;
  std::size_t offset = handle - first_;
  const Chunk* in = chunks_[offset >> kChunkBits].get();
  if (!in) return nullptr;
  const HandleTarget& target = in->targets[offset & (kChunkSize - 1)];
  return target.document == 0 ? nullptr : &target;
}

void HandleTable::Release(DwAnnotation handle) noexcept {
  if (handle < first_ || handle >= next_) return;
  std::size_t offset = handle - first_;
  std::size_t chunk = offset >> kChunkBits;
  Chunk* in = chunks_[chunk].get();
  if (!in) return;
  HandleTarget& target = in->targets[offset & (kChunkSize - 1)];
  if (target.document == 0) return;
  target = HandleTarget{};
  // A chunk none of whose handles is still to be given out goes when its
  // last one is let go.
  bool all_given = (std::size_t{next_} - first_) >= (chunk + 1) * kChunkSize;
  // Issue adds chunks only at the end of the vector, so a chunk freed while still being filled
  // would leave it a null to write through.
  if (--in->live == 0 && all_given) chunks_[chunk].reset();
}

}  // namespace limesifter::standin
