// The document library as the plug-in sees it: ten operations, their records
// and constants. Every document the plug-in touches goes through this seam.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limesifter {

using DwResult = std::int32_t;      // negative: failure
using DwDocument = std::uint32_t;   // 0: no document
using DwAnnotation = std::uint32_t;

// Only the sign counts: zero and positive results are both success, so comparing with 0 for
// equality would be a different test.
inline bool DwFailed(DwResult r) { return r < 0; }

// Records: 32-bit little-endian fields, the first one the record's own size.
struct DwOpenMode {
  // Filled in by default, so a freshly declared record already states its size. It must change
  // together with the fields: three of 4 bytes make 12.
  std::int32_t size = 12;
  std::int32_t access = 0;  // 0: read only, 1: changed and saved
  std::int32_t option = 1;  // always 1
};
// Stops the build when a changed field or padding would alter the layout that the size field
// announces.
static_assert(sizeof(DwOpenMode) == 12, "DwOpenMode is 12 bytes");

struct DwDocumentInfo {
  std::int32_t size = 40;
  std::int32_t pageCount = 0;
  // Holds the record at its full length: 4 + 4 + 8 * 4 = 40 bytes.
  std::int32_t unused[8] = {};
};
static_assert(sizeof(DwDocumentInfo) == 40, "DwDocumentInfo is 40 bytes");

struct DwPageInfo {
  std::int32_t size = 32;
  // Keeps annotationCount in its place: 4 + 6 * 4 = 28.
  std::int32_t unused[6] = {};
  std::int32_t annotationCount = 0;  // top-level annotations, at +28
};
static_assert(sizeof(DwPageInfo) == 32, "DwPageInfo is 32 bytes");
static_assert(offsetof(DwPageInfo, annotationCount) == 28, "count at +28");

struct DwAnnotationInfo {
  std::int32_t size = 32;
  DwAnnotation handle = 0;  // at +4
  // Fills +8 to +23, so that type lands at +24.
  std::int32_t unused[4] = {};
  std::int32_t type = 0;    // at +24
  std::int32_t childCount = 0;
};
static_assert(sizeof(DwAnnotationInfo) == 32, "DwAnnotationInfo is 32 bytes");
static_assert(offsetof(DwAnnotationInfo, handle) == 4, "handle at +4");
static_assert(offsetof(DwAnnotationInfo, type) == 24, "type at +24");

constexpr std::int32_t ANNOTATION_TYPE_STICKY_NOTE = 32794;  // 0x801A
constexpr const char* FILL_COLOR_ATTRIBUTE = "%FillColor";
// Stored as a little-endian 32-bit field, its bytes in memory are 9D FF C2 00.
constexpr std::uint32_t LIME_FILL_COLOR = 12779421;  // 0x00C2FF9D

// The two values of DwOpenMode::access.
constexpr std::int32_t kOpenForReading = 0;
constexpr std::int32_t kOpenForEditing = 1;

// Result codes that the plug-in names.
constexpr DwResult kDwNotInstalled = static_cast<DwResult>(0x80040001u);
// The literal is above the int32 range and the cast makes it negative, which DwFailed relies on.
// This is not the system's own access-denied code: that one is 0x80070005, named kDwCannotOpen
// below.
constexpr DwResult kDwAccessDenied = static_cast<DwResult>(0x80040003u);
// Codes of the form 0x8007nnnn are HRESULTs that carry a Win32 error in the low 16 bits:
// 0x80070050 holds 0x50 = 80, ERROR_FILE_EXISTS.
constexpr DwResult kDwFileNotFound = static_cast<DwResult>(0x80070002u);
constexpr DwResult kDwCannotOpen = static_cast<DwResult>(0x80070005u);
constexpr DwResult kDwBadFormat = static_cast<DwResult>(0x8007000Bu);
constexpr DwResult kDwFileExists = static_cast<DwResult>(0x80070050u);
constexpr DwResult kDwInvalidArgument = static_cast<DwResult>(0x80070057u);
constexpr DwResult kDwBadName = static_cast<DwResult>(0x8007007Bu);
constexpr DwResult kDwTrustFailure = static_cast<DwResult>(0x800E0005u);

// Pages and annotation indices count from 1; a parent of 0 lists a page's
// top level. Paths are code-page-932 strings.
class DocumentLibrary {
 public:
  // Virtual, so that an implementation can be destroyed through this interface.
  virtual ~DocumentLibrary() = default;
  virtual DwResult DwOpenDocument(const char* path, DwDocument* document,
                                  DwOpenMode* mode) = 0;
  virtual DwResult DwCloseDocument(DwDocument document, void* reserved) = 0;
  virtual DwResult DwGetDocumentInfo(DwDocument document,
                                     DwDocumentInfo* info) = 0;
  virtual DwResult DwGetPageInfo(DwDocument document, std::int32_t page,
                                 DwPageInfo* info) = 0;
  // Writes to a path and yields no document handle, so working on the extracted page takes a
  // DwOpenDocument of that path.
  virtual DwResult DwExtractPage(DwDocument document, std::int32_t page,
                                 const char* path, void* reserved) = 0;
  // Takes no path, unlike DwExtractPage; the document is to be opened with kOpenForEditing for
  // this.
  virtual DwResult DwSaveDocument(DwDocument document, void* reserved) = 0;
  // One entry per call: with parent 0 the index runs from 1 to the page's annotationCount, and
  // with an annotation's handle as parent from 1 to its childCount.
  virtual DwResult DwGetAnnotationInfo(DwDocument document, std::int32_t page,
                                       DwAnnotation parent, std::int32_t index,
                                       DwAnnotationInfo* info,
                                       void* reserved) = 0;
  // Needs neither document nor page: the handle from DwAnnotationInfo names the annotation alone.
  virtual DwResult DwGetAnnotationAttribute(DwAnnotation annotation,
                                            const char* name, void* buffer,
                                            std::int32_t size,
                                            void* reserved) = 0;
  virtual DwResult DwRemoveAnnotation(DwDocument document,
                                      DwAnnotation annotation,
                                      void* reserved) = 0;
  // Takes the inserted document as a file, not as a handle, so a page from another document has to
  // go through DwExtractPage first.
  virtual DwResult DwInsertDocument(DwDocument document, std::int32_t position,
                                    const char* path, void* reserved) = 0;
};

}  // namespace limesifter
