// The line list's storage: change hooks and update brackets, position checks, and
// the objects attached to lines.
#include "iniedit/string_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/expect_failure.h"
#include "tests/line_lists.h"

namespace iniedit {

namespace {

// A list that records each change hook with the line count it sees, which shows
// that BeforeChange runs before the change and AfterChange once it is complete.
class TRecordingList : public TStringList {
 public:
  std::vector<std::string> Hooks;

 protected:
  void BeforeChange() override { Hooks.push_back("before " + std::to_string(LineCount())); }
  void AfterChange() override { Hooks.push_back("after " + std::to_string(LineCount())); }
};

TEST(TStringListTest, CallsTheHooksAroundEachChange) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::function<void(TRecordingList&)> Change;
    // The hooks expected in call order; an empty list means that the action must run none.
    std::vector<std::string> Hooks;
    std::vector<std::string> LinesAfter;
  };
  TObject object;
  // In the last case, the split's own bracket gives the first "before 1" and the final "after 2".
  // Between them stand the pair of RemoveAllLines, from 1 line to 0, and one pair for each of the
  // two appended lines.
  const TCase cases[] = {
      {"append", {}, [](TRecordingList& l) { l.AppendLine("x"); }, {"before 0", "after 1"}, {"x"}},
      {"append with object",
       {"a"},
       [&](TRecordingList& l) { l.AppendLineWithObject("x", &object); },
       {"before 1", "after 2"},
       {"a", "x"}},
      {"insert in the middle",
       {"a", "c"},
       [](TRecordingList& l) { l.InsertLineAt(1, "b", nullptr); },
       {"before 2", "after 3"},
       {"a", "b", "c"}},
      {"insert at the end",
       {"a"},
       [](TRecordingList& l) { l.InsertLineAt(1, "b", nullptr); },
       {"before 1", "after 2"},
       {"a", "b"}},
      {"replace",
       {"a", "b"},
       [](TRecordingList& l) { l.ReplaceLineAt(1, "x"); },
       {"before 2", "after 2"},
       {"a", "x"}},
      {"append a line built in place",
       {"a"},
       [](TRecordingList& l) { l.AppendBuiltLine(2, [](char* at) { at[0] = 'x', at[1] = 'y'; }); },
       {"before 1", "after 2"},
       {"a", "xy"}},
      {"replace by a line built in place",
       {"a", "b"},
       [](TRecordingList& l) { l.ReplaceBuiltLine(0, 1, [](char* at) { *at = 'x'; }); },
       {"before 2", "after 2"},
       {"x", "b"}},
      {"remove the first",
       {"a", "b", "c"},
       [](TRecordingList& l) { l.RemoveLineAt(0); },
       {"before 3", "after 2"},
       {"b", "c"}},
      {"remove all",
       {"a", "b"},
       [](TRecordingList& l) { l.RemoveAllLines(); },
       {"before 2", "after 0"},
       {}},
      {"remove all of none", {}, [](TRecordingList& l) { l.RemoveAllLines(); }, {}, {}},
      {"set MatchCase", {"a"}, [](TRecordingList& l) { l.SetMatchCase(true); }, {}, {"a"}},
      {"read and join",
       {"a"},
       [](TRecordingList& l) {
         // Reading and joining go through the same list object but must leave the hook record
         // empty.
         EXPECT_EQ(l.LineAt(0), "a");
         EXPECT_EQ(l.ObjectAt(0), nullptr);
         EXPECT_EQ(l.JoinLinesIntoText(), "a\n");
       },
       {},
       {"a"}},
      {"bracket around two appends",
       {},
       [](TRecordingList& l) {
         // An open bracket does not silence the hooks of the changes inside it: each append still
         // runs its own pair, and the bracket adds one more around them, from 0 lines to 2.
         l.OpenUpdate();
         l.AppendLine("x");
         l.AppendLine("y");
         l.CloseUpdate();
       },
       {"before 0", "before 0", "after 1", "before 1", "after 2", "after 2"},
       {"x", "y"}},
      {"nested brackets call the hooks at the outermost edges only",
       {},
       [](TRecordingList& l) {
         // Only the step from depth 0 to 1 and the step back to 0 run a hook, so two opens and two
         // closes record one pair.
         l.OpenUpdate();
         l.OpenUpdate();
         EXPECT_EQ(l.UpdateDepth(), 2);
         l.CloseUpdate();
         EXPECT_EQ(l.UpdateDepth(), 1);
         l.CloseUpdate();
       },
       {"before 0", "after 0"},
       {}},
      {"split inside its own bracket",
       {"a"},
       [](TRecordingList& l) { l.SplitTextIntoLines("x\ny"); },
       {"before 1", "before 1", "after 0", "before 0", "after 1", "before 1", "after 2", "after 2"},
       {"x", "y"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingList list;
    AppendLines(list, c.Lines);
    // Filling the list has run hooks as well; they are dropped so that only those of the change
    // under test are compared.
    list.Hooks.clear();
    c.Change(list);
    EXPECT_EQ(list.Hooks, c.Hooks);
    EXPECT_EQ(LinesOf(list), c.LinesAfter);
    // A depth other than 0 would mean that the change left a bracket open, and later brackets
    // would then no longer count as outermost.
    EXPECT_EQ(list.UpdateDepth(), 0);
  }
}

TEST(TStringListTest, MatchCaseIsOffUntilSet) {
  TStringList list;
  EXPECT_FALSE(list.MatchCase());
  list.SetMatchCase(true);
  EXPECT_TRUE(list.MatchCase());
}

// A position outside the range fails before anything changes: no hook runs and the
// lines stay as they were.
TEST(TStringListTest, RefusesPositionsOutsideTheRange) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::function<void(TRecordingList&)> Action;
    std::string Message;
  };
  // The lowest int32_t has no positive counterpart, so this case also checks that the message
  // carries the caller's number unaltered.
  constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
  const TCase cases[] = {
      {"read from an empty list",
       {},
       [](TRecordingList& l) { l.LineAt(0); },
       "List index out of bounds (0)"},
      {"read at -1",
       {"a", "b"},
       [](TRecordingList& l) { l.LineAt(-1); },
       "List index out of bounds (-1)"},
      {"read at LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.LineAt(2); },
       "List index out of bounds (2)"},
      {"read at the lowest position",
       {"a"},
       [](TRecordingList& l) { l.LineAt(lowest); },
       "List index out of bounds (-2147483648)"},
      {"object at LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.ObjectAt(2); },
       "List index out of bounds (2)"},
      {"object at -1",
       {"a", "b"},
       [](TRecordingList& l) { l.ObjectAt(-1); },
       "List index out of bounds (-1)"},
      {"replace at LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.ReplaceLineAt(2, "x"); },
       "List index out of bounds (2)"},
      {"replace by a built line at LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.ReplaceBuiltLine(2, 1, [](char*) { FAIL() << "built"; }); },
       "List index out of bounds (2)"},
      {"remove at LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.RemoveLineAt(2); },
       "List index out of bounds (2)"},
      {"remove at -1",
       {"a", "b"},
       [](TRecordingList& l) { l.RemoveLineAt(-1); },
       "List index out of bounds (-1)"},
      {"insert past LineCount",
       {"a", "b"},
       [](TRecordingList& l) { l.InsertLineAt(3, "x", nullptr); },
       "List index out of bounds (3)"},
      {"insert at -1",
       {"a", "b"},
       [](TRecordingList& l) { l.InsertLineAt(-1, "x", nullptr); },
       "List index out of bounds (-1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingList list;
    AppendLines(list, c.Lines);
    // Without this the appends above would fill the record, and the check for no hooks at all
    // could not hold.
    list.Hooks.clear();
    ExpectFailure([&] { c.Action(list); }, "EStringListError", c.Message);
    // The record stays empty because the position is checked before BeforeChange. A check placed
    // after that hook would leave a "before" without its "after".
    EXPECT_EQ(list.Hooks, std::vector<std::string>{});
    EXPECT_EQ(LinesOf(list), c.Lines);
  }
}

// The objects are declared before the list, so the list goes first: were it to
// release any object, that object would be freed twice (or freed off the heap).
TEST(TStringListTest, KeepsObjectsWithTheirLinesAndNeverReleasesThem) {
  TObject a, b, c, d;
  TStringList list;
  list.AppendLineWithObject("a", &a);
  // AppendLine attaches nullptr, which gives the list a line without an object among the others.
  list.AppendLine("bare");
  list.AppendLineWithObject("b", &b);
  list.AppendLineWithObject("c", &c);
  // The insertion moves the later lines and their objects up together: a, d, bare, b, c.
  list.InsertLineAt(1, "d", &d);
  // Replacing changes the text only, so the line that now reads "A" must still carry the object a.
  list.ReplaceLineAt(0, "A");
  // Position 3 holds "b" since the insertion at 1. Its object goes out of the list with it, and c
  // moves down to position 3.
  list.RemoveLineAt(3);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"A", "d", "bare", "c"}));
  EXPECT_EQ(list.ObjectAt(0), &a);
  EXPECT_EQ(list.ObjectAt(1), &d);
  EXPECT_EQ(list.ObjectAt(2), nullptr);
  EXPECT_EQ(list.ObjectAt(3), &c);
  list.RemoveAllLines();
  EXPECT_EQ(list.LineCount(), 0);
  // The object b was dropped from the list with its line and is attached again here. The list is
  // then destroyed while it still refers to it.
  list.AppendLineWithObject("b", &b);
}

// A shared line points into its buffer, which the list keeps alive once the caller
// lets go, and lets go of only when it is emptied or destroyed; changing a line
// gives it a copy of its own. The hooks run around each change, a batch being one.
TEST(TStringListTest, SharedLinesKeepTheirBufferUntilTheListLetsGo) {
  auto first = std::make_shared<const std::string>("alpha beta gamma");
  auto second = std::make_shared<const std::string>("delta");
  // Weak pointers observe the buffers without keeping them alive, so they expire exactly when the
  // last owner lets go.
  const std::weak_ptr<const std::string> firstWatch = first;
  const std::weak_ptr<const std::string> secondWatch = second;
  const std::string_view text = *first;
  TRecordingList list;
  const std::string_view alpha[] = {text.substr(0, 5)};
  list.AppendSharedLines(alpha, first);
  // Cut from "alpha beta gamma": 4 bytes from 6 are "beta", the rest from 11 is "gamma", and the
  // last view is an empty line.
  const std::string_view batch[] = {text.substr(6, 4), text.substr(11), text.substr(0, 0)};
  list.AppendSharedLines(batch, first);
  // An empty batch returns before anything else happens: it adds no line and runs no hook, which
  // is why the record below has three pairs for four calls.
  list.AppendSharedLines({}, second);
  const std::string_view delta[] = {*second};
  list.AppendSharedLines(delta, second);
  // From here on the list is the only owner, so the lines read below are valid only if it really
  // holds both buffers.
  first.reset();
  second.reset();
  // The batch of three lines shows as a single pair, from 1 line to 4.
  EXPECT_EQ(list.Hooks, (std::vector<std::string>{"before 0", "after 1", "before 1", "after 4",
                                                  "before 4", "after 5"}));
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"alpha", "beta", "gamma", "", "delta"}));
  EXPECT_EQ(list.ObjectAt(1), nullptr);

  // The new text is a copy owned by the line. The first buffer must stay all the same, since
  // "beta" and "gamma" still point into it.
  list.ReplaceLineAt(0, "ALPHA");
  // Removing from the back keeps the other positions valid: 4 is "delta", then 3 is the empty
  // line. After that no line points into the second buffer, yet it is still held.
  list.RemoveLineAt(4);
  list.RemoveLineAt(3);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"ALPHA", "beta", "gamma"}));
  EXPECT_FALSE(firstWatch.expired());
  EXPECT_FALSE(secondWatch.expired());
  // Emptied line by line, then once more: the buffers go only then.
  while (list.LineCount() > 0) list.RemoveLineAt(0);
  EXPECT_FALSE(firstWatch.expired());
  // The list has no lines left, so this call takes the early return, which drops the buffers
  // without running a hook.
  list.RemoveAllLines();
  EXPECT_TRUE(firstWatch.expired());
  EXPECT_TRUE(secondWatch.expired());

  auto third = std::make_shared<const std::string>("epsilon");
  const std::weak_ptr<const std::string> thirdWatch = third;
  {
    // This list is never emptied: the buffer must go with its destruction at the end of the block.
    TStringList destroyed;
    const std::string_view epsilon[] = {*third};
    destroyed.AppendSharedLines(epsilon, third);
    // With the test's own pointer gone, the text checked next is kept alive by the list alone.
    third.reset();
    EXPECT_EQ(LinesOf(destroyed), std::vector<std::string>{"epsilon"});
  }
  EXPECT_TRUE(thirdWatch.expired());
}

}  // namespace

}  // namespace iniedit
