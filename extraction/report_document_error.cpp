/*
 * Maps a library result code to a fixed Japanese text and shows it; callers come here once
 * DwFailed has said yes.
 */
#include "extraction/report_document_error.h"

#include "core/ports/platform.h"

namespace limesifter {

const char* DocumentErrorText(DwResult code) {
  switch (code) {
    case kDwNotInstalled:
      return "DocuWorksがインストールされていません。";
    case kDwAccessDenied:
      return "指定された操作をする権利がありません。";
    case kDwFileNotFound:
      return "指定されたファイルが見つかりません。";
    // These three codes share one text, so the message alone does not tell them apart.
    case kDwCannotOpen:
    case kDwBadName:
    case kDwTrustFailure:
      return "指定されたファイルを開くことができません。";
    case kDwBadFormat:
      return "指定されたファイルは正しいフォーマットではありません。";
    case kDwFileExists:
      return "指定されたファイルはすでに存在します。";
    // A code without a case still gets a text, so the result is never null.
    default:
      return "エラーが発生しました。";
  }
}

void ReportDocumentError(Platform& platform, DwResult code) {
  ShowMessage(platform, DocumentErrorText(code));
}

}  // namespace limesifter
