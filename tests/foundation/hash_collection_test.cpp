#include "foundation/hash_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include "foundation/sjis.h"
#include <vector>
#include <string>
#include <random>

#include "foundation/list_error.h"

namespace vorn {
namespace {

TEST(HashName, FollowsTheFormulaOverFoldedBytes) {
  EXPECT_EQ(HashName(""), 0);
  EXPECT_EQ(HashName("Z"), 16);
  EXPECT_EQ(HashName("ab"), (2 * 16 + 'a' + 'a') % 256);
  EXPECT_EQ(HashName("ABC"), HashName("abc"));
  EXPECT_EQ(HashName("ABC"), (3 * 16 + 'a' + 'b') % 256);
  EXPECT_EQ(HashName("axbc"), HashName("aybc"));
  // Ａｂ: first byte of the folded Ａ (82) plus the folded Ａ's trail byte (81)?  No: the
  // second-to-last byte of "\x82\x60\x82\x82" is the lead 82 of ｂ.
  EXPECT_EQ(HashName("\x82\x60\x82\x82"), (4 * 16 + 0x82 + 0x82) % 256);
  // The second-to-last byte is a trail byte of a folded character: Ａ (82 60) folds to ａ (82 81).
  EXPECT_EQ(HashName("\x82\x60x"), (3 * 16 + 0x82 + 0x81) % 256);
  EXPECT_EQ(HashName("\x82\x60x"), HashName("\x82\x81X"));
}

TEST(THashCollection, LookupIgnoresCaseAndFindsTheLastLinked) {
  THashCollection c;
  AddNamedItem(c, "axbc");
  AddNamedItem(c, "aybc");
  AddNamedItem(c, "ABC");
  EXPECT_EQ(c.IndexOf("axbc"), 0);
  EXPECT_EQ(c.IndexOf("AYBC"), 1);
  EXPECT_EQ(c.IndexOf("abc"), 2);
  EXPECT_EQ(c.IndexOf("azbc"), -1);
  AddNamedItem(c, "abc");
  EXPECT_EQ(c.IndexOf("Abc"), 3);
  EXPECT_EQ(c.Item(3).Bucket(), HashName("abc"));
}

TEST(THashCollection, DeletingKeepsCachedIndexesRight) {
  THashCollection c;
  for (const char* name : {"n0", "n1", "n2", "n3", "n4"}) AddNamedItem(c, name);
  c.Delete(2);
  EXPECT_EQ(c.Count(), 4);
  EXPECT_EQ(c.IndexOf("n2"), -1);
  EXPECT_EQ(c.IndexOf("n3"), 2);
  EXPECT_EQ(c.IndexOf("n4"), 3);
  EXPECT_EQ(c.Item(3).Index(), 3);
  c.Item(0).SetIndex(3);
  EXPECT_EQ(c.IndexOf("n0"), 3);
  EXPECT_EQ(c.IndexOf("n1"), 0);
  EXPECT_EQ(c.IndexOf("n4"), 2);
  c.Clear();
  EXPECT_EQ(c.IndexOf("n1"), -1);
  EXPECT_THROW(c.Item(0), EListError);
}

TEST(THashCollection, SetNameRelinksOnlyOnACaseSensitiveChange) {
  THashCollection c;
  THashCollectionItem& a = AddNamedItem(c, "same");
  AddNamedItem(c, "SAME");
  EXPECT_EQ(c.IndexOf("same"), 1);
  a.SetName("same");  // identical: stays where it is in its chain
  EXPECT_EQ(c.IndexOf("same"), 1);
  a.SetName("Same");  // case change: linked again, now at the head
  EXPECT_EQ(c.IndexOf("same"), 0);
  a.SetName("other");
  EXPECT_EQ(c.IndexOf("same"), 1);
  EXPECT_EQ(c.IndexOf("OTHER"), 0);
  THashCollectionItem& b = c.Add();
  EXPECT_EQ(b.DisplayName(), "THashCollectionItem");
  b.Assign(a);
  EXPECT_EQ(b.Name(), "other");
  EXPECT_EQ(c.IndexOf("other"), 2);
}

struct Variable : THashCollectionItem {
  explicit Variable(int v) : value(v) {}
  int value;
};

class VariableSet : public THashCollection {
 protected:
  std::unique_ptr<THashCollectionItem> CreateItem() override { return std::make_unique<Variable>(-1); }
};

TEST(THashCollection, DerivedItemKinds) {
  VariableSet set;
  set.Emplace<Variable>(7).SetName("seven");
  auto& made = static_cast<Variable&>(AddNamedItem(set, "made"));
  EXPECT_EQ(made.value, -1);
  EXPECT_EQ(set.ItemAs<Variable>(set.IndexOf("SEVEN")).value, 7);
}

// Many names in few buckets, duplicates, renames, deletions, moves and items taken out and put
// back in a random order: every lookup agrees with a plain scan for the last linked item of the
// name (case folded), and at the end every bucket chain holds its items from the last linked on.
// With a run to start from, the run's items are made in between by lookups, by Item and all at
// once by the changes that move items.
void CheckLookupsThroughRandomChanges(std::size_t run_names, unsigned distinct_names = 3000, int steps = 20000) {
  THashCollection c;
  std::mt19937 gen(17);
  std::vector<std::pair<std::string, int>> model;  // name, link order of each item in index order
  int links = 0;
  const auto name = [&gen, distinct_names] {
    // The same first and second-to-last bytes: a bucket for each of the four lengths.
    return "pic" + std::to_string(gen() % distinct_names) + std::string(gen() % 2 ? "x" : "X") + ".bmp";
  };
  const auto expect = [&](const std::string& n) {
    int best = -1, order = -1;
    for (std::size_t i = 0; i < model.size(); ++i)
      if (Cp932SameText(model[i].first, n) && model[i].second > order) {
        order = model[i].second;
        best = static_cast<int>(i);
      }
    return best;
  };
  // Every item of the name, from the last linked to the first and back again.
  const auto expect_named = [&](const std::string& n, int step) {
    std::vector<std::pair<int, int>> same;  // link order, index
    for (std::size_t i = 0; i < model.size(); ++i)
      if (Cp932SameText(model[i].first, n)) same.emplace_back(model[i].second, static_cast<int>(i));
    std::sort(same.rbegin(), same.rend());
    const THashCollectionItem* walked = c.Find(n);
    for (const auto& [order, index] : same) {
      ASSERT_NE(walked, nullptr) << n << " at step " << step;
      ASSERT_EQ(walked->Index(), index) << n << " at step " << step;
      walked = walked->OlderNamed();
    }
    ASSERT_EQ(walked, nullptr) << n << " at step " << step;
    walked = c.FindFirst(n);
    for (auto k = same.rbegin(); k != same.rend(); ++k) {
      ASSERT_NE(walked, nullptr) << n << " at step " << step;
      ASSERT_EQ(walked->Index(), k->second) << n << " at step " << step;
      walked = walked->NewerNamed();
    }
    ASSERT_EQ(walked, nullptr) << n << " at step " << step;
  };
  if (run_names > 0) {
    std::string block;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < run_names; ++i) {
      const std::string n = name();
      ends.push_back((block += n).size());
      model.emplace_back(n, ++links);
    }
    c.AddNamedRun(std::move(block), std::move(ends));
  }
  for (int step = 0; step < steps; ++step) {
    const int op = static_cast<int>(gen() % 13);
    if (op < 6 || model.empty()) {
      const std::string n = name();
      AddNamedItem(c, n);
      model.emplace_back(n, ++links);
    } else if (op < 8) {
      const int i = static_cast<int>(gen() % model.size());
      c.Delete(i);
      model.erase(model.begin() + i);
    } else if (op < 10) {
      const int i = static_cast<int>(gen() % model.size());
      const std::string n = name();
      if (n != model[static_cast<std::size_t>(i)].first) {
        c.Item(i).SetName(n);
        model[static_cast<std::size_t>(i)] = {n, ++links};
      }
    } else if (op < 11) {
      const int from = static_cast<int>(gen() % model.size());
      const int to = static_cast<int>(gen() % model.size());
      c.Item(from).SetIndex(to);
      const auto moved = model[static_cast<std::size_t>(from)];
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, moved);
    } else if (op < 12) {
      const int i = static_cast<int>(gen() % model.size());
      c.Adopt(c.Extract(i));
      const std::string n = model[static_cast<std::size_t>(i)].first;
      model.erase(model.begin() + i);
      model.emplace_back(n, ++links);
    } else {
      const int i = static_cast<int>(gen() % model.size());
      ASSERT_EQ(c.Item(i).Name(), model[static_cast<std::size_t>(i)].first) << "at step " << step;
      ASSERT_EQ(c.Item(i).Index(), i);
    }
    if (step % 7 == 0) {
      const std::string probe = name();
      ASSERT_EQ(c.IndexOf(probe), expect(probe)) << probe << " at step " << step;
      const THashCollectionItem* found = c.Find(probe);
      ASSERT_EQ(found ? found->Index() : -1, expect(probe)) << probe << " at step " << step;
      expect_named(probe, step);
    }
  }
  ASSERT_EQ(c.Count(), static_cast<int>(model.size()));
  for (std::size_t i = 0; i < model.size(); i += 13) ASSERT_EQ(c.IndexOf(model[i].first), expect(model[i].first));
  // Each bucket's chain runs from its last linked item to its first.
  std::vector<std::tuple<int, int, int>> by_order;  // bucket, link order, index
  for (std::size_t i = 0; i < model.size(); ++i)
    by_order.emplace_back(HashName(model[i].first), model[i].second, static_cast<int>(i));
  std::sort(by_order.rbegin(), by_order.rend());
  for (std::size_t k = 0; k < by_order.size();) {
    const int bucket = std::get<0>(by_order[k]);
    const THashCollectionItem* chained = c.BucketHead(static_cast<std::uint8_t>(bucket));
    for (; k < by_order.size() && std::get<0>(by_order[k]) == bucket; ++k) {
      ASSERT_NE(chained, nullptr) << "link order " << std::get<1>(by_order[k]);
      ASSERT_EQ(chained->Index(), std::get<2>(by_order[k])) << "link order " << std::get<1>(by_order[k]);
      chained = chained->NextInBucket();
    }
    EXPECT_EQ(chained, nullptr) << "bucket " << bucket;
  }
  c.Clear();
  EXPECT_EQ(c.IndexOf("pic1x.bmp"), -1);
}

TEST(THashCollection, LookupsMatchAPlainScanThroughAddsRenamesMovesAndDeletes) { CheckLookupsThroughRandomChanges(0); }

TEST(THashCollection, ARunsItemsMadeOnTheWayBehaveAsItemsAddedOneByOne) { CheckLookupsThroughRandomChanges(3000); }

// Thousands of items under each of three names, a run of them included.
TEST(THashCollection, ManyEqualNamesKeepTheirOrderThroughEveryChange) {
  CheckLookupsThroughRandomChanges(0, 3, 8000);
  CheckLookupsThroughRandomChanges(3000, 3, 8000);
}

// A run of names added at once is found exactly as the same names added one by one, duplicates
// and case variants included, whether the collection held items before or not.
TEST(THashCollection, NamesAddedInOneRunAreFoundAsIfAddedOneByOne) {
  std::mt19937 gen(5);
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Pic" + std::to_string(gen() % 1000) + (gen() % 2 ? "x" : "X"));
  for (const std::size_t before : {std::size_t{0}, std::size_t{700}}) {
    THashCollection one_by_one, in_a_run;
    for (std::size_t i = 0; i < before; ++i) {
      AddNamedItem(one_by_one, names[i]);
      AddNamedItem(in_a_run, names[i]);
    }
    for (std::size_t i = before; i < names.size(); ++i) AddNamedItem(one_by_one, names[i]);
    std::string block;
    std::vector<std::size_t> ends;
    for (std::size_t i = before; i < names.size(); ++i) ends.push_back((block += names[i]).size());
    EXPECT_EQ(in_a_run.AddNamedRun(std::move(block), ends), static_cast<int>(before));
    ASSERT_EQ(in_a_run.Count(), one_by_one.Count());
    // Lookups first, while the run's items are not made yet; then again below, once all are.
    for (int k = 0; k < 1200; ++k) {
      const std::string probe = "pic" + std::to_string(k) + (k % 2 ? "X" : "x");
      ASSERT_EQ(in_a_run.IndexOf(probe), one_by_one.IndexOf(probe)) << probe;
    }
    for (int i = 0; i < in_a_run.Count(); ++i) {
      ASSERT_EQ(in_a_run.Item(i).Name(), one_by_one.Item(i).Name());
      ASSERT_EQ(in_a_run.Item(i).Bucket(), one_by_one.Item(i).Bucket());
    }
    for (int k = 0; k < 1200; ++k) {
      const std::string probe = "pic" + std::to_string(k) + (k % 2 ? "X" : "x");
      ASSERT_EQ(in_a_run.IndexOf(probe), one_by_one.IndexOf(probe)) << probe;
    }
  }
}

// Items of a run name themselves from the collection's block: one taken out keeps its name after
// the collection is gone, a renamed one and one put back are found by their names, and an empty
// name in the middle of a run is a name like any other.
TEST(THashCollection, ItemsOfARunKeepTheirNamesWhenTakenOutRenamedOrPutBack) {
  std::unique_ptr<THashCollectionItem> taken;
  {
    THashCollection c;
    const std::vector<std::size_t> ends = {5, 5, 18, 23};
    EXPECT_EQ(c.AddNamedRun("Alphabravo-lengthyCharlXYZ", ends), 0);
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item(1).Name(), "");
    EXPECT_EQ(c.IndexOf(""), 1);
    EXPECT_EQ(c.Item(2).Name(), "bravo-lengthy");
    EXPECT_EQ(c.Item(3).Name(), "Charl");  // the bytes after the last end belong to no name
    c.Item(0).SetName("delta");
    EXPECT_EQ(c.IndexOf("DELTA"), 0);
    EXPECT_EQ(c.IndexOf("alpha"), -1);
    taken = c.Extract(2);
    EXPECT_EQ(c.IndexOf("bravo-lengthy"), -1);
    THashCollection other;
    other.Adopt(c.Extract(2));
    EXPECT_EQ(other.IndexOf("charl"), 0);
    c.Adopt(other.Extract(0));
    EXPECT_EQ(c.IndexOf("charl"), 2);
  }
  // Freed with the collection's blocks if it still pointed into them: ASan and the bytes tell.
  EXPECT_EQ(taken->Name(), "bravo-lengthy");
  EXPECT_EQ(taken->DisplayName(), "bravo-lengthy");
}

}  // namespace
}  // namespace vorn
