/*
 * Runs a table of steps against the platform's real store through StorePlace: typed writes, reads
 * with a default and an expected value, and batches opened with Begin and closed with Commit. Each
 * row starts from an empty place and ends by checking whether anything was created. Outside a
 * batch each step opens a new store object, so every value read back must have reached the store
 * itself.
 */
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "store_place.h"

namespace {

// One step against the store: a write (and whether it succeeds), a read (with its default and the
// value expected), or the start and end of a batch.
struct Op {
  // The kind decides which fields count: text is the value of SetText or the default of GetText,
  // number likewise for integers, and the want fields matter only for reads.
  enum Kind { SetText, SetInt, GetText, GetInt, Begin, Commit } kind;
  std::string name;
  std::string text;
  std::int32_t number = 0;
  std::string want_text;
  std::int32_t want_number = 0;
};

Op SetT(std::string n, std::string v) { return {Op::SetText, std::move(n), std::move(v)}; }
// Positional initialisation: text is left empty and the value goes into number.
Op SetI(std::string n, std::int32_t v) { return {Op::SetInt, std::move(n), {}, v}; }
Op GetT(std::string n, std::string def, std::string want) {
  return {Op::GetText, std::move(n), std::move(def), 0, std::move(want)};
}
// The default goes into number and the expected value into want_number; both text fields stay
// empty.
Op GetI(std::string n, std::int32_t def, std::int32_t want) { return {Op::GetInt, std::move(n), {}, def, {}, want}; }
const Op kBegin{Op::Begin, {}};
const Op kCommit{Op::Commit, {}};

struct Case {
  const char* what;
  std::vector<Op> ops;
  // Whether the place holds anything after the row; reads alone and a batch without writes must
  // create nothing.
  bool exists_after;
};

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Rows cover the int32 extremes, non-ASCII text, a stored empty text beating the default, a value
// of the other type reading as the default, a NUL cutting a text, and batches; the NUL row builds
// its text with an explicit length of 5 so the NUL stays inside.
const Case kCases[] = {
    {"with nothing stored every read gives its default and creates nothing",
     {GetT("language", "ru", "ru"), GetT("full_address", "", ""), GetI("save_cred", 0, 0), GetI("desktopwidth", 1280, 1280)},
     false},
    {"written values read back with their types",
     {SetI("session_bpp", 24), SetT("full_address", "host.example"), SetI("neg", -5), SetI("min", kMin),
      SetI("max", kMax), SetT("user", "Пользователь ✓"), GetI("session_bpp", 16, 24),
      GetT("full_address", "auto", "host.example"), GetI("neg", 0, -5), GetI("min", 0, kMin), GetI("max", 0, kMax),
      GetT("user", "", "Пользователь ✓"), GetI("missing", 3, 3), GetT("missing", "d", "d")},
     true},
    {"a stored empty text reads as empty, not as the default",
     {SetT("language", ""), GetT("language", "ru", "")},
     true},
    {"a value of the other type reads as the default",
     {SetI("number", 5), SetT("text", "5"), GetT("number", "d", "d"), GetI("text", 9, 9)},
     true},
    {"a write replaces a value of the other type",
     {SetI("v", 5), SetT("v", "text"), GetT("v", "d", "text"), GetI("v", 42, 42), SetI("v", 7), GetI("v", 0, 7),
      GetT("v", "d", "d")},
     true},
    {"a text with a NUL is read up to the NUL",
     {SetT("v", std::string("ab\0cd", 5)), GetT("v", "d", "ab")},
     true},
    {"a batch reads its own writes and keeps them after the commit",
     {kBegin, SetI("a", 1), SetT("b", "x"), GetI("a", 0, 1), SetI("a", 2), kCommit, GetI("a", 0, 2), GetT("b", "", "x")},
     true},
    {"a batch without writes creates nothing",
     {kBegin, GetI("a", 4, 4), kCommit, GetI("a", 5, 5)},
     false},
};

// Every step but those inside a batch uses a store object of its own: nothing is kept between calls.
TEST(SettingsStore, KeepsTypedValuesAsTheTableSays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StorePlace place;
    std::unique_ptr<SettingsStore> batch;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const Op& op = c.ops[i];
      SCOPED_TRACE("step " + std::to_string(i) + " " + op.name);
      // Outside a batch, own holds a store for this step alone and is destroyed at its end; inside
      // one, every step uses the batch's store.
      std::unique_ptr<SettingsStore> own = batch ? nullptr : place.Open();
      SettingsStore& store = batch ? *batch : *own;
      switch (op.kind) {
        case Op::SetText: EXPECT_TRUE(store.RegSetVal(op.name, std::string_view(op.text))); break;
        case Op::SetInt: EXPECT_TRUE(store.RegSetVal(op.name, op.number)); break;
        case Op::GetText: EXPECT_EQ(store.RegGetString(op.name, op.text), op.want_text); break;
        case Op::GetInt: EXPECT_EQ(store.RegGetInteger(op.name, op.number), op.want_number); break;
        // Commit must succeed; resetting batch sends the following steps back to store objects of
        // their own.
        case Op::Begin: batch = place.Open(); batch->Begin(); break;
        case Op::Commit: EXPECT_TRUE(batch->Commit()); batch.reset(); break;
      }
    }
    // Checked once all steps are done and every store object of the row is gone.
    EXPECT_EQ(place.Exists(), c.exists_after);
  }
}

}  // namespace
