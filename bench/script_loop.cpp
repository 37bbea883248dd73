// Script loops end to end against Lua 5.4: each case is a page run by the interpreter (commands
// stepped, variables looked up by name, loop and branch commands jumping) and the same loop as a
// Lua chunk, both timed in the same run. "x_lua" is the page's time divided by Lua's (target: at
// most 4). Project variables are Lua globals, arrays Lua tables, a called page's locals Lua locals.
// Both sides' final values are checked against the loop computed natively; a wrong value fails
// the case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/call_man.h"
#include "engine/param_collection.h"
#include "engine/script_files.h"
#include "engine/script_page.h"
#include "engine/script_scene.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "nanos_per_call.h"

namespace {

using namespace vorn;
namespace flow = fixture::flow;
using fixture::PageCommand;
using fixture::PageWriter;

constexpr int kTurns = 100000;
constexpr std::uint8_t kLocalScope = 2;

std::string Turns() { return std::to_string(kTurns); }

// The scene of a story between two inputs: nothing queued, no component asked for.
class QuietScene final : public TScriptScene {
 public:
  TScriptObject* FindComponent(std::string_view) override { return nullptr; }
  TScriptObject* FindControl(std::string_view) override { return nullptr; }
  int IndexOfObject(const TScriptObject*) const override { return -1; }
  TScriptEventQueue& GetEventQueue() override { return queue_; }

 private:
  TPlainEventQueue queue_;
};

struct Expected {
  std::string name;
  long double value;
};

struct LoopCase {
  std::vector<std::pair<std::string, PageWriter>> pages;  // the first runs
  std::function<void(TParamCollection&)> declare;         // the project's variables
  std::string lua_setup;
  std::string lua_loop;
  std::vector<Expected> expected;  // globals after a run, on both sides
  int commands_per_turn;
};

PageWriter Page(std::vector<PageCommand> commands) {
  PageWriter page(110);
  for (auto& command : commands) page.Add(std::move(command));
  return page;
}

void Declare(TParamCollection& params, const char* name, std::uint8_t type, long double value) {
  auto& item = params.AddParam(type);
  item.SetName(name);
  if (type == PT_FLOAT) {
    item.SetAsFloat(value);
  } else {
    item.SetAsInt(static_cast<std::int32_t>(value));
  }
}

// The values the loop of the report leaves in a and f, computed natively.
struct ReportLoop {
  ReportLoop() {
    for (int i = 0; i < kTurns; ++i) {
      a = (a * 7 + 5) % 1000003;
      f = f * 1.0001L;
    }
  }
  std::int64_t a = 1;
  long double f = 1;
};

// The loop of the report: three assignments on project variables, counted by a While.
LoopCase Globals() {
  const ReportLoop want;
  LoopCase c;
  c.pages.emplace_back("loop.vsb", Page({flow::Calc("a = 1"), flow::Calc("s = 0"), flow::Calc("f = 1.0"),
                                         flow::WhileInit("i = 0"), flow::While("i < " + Turns(), 9),
                                         flow::Calc("a = (a * 7 + b) % 1000003", 1), flow::Calc("s = s + 1", 1),
                                         flow::Calc("f = f * 1.0001", 1), flow::WhileLoop("i = i + 1", 4, 1)}));
  c.declare = [](TParamCollection& params) {
    for (const char* name : {"i", "a", "s"}) Declare(params, name, PT_INT, 0);
    Declare(params, "b", PT_INT, 5);
    Declare(params, "f", PT_FLOAT, 0);
  };
  c.lua_setup = "i, a, b, s, f = 0, 0, 5, 0, 0.0";
  c.lua_loop = "a = 1 s = 0 f = 1.0 i = 0\n"
               "while i < " + Turns() + " do\n"
               "  a = (a * 7 + b) % 1000003\n"
               "  s = s + 1\n"
               "  f = f * 1.0001\n"
               "  i = i + 1\n"
               "end\n";
  c.expected = {{"a", static_cast<long double>(want.a)}, {"s", kTurns}, {"f", want.f}, {"i", kTurns}};
  c.commands_per_turn = 5;
  return c;
}

// An array of project variables, indexed by a computed subscript, and an If/Else on its element.
LoopCase ArrayBranch() {
  std::vector<std::int64_t> m(64, 0);
  std::int64_t count = 0;
  for (int i = 0; i < kTurns; ++i) {
    const int k = i % 64;
    m[k] += i;
    if (m[k] > 100000) {
      m[k] -= 100000;
    } else {
      ++count;
    }
  }
  std::int64_t total = 0;
  for (const std::int64_t v : m) total += v;
  LoopCase c;
  // The sum of the elements is taken by a second loop, so both sides report one number.
  c.pages.emplace_back(
      "loop.vsb",
      Page({flow::Calc("c = 0"), flow::WhileInit("i = 0"), flow::While("i < 64", 5), flow::Calc("m[i] = 0", 1),
            flow::WhileLoop("i = i + 1", 2, 1), flow::WhileInit("i = 0"), flow::While("i < " + Turns(), 14),
            flow::Calc("k = i % 64", 1), flow::Calc("m[k] = m[k] + i", 1), flow::If("m[k] > 100000", 1),
            flow::Calc("m[k] = m[k] - 100000", 2), flow::Else(1), flow::Calc("c = c + 1", 2),
            flow::WhileLoop("i = i + 1", 6, 1), flow::Calc("t = 0"), flow::WhileInit("i = 0"),
            flow::While("i < 64", 19), flow::Calc("t = t + m[i]", 1), flow::WhileLoop("i = i + 1", 16, 1)}));
  c.declare = [](TParamCollection& params) {
    for (const char* name : {"i", "k", "c", "t"}) Declare(params, name, PT_INT, 0);
    auto& m = params.AddParam(PT_INT);
    m.SetName("m");
    const std::int32_t dims[] = {64};
    m.SetDims(dims);
  };
  c.lua_setup = "i, k, c, t = 0, 0, 0, 0 m = {}";
  c.lua_loop = "c = 0 i = 0 while i < 64 do m[i] = 0 i = i + 1 end\n"
               "i = 0\n"
               "while i < " + Turns() + " do\n"
               "  k = i % 64\n"
               "  m[k] = m[k] + i\n"
               "  if m[k] > 100000 then\n"
               "    m[k] = m[k] - 100000\n"
               "  else\n"
               "    c = c + 1\n"
               "  end\n"
               "  i = i + 1\n"
               "end\n"
               "t = 0 i = 0 while i < 64 do t = t + m[i] i = i + 1 end\n";
  c.expected = {{"c", static_cast<long double>(count)}, {"t", static_cast<long double>(total)}};
  // While, k, m[k], If, one branch (Else passes over its block or the If skips to it), WhileLoop.
  c.commands_per_turn = 6;
  return c;
}

// The loop of the report on the locals of a called page; the results go back through globals.
LoopCase Locals() {
  const ReportLoop want;
  LoopCase c;
  c.pages.emplace_back("main.vsb", Page({flow::Call("sub.vsb", 0, "", {})}));
  c.pages.emplace_back(
      "sub.vsb",
      Page({flow::VarNew("i", PT_INT, "0", kLocalScope), flow::VarNew("a", PT_INT, "1", kLocalScope),
            flow::VarNew("b", PT_INT, "5", kLocalScope), flow::VarNew("s", PT_INT, "0", kLocalScope),
            flow::VarNew("f", PT_FLOAT, "1.0", kLocalScope), flow::WhileInit("i = 0"),
            flow::While("i < " + Turns(), 11), flow::Calc("a = (a * 7 + b) % 1000003", 1),
            flow::Calc("s = s + 1", 1), flow::Calc("f = f * 1.0001", 1), flow::WhileLoop("i = i + 1", 6, 1),
            flow::Calc("ra = a"), flow::Calc("rs = s"), flow::Calc("rf = f")}));
  c.declare = [](TParamCollection& params) {
    for (const char* name : {"ra", "rs"}) Declare(params, name, PT_INT, 0);
    Declare(params, "rf", PT_FLOAT, 0);
  };
  c.lua_setup = "ra, rs, rf = 0, 0, 0.0";
  c.lua_loop = "local function sub()\n"
               "  local i, a, b, s, f = 0, 1, 5, 0, 1.0\n"
               "  i = 0\n"
               "  while i < " + Turns() + " do\n"
               "    a = (a * 7 + b) % 1000003\n"
               "    s = s + 1\n"
               "    f = f * 1.0001\n"
               "    i = i + 1\n"
               "  end\n"
               "  ra, rs, rf = a, s, f\n"
               "end\n"
               "sub()\n";
  c.expected = {{"ra", static_cast<long double>(want.a)}, {"rs", kTurns}, {"rf", want.f}};
  c.commands_per_turn = 5;
  return c;
}

// Lua computes in doubles, the pages in extended floats: after 100,000 rounded products a float
// agrees to about ten digits.
bool Agrees(long double got, long double want) {
  return std::fabs(got - want) <= std::fabs(want) * 1e-9L;
}

struct Runner {
  explicit Runner(const LoopCase& c) : loop(c) {
    SetScriptScene(&scene);
    previous_files = SetScriptFiles(&files);
    loop.declare(params);
    for (const auto& [name, writer] : loop.pages) files.files[name] = writer.Bytes();
    lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, loop.lua_setup.c_str()) != LUA_OK || luaL_loadstring(lua, loop.lua_loop.c_str()) != LUA_OK) {
      error = lua_tostring(lua, -1);
      return;
    }
    chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  }
  ~Runner() {
    lua_close(lua);
    SetScriptFiles(previous_files);
    SetScriptScene(nullptr);
  }

  // One run of the first page as the player's frames would run it, until the script has ended.
  void RunPage() {
    callman.Call(loop.pages.front().first);
    for (int frame = 0; frame < 1000; ++frame) {
      callman.Run();
      TPage* page = callman.CurrentPage();
      if (page == nullptr || (!page->Contains(callman.Index()) && callman.Stack().Empty())) return;
    }
  }
  void RunLua() {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
      error = lua_tostring(lua, -1);
      lua_pop(lua, 1);
    }
  }

  // Empty when both sides hold the expected values.
  std::string Check() {
    if (!error.empty()) return error;
    for (const Expected& want : loop.expected) {
      TParamCollectionItem* item = params.FindParam(want.name);
      if (item == nullptr) return "page: no " + want.name;
      const long double ours = item->ParamType() == PT_FLOAT ? item->GetAsFloat() : item->GetAsInt();
      if (!Agrees(ours, want.value)) return "page: " + want.name + " = " + std::to_string(static_cast<double>(ours));
      lua_getglobal(lua, want.name.c_str());
      const long double theirs = lua_tonumber(lua, -1);
      lua_pop(lua, 1);
      if (!Agrees(theirs, want.value)) return "lua: " + want.name + " = " + std::to_string(static_cast<double>(theirs));
    }
    return {};
  }

  const LoopCase& loop;
  QuietScene scene;
  TMemoryScriptFiles files;
  TScriptFiles* previous_files = nullptr;
  TParamCollection params;
  TCallMan callman;
  lua_State* lua = nullptr;
  int chunk = LUA_NOREF;
  std::string error;
};

void RunCase(benchmark::State& state, const LoopCase& loop) {
  Runner runner(loop);
  for (auto _ : state) runner.RunPage();
  runner.RunLua();
  if (const std::string problem = runner.Check(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  // Same-run reference: alternating rounds, the best round of each kept.
  const int calls = static_cast<int>(std::max<benchmark::IterationCount>(state.iterations(), 2));
  double ours = 1e300;
  double theirs = 1e300;
  for (int round = 0; round < 3; ++round) {
    ours = std::min(ours, NanosPerCall([&] { runner.RunPage(); }, calls));
    theirs = std::min(theirs, NanosPerCall([&] { runner.RunLua(); }, calls));
  }
  if (const std::string problem = runner.Check(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const double commands = static_cast<double>(kTurns) * loop.commands_per_turn;
  state.counters["x_lua"] = ours / theirs;
  state.counters["ns_per_command"] = ours / commands;
  state.counters["lua_ns_per_turn"] = theirs / kTurns;
}

void BM_LoopGlobals(benchmark::State& state) { RunCase(state, Globals()); }
void BM_LoopArrayBranch(benchmark::State& state) { RunCase(state, ArrayBranch()); }
void BM_LoopLocals(benchmark::State& state) { RunCase(state, Locals()); }

BENCHMARK(BM_LoopGlobals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopArrayBranch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopLocals)->Unit(benchmark::kMillisecond);

}  // namespace
