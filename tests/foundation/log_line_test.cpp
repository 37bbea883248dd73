/*
 * Tests for LogLine and its listeners: while a test::LogRecorder or ScopedLogListener is alive it
 * hears each logged line, with line breaks folded into spaces. Lines from several threads must
 * arrive whole. Text in CP932 or UTF-8 must come out as UTF-8 through LogText, and ErrorText must
 * do the same for exception messages.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_line.h"
#include "foundation/system_texts.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

TEST(LogLine, ListenersGetOneLineEachWithBreaksFolded) {
  test::LogRecorder recorder;
  LogLine("first");
  // CR and LF each become one space, so "two\r\nparts" logs as "two  parts" with two spaces.
  LogLine("two\r\nparts");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{"first", "two  parts"}));
}

TEST(LogLine, AListenerStopsHearingWhenItGoes) {
  test::LogRecorder outer;
  {
    std::vector<std::string> inner_lines;
    ScopedLogListener inner([&](std::string_view line) { inner_lines.emplace_back(line); });
    LogLine("both");
    EXPECT_EQ(inner_lines.size(), 1u);
  }
  // The inner listener was destroyed at the closing brace, so only the outer one hears this line;
  // it has now heard two lines.
  LogLine("outer only");
  EXPECT_EQ(outer.Lines().size(), 2u);
}

TEST(LogLine, LinesFromSeveralThreadsArriveWhole) {
  test::LogRecorder recorder;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) LogLine("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> lines = recorder.Lines();
  // 4 threads of 100 lines each give 400, and each must start with "thread ".
  ASSERT_EQ(lines.size(), 400u);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

TEST(LogLine, LinesAreUtf8WhateverEncodingTheTextCameIn) {
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  const std::string sound_data = std::string(texts::kSoundDataInvalid);  // CP932
  const Case cases[] = {
      {"a system message in CP932", sound_data, "サウンドデータが不正です"},
      {"CP932 after plain text", "DirectSound did not start: " + sound_data,
       "DirectSound did not start: サウンドデータが不正です"},
      {"UTF-8 stays", "サウンドデータが不正です", "サウンドデータが不正です"},
      {"a host path in UTF-8 stays", "/home/ユーザー/save.dat: no such file", "/home/ユーザー/save.dat: no such file"},
      {"plain text stays", "plain text", "plain text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogText(c.text), c.logged) << c.what;
    // A fresh recorder for each case, so it holds only that case's one line.
    test::LogRecorder recorder;
    LogLine(c.text);
    EXPECT_EQ(recorder.Lines(), std::vector<std::string>{c.logged}) << c.what;
  }
  EXPECT_EQ(ErrorText(Exception(sound_data)), "サウンドデータが不正です");
  EXPECT_EQ(ErrorText(std::runtime_error("/tmp/データ: permission denied")), "/tmp/データ: permission denied");
}

}  // namespace
}  // namespace vorn
