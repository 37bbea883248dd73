// Which variable a lookup by name finds, and the order a set of variables is written in, over
// random sets checked against plain scans kept here.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "engine/param_collection.h"
#include "engine/param_var.h"
#include "engine/typed_params.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace {

using namespace vorn;

// The writer as it was before: passes over the records left from the last to the first, each
// taking what waits for nothing or for a name written already, until a pass takes none; the
// rest then goes out from the last to the first.
std::vector<std::uint8_t> PassByPassRecords(std::vector<const TParamCollectionItem*> items) {
  TMemoryStream stream;
  WriteIntToStream(stream, static_cast<std::int32_t>(items.size()));
  std::vector<std::string_view> written;
  const auto was_written = [&written](std::string_view name) {
    return std::any_of(written.begin(), written.end(), [name](std::string_view w) { return Cp932SameText(w, name); });
  };
  while (!items.empty()) {
    bool wrote_any = false;
    for (std::size_t k = items.size(); k-- > 0;) {
      const TParamCollectionItem* item = items[k];
      if (const TParamVar* ref = item->Value().AsReference()) {
        const TValueHolder* target = ref->Target();
        if (target != nullptr && target->HeldValue() != nullptr && target->HeldValue()->AsReference() != nullptr &&
            !was_written(target->HeldName())) {
          continue;
        }
      }
      item->SaveToStream(stream);
      written.push_back(item->Name());
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
      wrote_any = true;
    }
    if (!wrote_any) {
      for (std::size_t k = items.size(); k-- > 0;) items[k]->SaveToStream(stream);
      break;
    }
  }
  return stream.Bytes();
}

std::vector<const TParamCollectionItem*> Written(const TParamCollection& params, bool status) {
  std::vector<const TParamCollectionItem*> items;
  for (int i = 0; i < params.Count(); ++i) {
    const auto& item = params.GetItem(i);
    if (!item.IsSystem() && item.IsStatus() == status) items.push_back(&item);
  }
  return items;
}

// A random set: plain values and arrays of every class, references to anything (references
// included, so chains both ways, cycles, references to themselves, to status and system
// variables, to nothing), names drawn from few so that many are equal but for case, in every
// scope at several depths.
void FillRandomSet(TParamCollection& params, std::mt19937& gen, int count, int names) {
  std::vector<TParamCollectionItem*> references;
  for (int i = 0; i < count; ++i) {
    const int kind = static_cast<int>(gen() % 7);
    const std::uint8_t type = kind >= 4 ? std::uint8_t{PT_NONE} : static_cast<std::uint8_t>(PT_INT + kind);
    auto& item = params.AddParam(type);
    std::string name = "v" + std::to_string(gen() % static_cast<unsigned>(names));
    if (gen() % 3 == 0) name[0] = 'V';
    item.SetName(name);
    if (type == PT_INT && gen() % 3 == 0) {
      const std::int32_t extents[] = {2, 3};
      item.SetDims(extents);
      item.SetIntAt(4, static_cast<std::int32_t>(gen() % 100));
    } else if (type == PT_STR) {
      item.SetAsString(name + "!");
    } else if (type == PT_INT) {
      item.SetAsInt(static_cast<std::int32_t>(gen() % 100));
    }
    params.SetCurrentFrameId(static_cast<std::int32_t>(gen() % 3));
    item.ApplyScope(static_cast<TVarScope>(gen() % 4), params.CurrentFrameId());
    if (type == PT_NONE) references.push_back(&item);
  }
  for (TParamCollectionItem* reference : references) {
    if (gen() % 8 == 0) continue;  // unresolved
    static_cast<TParamVar&>(reference->Value()).Link(&params.GetItem(static_cast<int>(gen() % params.Count())));
  }
}

TEST(ParamSetOrder, RecordsGoOutInTheOrderOfThePassByPassWriter) {
  std::mt19937 gen(2024);
  int sets = 0;
  for (const auto& [count, names, repeat] : {std::tuple{0, 1, 1}, std::tuple{1, 1, 10}, std::tuple{6, 2, 300},
                                            std::tuple{25, 4, 300}, std::tuple{25, 40, 300}, std::tuple{120, 10, 60},
                                            std::tuple{400, 150, 10}}) {
    for (int r = 0; r < repeat; ++r, ++sets) {
      TParamCollection params;
      FillRandomSet(params, gen, count, names);
      TMemoryStream game;
      params.SaveGame(game);
      const std::vector<std::uint8_t> expected_game = PassByPassRecords(Written(params, false));
      ASSERT_GE(game.Bytes().size(), expected_game.size());
      ASSERT_TRUE(std::equal(expected_game.begin(), expected_game.end(), game.Bytes().begin()))
          << "game variables of set " << sets << " (" << count << " variables of " << names << " names)";
      TMemoryStream status;
      params.SaveStatus(status);
      ASSERT_EQ(status.Bytes(), PassByPassRecords(Written(params, true)))
          << "status variables of set " << sets << " (" << count << " variables of " << names << " names)";
    }
  }
}

// Chains of references each way round, in one set with what they wait for: references that wait
// for a name written later in the same pass, and ones that wait for a pass more each.
TEST(ParamSetOrder, ChainsOfReferencesGoOutAsThePassByPassWriterPutsThem) {
  for (const bool forward : {false, true}) {
    TParamCollection params;
    std::vector<TParamCollectionItem*> chain;
    auto& end = params.AddParam(PT_INT);
    end.SetName("x");
    for (int i = 0; i < 40; ++i) {
      auto& item = params.AddParam(PT_NONE);
      item.SetName("r" + std::to_string(i));
      chain.push_back(&item);
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
      TParamCollectionItem* target = forward ? (i + 1 < chain.size() ? chain[i + 1] : &end) : (i > 0 ? chain[i - 1] : &end);
      static_cast<TParamVar&>(chain[i]->Value()).Link(target);
    }
    TMemoryStream game;
    params.SaveGame(game);
    const std::vector<std::uint8_t> expected = PassByPassRecords(Written(params, false));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), game.Bytes().begin())) << (forward ? "forward" : "backward");
  }
}

// Lookups against a plain scan in link order: a local of the current depth (the last linked),
// else the first linked non-local; and what VarNew asks for. Through declarations in every scope,
// renames, scope changes, depth changes, frames freed and items freed.
TEST(ParamSetOrder, LookupsFindWhatAScanInLinkOrderFinds) {
  std::mt19937 gen(99);
  TParamCollection params;
  std::vector<std::pair<TParamCollectionItem*, int>> linked;  // item, link order
  int links = 0;
  const auto name = [&gen] {
    std::string n = "n" + std::to_string(gen() % 12);
    if (gen() % 2 == 0) n[0] = 'N';
    return n;
  };
  const auto relinked = [&](TParamCollectionItem* item) {
    for (auto& [held, order] : linked) {
      if (held == item) order = ++links;
    }
  };
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(gen() % 10);
    if (op < 4 || linked.empty()) {
      auto& item = params.AddParam(PT_INT);
      item.SetName(name());
      item.ApplyScope(static_cast<TVarScope>(gen() % 4), params.CurrentFrameId());
      linked.emplace_back(&item, ++links);
    } else if (op == 4) {
      auto* item = linked[gen() % linked.size()].first;
      const std::string renamed = name();
      if (renamed != item->Name()) {
        item->SetName(renamed);
        relinked(item);
      }
    } else if (op == 5) {
      linked[gen() % linked.size()].first->SetLocalFlag(static_cast<std::uint8_t>(gen() % 2));
    } else if (op == 6) {
      params.SetCurrentFrameId(static_cast<std::int32_t>(gen() % 4));
    } else if (op == 7) {
      const auto at = linked.begin() + static_cast<std::ptrdiff_t>(gen() % linked.size());
      TParamCollectionItem* item = at->first;
      linked.erase(at);
      params.FreeItem(*item);
    } else if (op == 8 && gen() % 10 == 0) {
      const auto frame = static_cast<std::int32_t>(gen() % 4);
      std::erase_if(linked, [frame](const auto& entry) { return entry.first->FrameId() == frame; });
      params.FreeFrame(frame);
    } else {
      linked[gen() % linked.size()].first->SetFrameId(static_cast<std::int32_t>(gen() % 4) - 1);
    }
    const std::string probe = name();
    std::vector<std::pair<int, TParamCollectionItem*>> same;  // link order, item
    for (const auto& [item, order] : linked) {
      if (Cp932SameText(item->Name(), probe)) same.emplace_back(order, item);
    }
    std::sort(same.begin(), same.end());
    const auto current = [&](const TParamCollectionItem* item) {
      return item->IsLocal() && item->FrameId() == params.CurrentFrameId();
    };
    TParamCollectionItem* expected = nullptr;
    TParamCollectionItem* scoped_local = nullptr;
    TParamCollectionItem* scoped_other = nullptr;
    for (const auto& [order, item] : same) {
      if (current(item)) scoped_local = item;
      if (!item->IsLocal()) {
        if (expected == nullptr) expected = item;
        scoped_other = item;
      }
    }
    if (scoped_local != nullptr) expected = scoped_local;
    ASSERT_EQ(params.FindParam(probe), expected) << probe << " at step " << step;
    ASSERT_EQ(params.FindScoped(probe, true), scoped_local) << probe << " at step " << step;
    ASSERT_EQ(params.FindScoped(probe, false), scoped_other) << probe << " at step " << step;
  }
}

}  // namespace
