// Annotation handles: each names one annotation of one open document, found
// in constant time. Handles are given out in order and never twice, so the
// table is an array by handle, kept in chunks; a chunk whose handles have all
// been given out and let go is freed, so the table holds about as much as
// the annotations open now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ports/document_library.h"

namespace limesifter::standin {

struct HandleTarget {
  DwDocument document = 0;      // 0: the handle names nothing now
  std::uint32_t annotation = 0; // index in that document's annotations
};

class HandleTable {
 public:
  explicit HandleTable(DwAnnotation first) : first_(first), next_(first) {}

  // How many handles are still to be had.
  std::uint64_t Left() const;
  // A new handle naming `target`; throws when none is left.
  DwAnnotation Issue(HandleTarget target);
  // What the handle names; nullptr when nothing (never given, or let go).
  const HandleTarget* Find(DwAnnotation handle) const;
  // The handle names nothing from now on.
  void Release(DwAnnotation handle) noexcept;

 private:
  static constexpr std::size_t kChunkBits = 12;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  struct Chunk {
    HandleTarget targets[kChunkSize];
    std::size_t live = 0;
  };

  DwAnnotation first_;
  DwAnnotation next_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
};

}  // namespace limesifter::standin
