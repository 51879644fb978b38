// The host's watch of a run, which either host's message boxes report to:
// which messages fail the run, and which document a message belongs to.
#include "host/run_watch.h"

#include <gtest/gtest.h>

namespace limesifter::host {
namespace {

TEST(RunWatchTest, EveryMessageButTwoIsAFailure) {
  struct Case {
    const char* text;
    bool failure;
  };
  const Case cases[] = {
      {"Done.", false},
      {"Error: failed to get mydata for ライムシフター", false},
      {"Error: failed to get mydata for LimeSifter03", false},
      {"Unexpected error: 選択された文書を開けませんでした。", true},
      {"指定されたファイルが見つかりません。", true},
      {"Done", true},
      {"Done. ", true},
      {"error: failed to get mydata for x", true},
      {"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFailureMessage(c.text), c.failure) << c.text;
  }
}

TEST(RunWatchTest, FailuresAreNamedAfterTheDocumentOpenedLast) {
  WatchRun({{"a.xdw", "a (first)"}, {"b.xdw", "b"}, {"a.xdw", "a (second)"}});
  const std::string failure = "Unexpected error: failed to get page.";
  EXPECT_EQ(MessageLinePrefix(failure), "");  // no document opened yet
  EXPECT_FALSE(FailureShown());
  NoteMessage("Error: failed to get mydata for x");
  EXPECT_FALSE(FailureShown());

  struct Step {
    const char* opened;  // null: nothing opened
    const char* prefix;  // of a failure after it
  };
  const Step steps[] = {
      {"a.xdw", "a (first): "},
      {"elsewhere.xdw", "a (first): "},  // not a document of the run
      {"b.xdw", "b: "},
      {"b.xdw", "b: "},  // no later document of that path
      {"a.xdw", "a (second): "},
  };
  for (const Step& step : steps) {
    NoteDocumentOpened(step.opened);
    EXPECT_EQ(MessageLinePrefix(failure), step.prefix) << step.opened;
    EXPECT_EQ(MessageLinePrefix("Done."), "") << step.opened;
  }
  NoteMessage("Done.");
  EXPECT_FALSE(FailureShown());
  NoteMessage(failure);
  EXPECT_TRUE(FailureShown());

  // A new run forgets the last.
  WatchRun({{"c.xdw", "c"}});
  EXPECT_FALSE(FailureShown());
  EXPECT_EQ(MessageLinePrefix(failure), "");
}

}  // namespace
}  // namespace limesifter::host
