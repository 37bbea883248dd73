// Saved games in the running player: save.dat lies beside the executable or in the data directory
// given as the first argument, a game saved in one run is listed in the next, and a save.dat that
// is no archive is shown in a box naming it and kept under another name while the story starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/form_view.h"
#include "app/player.h"
#include "engine/engine_values.h"
#include "engine/save_data.h"
#include "fixture/page_writer.h"
#include "player_harness.h"
#include "support/whole_file.h"

namespace vorn {
namespace {

using testing::HeadlessForm;
using testing::TempDir;
using testing::WriteProject;
using Bytes = std::vector<std::uint8_t>;

// A start page that saves the game in slot 1 with the caption "first".
fixture::PageWriter SavingStart() {
  fixture::PageWriter page;
  page.Add(std::move(fixture::PageCommand(38).Expr("1").Str("start.vsb").Int(0).Expr("\"first\"")));
  return page;
}

struct Layout {
  const char* name;
  bool data_argument;  // the data directory given as the first argument, else beside the executable
};

const Layout kLayouts[] = {{"exe", false}, {"arg", true}};

TEST(SavedGames, AGameSavedInOneRunIsListedInTheNext) {
  for (const Layout& layout : kLayouts) {
    TempDir exe(std::string("saved_exe_") + layout.name);
    TempDir data(std::string("saved_data_") + layout.name);
    const std::string& dir = layout.data_argument ? data.str() : exe.str();
    WriteProject(dir, testing::DefaultProject(), SavingStart());
    std::vector<std::string> arguments;
    if (layout.data_argument) arguments.push_back(data.str());
    {
      HeadlessForm form(exe.str(), arguments);
      form.form->FormCreate();
      ASSERT_NE(form.form->project(), nullptr);
      EXPECT_TRUE(form.form->project()->SlotCaptions().empty());
      form.form->RunFrame();
      form.form->FormClose();
      EXPECT_TRUE(form.headless.boxes.shown().empty()) << layout.name;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(dir) / "save.dat")) << layout.name;
    const std::string other = layout.data_argument ? exe.str() : data.str();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(other) / "save.dat")) << layout.name;

    HeadlessForm again(exe.str(), arguments);
    again.form->FormCreate();
    ASSERT_NE(again.form->project(), nullptr);
    const std::vector<TSlotCaption>& captions = again.form->project()->SlotCaptions();
    ASSERT_EQ(captions.size(), 1u) << layout.name;
    EXPECT_EQ(captions[0].slot, 1);
    EXPECT_EQ(captions[0].caption, "first");
  }
}

TEST(SavedGames, UnreadableSaveFileIsShownSetAsideAndTheStoryStarts) {
  for (const Layout& layout : kLayouts) {
    TempDir exe(std::string("unreadable_exe_") + layout.name);
    TempDir data(std::string("unreadable_data_") + layout.name);
    const std::string& dir = layout.data_argument ? data.str() : exe.str();
    WriteProject(dir, testing::DefaultProject(), SavingStart());
    const Bytes garbage = {'P', 'K', 3, 4, 0xFF, 0xFF, 0, 1, 2, 3};
    std::ofstream(dir + "save.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(garbage.data()), static_cast<std::streamsize>(garbage.size()));
    std::vector<std::string> arguments;
    if (layout.data_argument) arguments.push_back(data.str());

    HeadlessForm form(exe.str(), arguments);
    form.headless.boxes.Script(platform::MessageAnswer::kOk);
    form.form->FormCreate();
    ASSERT_EQ(form.headless.boxes.shown().size(), 1u) << layout.name;
    EXPECT_NE(form.headless.boxes.shown()[0].text.find("save.dat"), std::string::npos)
        << form.headless.boxes.shown()[0].text;
    EXPECT_EQ(form.headless.boxes.shown()[0].icon, platform::MessageIcon::kWarning);
    ASSERT_NE(form.form->project(), nullptr) << layout.name;
    EXPECT_FALSE(StopFlag) << layout.name;
    EXPECT_TRUE(form.form->project()->SlotCaptions().empty());
    EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat.damaged"), garbage) << layout.name;
    // The story runs and its save makes a fresh save.dat.
    form.form->RunFrame();
    form.form->FormClose();
    EXPECT_EQ(form.headless.boxes.shown().size(), 1u) << layout.name;
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(dir) / "save.dat")) << layout.name;
    TSaveData fresh(SaveFilePathIn(dir));
    fresh.ReadSlotCaptions();
    EXPECT_EQ(fresh.GetSlotCaption(1), "first") << layout.name;
    EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat.damaged"), garbage) << layout.name;
  }
}

}  // namespace
}  // namespace vorn
