// The fault list of LIMESIFTER_STANDIN_FAULTS, parsed.
#include "standin/standin_faults.h"

#include <csignal>

#include <gtest/gtest.h>

namespace limesifter::standin {

// Found by argument-dependent lookup, so beside Fault rather than hidden.
bool operator==(const Fault& a, const Fault& b) {
  // The signal is compared as well as the result, since an entry naming a signal has result 0 and
  // would otherwise equal one that plans 0 for the same call.
  return a.operation == b.operation && a.call == b.call &&
         a.result == b.result && a.signal == b.signal;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. The cast
// shows a negative result as its 32-bit pattern, so -2147024809 prints as 0x80070057. std::hex
// stays in force on the stream, hence the std::dec: without it SIGTERM, 15, would print as f.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << OperationName(fault.operation) << ":" << fault.call << ":0x"
       << std::hex << static_cast<std::uint32_t>(fault.result) << " signal "
       << std::dec << fault.signal;
}

namespace {

// The codes are written as unsigned hex, but those from 0x80000000 up don't fit the signed
// DwResult, and the braces of the tables below would reject the narrowing without a cast.
DwResult Code(std::uint32_t value) { return static_cast<DwResult>(value); }

// A blank list parses to no faults, which differs from a refusal. Spaces around entries and fields
// are dropped, and a result may be hex or decimal, signed or unsigned: 4294967295 and 0xFFFFFFFF
// both give -1. A signal name in the third field fills signal and leaves result 0.
TEST(StandinFaultListTest, ReadsWellFormedLists) {
  const struct {
    const char* list;
    std::vector<Fault> faults;
  } cases[] = {
      {"", {}},
      {"  ", {}},
      {"DwInsertDocument:3:0x80004005",
       {{Operation::kInsertDocument, 3, Code(0x80004005)}}},
      {"DwInsertDocument:3:0x80004005,DwSaveDocument:1:0x80070005",
       {{Operation::kInsertDocument, 3, Code(0x80004005)},
        {Operation::kSaveDocument, 1, Code(0x80070005)}}},
      {" DwOpenDocument : 12 : 0X8007000b , DwCloseDocument:1:5",
       {{Operation::kOpenDocument, 12, Code(0x8007000B)},
        {Operation::kCloseDocument, 1, 5}}},
      {"DwGetAnnotationAttribute:2:-2147024809",
       {{Operation::kGetAnnotationAttribute, 2, Code(0x80070057)}}},
      {"DwGetPageInfo:1:0", {{Operation::kGetPageInfo, 1, 0}}},
      {"DwExtractPage:1:0xFFFFFFFF,DwExtractPage:2:4294967295",
       {{Operation::kExtractPage, 1, -1}, {Operation::kExtractPage, 2, -1}}},
      {"DwGetDocumentInfo:1:1,DwGetAnnotationInfo:1:1,DwRemoveAnnotation:1:1",
       {{Operation::kGetDocumentInfo, 1, 1},
        {Operation::kGetAnnotationInfo, 1, 1},
        {Operation::kRemoveAnnotation, 1, 1}}},
      {"DwSaveDocument:1:SIGTERM, DwInsertDocument:2: SIGINT ,DwSaveDocument:2:5",
       {{Operation::kSaveDocument, 1, 0, SIGTERM},
        {Operation::kInsertDocument, 2, 0, SIGINT},
        {Operation::kSaveDocument, 2, 5}}},
      {"DwExtractPage:3:SIGSTOP", {{Operation::kExtractPage, 3, 0, SIGSTOP}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::optional<std::vector<Fault>> faults = ParseFaultList(c.list);
    ASSERT_TRUE(faults.has_value());
    EXPECT_EQ(*faults, c.faults);
  }
}

// Names must match in full and in case, calls count from 1, and a result must fit 32 bits:
// 4294967295 is read above, while 4294967296 and -2147483649 are refused. An empty entry beside a
// comma spoils the list, and so does a second fault for the same call, even if one is a signal and
// the other a result.
TEST(StandinFaultListTest, RefusesMalformedListsWhole) {
  const char* lists[] = {
      "DwSave:1:0x1",
      "dwsavedocument:1:1",
      "DwSaveDocument:1",
      "DwSaveDocument",
      "DwSaveDocument:1:0x1:4",
      "DwSaveDocument:0:0x1",
      "DwSaveDocument:-1:1",
      "DwSaveDocument:x:1",
      "DwSaveDocument:1.5:1",
      "DwSaveDocument:99999999999999999999999:1",
      "DwSaveDocument:1:",
      "DwSaveDocument:1:0x",
      "DwSaveDocument:1:12ab",
      "DwSaveDocument:1:0x100000000",
      "DwSaveDocument:1:4294967296",
      "DwSaveDocument:1:-2147483649",
      "DwSaveDocument:1:1,",
      ",DwSaveDocument:1:1",
      "DwSaveDocument:1:1;DwOpenDocument:1:1",
      "DwSaveDocument:1:1,DwSaveDocument:1:2",
      "DwSaveDocument:1:SIGKILL",
      "DwSaveDocument:1:sigterm",
      "DwSaveDocument:1:SIGTERM,DwSaveDocument:1:0x1",
  };
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    // Declared inside the loop, so that a reason left by the list before can't satisfy the check.
    std::string reason;
    EXPECT_EQ(ParseFaultList(list, &reason), std::nullopt);
    EXPECT_FALSE(reason.empty());
  }
}

TEST(StandinFaultPlanTest, NamesCallsAloneOrFromOneOn) {
  FaultPlan plan;
  // A result for a single call goes before a range that covers it, whatever the range says: call 5
  // lies in the range from 4 on, yet gets 0x80070070, while calls 4, 6 and 7 get 0x80004005. Calls
  // 1 and 3 have no plan.
  plan.FailCall(Operation::kSaveDocument, 2, Code(0x80070005))
      .FailFrom(Operation::kSaveDocument, 4, Code(0x80004005))
      .FailCall(Operation::kSaveDocument, 5, Code(0x80070070))
      .FailCall(Operation::kSaveDocument, 2, Code(0x8007000E))
      .FailCall(Operation::kOpenDocument, 1, 0);
  const std::optional<DwResult> saves[] = {
      std::nullopt,     Code(0x8007000E),  // the later FailCall of call 2
      std::nullopt,     Code(0x80004005),
      Code(0x80070070), Code(0x80004005), Code(0x80004005)};
  for (std::uint64_t call = 1; call <= 7; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(plan.ResultFor(Operation::kSaveDocument, call), saves[call - 1]);
  }
  // A planned 0 is a result like any other and must stay distinct from nullopt, which means
  // nothing is planned.
  EXPECT_EQ(plan.ResultFor(Operation::kOpenDocument, 1), 0) << "even success";
  EXPECT_EQ(plan.ResultFor(Operation::kOpenDocument, 2), std::nullopt);
  EXPECT_EQ(plan.ResultFor(Operation::kCloseDocument, 4), std::nullopt);

  // An operation has one open range at a time. Moving its start from 4 to 10 leaves call 6 without
  // a result, although the old range covered it.
  plan.FailFrom(Operation::kSaveDocument, 10, Code(0x80070057));
  EXPECT_EQ(plan.ResultFor(Operation::kSaveDocument, 6), std::nullopt)
      << "a later FailFrom replaces the earlier";
  EXPECT_EQ(plan.ResultFor(Operation::kSaveDocument, 10), Code(0x80070057));

  // A parsed list: each fault its call alone.
  FaultPlan listed(*ParseFaultList("DwGetPageInfo:3:0x80004005"));
  EXPECT_EQ(listed.ResultFor(Operation::kGetPageInfo, 3), Code(0x80004005));
  EXPECT_EQ(listed.ResultFor(Operation::kGetPageInfo, 4), std::nullopt);
  EXPECT_TRUE(FaultPlan().empty());

  // A planned signal: the call is made, and raises it.
  FaultPlan signalled(*ParseFaultList("DwSaveDocument:2:SIGINT"));
  EXPECT_FALSE(signalled.empty());
  // The parsed fault holds result 0 beside its signal, but that 0 must not be taken for a planned
  // success, or the call would be answered without being made. SignalFor reports the signal
  // instead, with 0 for calls that have none.
  EXPECT_EQ(signalled.ResultFor(Operation::kSaveDocument, 2), std::nullopt);
  EXPECT_EQ(signalled.SignalFor(Operation::kSaveDocument, 2), SIGINT);
  EXPECT_EQ(signalled.SignalFor(Operation::kSaveDocument, 1), 0);
  EXPECT_EQ(signalled.SignalFor(Operation::kOpenDocument, 2), 0);
}

}  // namespace
}  // namespace limesifter::standin
