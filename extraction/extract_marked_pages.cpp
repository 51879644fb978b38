#include "extraction/extract_marked_pages.h"

#include <optional>

#include "core/command_identity.h"
#include "core/ports/file_system.h"
#include "core/ports/platform.h"
#include "core/text/path_split.h"
#include "extraction/make_temp_name.h"
#include "extraction/marker_note.h"
#include "extraction/report_document_error.h"

namespace limesifter {
namespace {

// The state of one extraction: the source, and the output once the first
// marked page has become it.
class Extraction {
 public:
  Extraction(Platform& platform, std::string output_path,
             std::optional<TempName> temp_name)
      : platform_(platform),
        documents_(platform.documents),
        output_path_(std::move(output_path)),
        temp_name_(std::move(temp_name)) {}
  // Left by an exception (out of memory), what is open is still saved as
  // far as it got and closed; no message, since none could be made.
  ~Extraction() {
    if (output_ != 0) {
      documents_.DwSaveDocument(output_, nullptr);
      documents_.DwCloseDocument(output_, nullptr);
    }
    if (source_ != 0) documents_.DwCloseDocument(source_, nullptr);
  }
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  bool OpenSource(const std::string& source_path) {
    DwOpenMode mode;
    mode.access = kOpenForReading;
    DwResult r = documents_.DwOpenDocument(source_path.c_str(), &source_, &mode);
    if (DwFailed(r)) {
      ReportDocumentError(platform_, r);
      ShowMessage(platform_,
                  "Unexpected error: 選択された文書を開けませんでした。");
      return false;
    }
    return true;
  }

  // True when every page was scanned; false when a failure ended the scan.
  // A page is copied once, however many markers it bears.
  bool CopyMarkedPages() {
    const std::int32_t pages = PageCount(documents_, source_);
    for (std::int32_t page = 1; page <= pages; ++page) {
      DwAnnotationInfo marker;
      switch (FindMarkerNote(platform_, source_, page, &marker)) {
        case MarkerLookup::kFailed:
          return false;
        case MarkerLookup::kFound:
          if (!CopyPage(page)) return false;
          break;
        case MarkerLookup::kNone:
          break;
      }
    }
    return true;
  }

  void RemoveMarkersIfAsked(std::uint32_t style) {
    if ((style & STYLE_OMIT_MARKERS) == 0 || output_ == 0) return;
    if (!RemoveMarkerNotes(platform_, output_)) {
      ShowMessage(platform_, "Unexpected error: 付箋の削除に失敗");
    }
  }

  // Saves and closes the output, closes the source; runs on every path.
  void Finish() {
    if (output_ != 0) {
      DwResult r = documents_.DwSaveDocument(output_, nullptr);
      if (DwFailed(r)) ReportDocumentError(platform_, r);
      documents_.DwCloseDocument(output_, nullptr);
      output_ = 0;
    }
    if (source_ != 0) {
      documents_.DwCloseDocument(source_, nullptr);
      source_ = 0;
    }
  }

 private:
  bool CopyPage(std::int32_t page) {
    return output_ == 0 ? StartOutput(page) : AppendToOutput(page);
  }

  bool StartOutput(std::int32_t page) {
    DwResult r = documents_.DwExtractPage(source_, page, output_path_.c_str(),
                                          nullptr);
    if (DwFailed(r)) {
      ReportDocumentError(platform_, r);
      ShowMessage(platform_, "Unexpected error: 付箋の付いたページを、" +
                                 output_path_ +
                                 "という名前で取り出すのに失敗.");
      return false;
    }
    DwOpenMode mode;
    mode.access = kOpenForEditing;
    r = documents_.DwOpenDocument(output_path_.c_str(), &output_, &mode);
    if (DwFailed(r)) {
      output_ = 0;
      ReportDocumentError(platform_, r);
      ShowMessage(platform_,
                  "Unexpected error: "
                  "付箋の付いたページを取り出したファイルを開くことに失敗。");
      return false;
    }
    output_pages_ = 1;
    return true;
  }

  bool AppendToOutput(std::int32_t page) {
    if (!temp_name_) {
      // No temporary name could be made: the page cannot travel.
      ShowMessage(platform_, "Unexpected error: failed to get page.");
      return false;
    }
    std::string temp_path;
    DwResult r = ExtractToTempPath(page, &temp_path);
    if (DwFailed(r)) {
      ShowMessage(platform_, "Unexpected error: failed to get page.");
      ReportDocumentError(platform_, r);
      return false;
    }
    r = documents_.DwInsertDocument(output_, output_pages_ + 1,
                                    temp_path.c_str(), nullptr);
    // The temporary file goes whether or not its page went in; a file that
    // cannot be deleted makes the next extraction onto it fail and report.
    platform_.files.DeleteFile(temp_path);
    if (DwFailed(r)) {
      ShowMessage(platform_, "Unexpected error: failed to insert document.");
      ReportDocumentError(platform_, r);
      return false;
    }
    ++output_pages_;
    return true;
  }

  // Another run may make a file under the temporary name between its choice
  // and this extraction, and under Wine a dangling link is found by nothing
  // but it: then the page tries the next free name, up to
  // kMaxTempNameClashes more times. The answer of the last try is returned.
  DwResult ExtractToTempPath(std::int32_t page, std::string* temp_path) {
    for (unsigned clashes = 0;; ++clashes) {
      *temp_path = temp_name_->Name() + ".xdw";
      DwResult r =
          documents_.DwExtractPage(source_, page, temp_path->c_str(), nullptr);
      if (r != kDwFileExists || clashes == kMaxTempNameClashes ||
          !temp_name_->TakeNextName()) {
        return r;
      }
    }
  }

  Platform& platform_;
  DocumentLibrary& documents_;
  const std::string output_path_;
  std::optional<TempName> temp_name_;
  DwDocument source_ = 0;
  DwDocument output_ = 0;
  std::int32_t output_pages_ = 0;
};

}  // namespace

bool ExtractMarkedPages(Platform& platform, const std::string& source_path,
                        std::uint32_t style) {
  const SplitPath parts = SplitPathMbcs(source_path.c_str());
  const std::string folder = parts.Folder();
  Extraction extraction(platform, folder + parts.baseName + kOutputSuffix,
                        MakeTempName(platform.files, folder));
  if (!extraction.OpenSource(source_path)) return false;
  if (extraction.CopyMarkedPages()) extraction.RemoveMarkersIfAsked(style);
  extraction.Finish();
  return true;
}

}  // namespace limesifter
