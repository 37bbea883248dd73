// Saved games in the running player: save.dat lies beside the executable or in the data directory
// given as the first argument, a game saved in one run is listed in the next, and a save.dat that
// is no archive is shown in a box naming it and kept under another name while the story starts;
// one whose status entry alone is damaged keeps its saved games and starts the status afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/form_view.h"
#include "app/player.h"
#include "components/pelk_collection.h"
#include "components/scene_globals.h"
#include "components/vorn_read_list.h"
#include "engine/engine_values.h"
#include "engine/save_data.h"
#include "engine/script_error.h"
#include "fixture/page_writer.h"
#include "foundation/archive.h"
#include "foundation/system_texts.h"
#include "player_harness.h"
#include "support/record_bytes.h"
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

// The members of an archive file, inflated, in directory order.
std::vector<std::pair<std::string, Bytes>> Members(const std::string& path) {
  TVrFileCollection archive;
  archive.Open(path);
  std::vector<std::pair<std::string, Bytes>> members;
  for (int i = 0; i + 1 < archive.Count(); ++i) {
    const std::string name(archive.GetItem(i).Name());
    TMemoryStream data;
    archive.LoadToStream(data, name);
    members.emplace_back(name, data.Bytes());
  }
  return members;
}

void WriteMembers(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& members) {
  TVrFileCollection archive;
  for (const auto& [name, data] : members) archive.AddMemoryFile(name).own_data->WriteBuffer(data.data(), data.size());
  TMemoryStream out;
  archive.SaveToStream(out);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(out.Memory()), static_cast<std::streamsize>(out.Size()));
}

// A save.dat of a real run whose status entry is then damaged, beside a game entry whose caption
// does not read: the story starts with the saved game and without the damaged one, every part of
// the status as on a first start, the file as it was and a copy of it; at the end the status
// entry is written anew and the game entries stay.
TEST(SavedGames, DamagedStatusEntryKeepsTheSavedGameAndStartsTheStatusAfresh) {
  const auto header = [] {
    test::RecordBytes status;
    for (const char c : std::string("Status103")) status.U8(static_cast<std::uint8_t>(c));
    return status;
  };
  // No variables; one page in the read registry, no pending line; dithering on; then a table
  // count the bytes cannot hold, so that the registry and the image cache were read already.
  const Bytes read_then_broken = header()
                                     .I32(0)
                                     .I32(1)
                                     .Str("start.vsb")
                                     .I32(1)
                                     .I32(3)
                                     .I32(0)
                                     .Str("")
                                     .I32(0)
                                     .I32(0)
                                     .Str("")
                                     .U8(1)
                                     .I32(100)
                                     .I32(0x7FFFFFFF)
                                     .bytes;
  struct Case {
    const char* what;
    Bytes status;
  };
  const Case cases[] = {
      {"a variable count of 0x7fffffff", header().I32(0x7FFFFFFF).bytes},
      {"status tables that do not read", read_then_broken},
  };
  const Bytes bad_caption = test::RecordBytes{}.I32(kGameSaveVersion).I32(0x7FFFFFFF).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir exe("status_damaged_exe");
    const std::string dir = exe.str();
    WriteProject(dir, testing::DefaultProject(), SavingStart());
    {
      HeadlessForm form(dir);
      form.form->FormCreate();
      form.form->RunFrame();
      form.form->FormClose();
    }
    std::vector<std::pair<std::string, Bytes>> members = Members(dir + "save.dat");
    Bytes slot1;
    for (auto& [name, data] : members) {
      if (name == "STATUSSAVEDATA") data = c.status;
      if (name == "GAMESAVEDATA1") slot1 = data;
    }
    ASSERT_FALSE(slot1.empty());
    members.emplace_back("GAMESAVEDATA3", bad_caption);
    WriteMembers(dir + "save.dat", members);
    const Bytes before = testing::ReadWholeFile(dir + "save.dat");

    HeadlessForm form(dir);
    form.headless.boxes.Script(platform::MessageAnswer::kOk);
    form.form->FormCreate();
    ASSERT_NE(form.form->project(), nullptr);
    ASSERT_EQ(form.headless.boxes.shown().size(), 1u);
    EXPECT_EQ(form.headless.boxes.shown()[0].text,
              FormatText(texts::kSaveStatusResetCopyFormat, "save.dat.damaged"));
    EXPECT_FALSE(StopFlag);
    const std::vector<TSlotCaption>& captions = form.form->project()->SlotCaptions();
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].slot, 1);
    EXPECT_EQ(captions[0].caption, "first");
    ASSERT_NE(TextRead, nullptr);
    EXPECT_FALSE(TextRead->IsRead("start.vsb", 3, 0));
    ASSERT_NE(PelkMan, nullptr);
    EXPECT_FALSE(PelkMan->GetCGDither());
    EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat"), before);
    EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat.damaged"), before);

    form.form->RunFrame();  // the story saves slot 1 again
    form.form->FormClose();
    EXPECT_EQ(form.headless.boxes.shown().size(), 1u);
    EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat.damaged"), before);
    bool status_written = false;
    for (const auto& [name, data] : Members(dir + "save.dat")) {
      if (name == "GAMESAVEDATA3") {
        EXPECT_EQ(data, bad_caption);
      }
      if (name == "STATUSSAVEDATA") status_written = data != c.status;
    }
    EXPECT_TRUE(status_written);
    HeadlessForm again(dir);
    again.form->FormCreate();
    EXPECT_TRUE(again.headless.boxes.shown().empty());
    ASSERT_NE(again.form->project(), nullptr);
    EXPECT_EQ(again.form->project()->SlotCaptions().size(), 1u);
  }
}

// A project that saves no status (its status-save flag off) and a save.dat whose status entry does
// not read: the first start copies the file and tells of it, and its end leaves the damaged entry
// out of save.dat, so the starts after it neither copy nor tell; the saved game stays as it was.
TEST(SavedGames, DamagedStatusIsCopiedAndToldOnceWhenTheProjectSavesNoStatus) {
  TempDir exe("status_off_exe");
  const std::string dir = exe.str();
  fixture::ProjectWriter project = testing::DefaultProject();
  WriteProject(dir, project, SavingStart());
  {
    HeadlessForm form(dir);
    form.form->FormCreate();
    form.form->RunFrame();
    form.form->FormClose();
  }
  std::vector<std::pair<std::string, Bytes>> members = Members(dir + "save.dat");
  std::vector<std::pair<std::string, Bytes>> games;
  for (auto& [name, data] : members) {
    if (name == "STATUSSAVEDATA") {
      // "Status103", then a variable count no file holds.
      data = {'S', 't', 'a', 't', 'u', 's', '1', '0', '3', 0xFF, 0xFF, 0xFF, 0x7F};
    } else {
      games.emplace_back(name, data);
    }
  }
  ASSERT_EQ(games.size(), 1u);
  WriteMembers(dir + "save.dat", members);
  const Bytes before = testing::ReadWholeFile(dir + "save.dat");
  project.status_save = false;
  WriteProject(dir, project);  // an empty start page: no game is saved

  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    HeadlessForm form(dir);
    form.headless.boxes.Script(platform::MessageAnswer::kOk);
    form.form->FormCreate();
    ASSERT_NE(form.form->project(), nullptr);
    ASSERT_EQ(form.headless.boxes.shown().size(), start == 1 ? 1u : 0u);
    if (start == 1) {
      EXPECT_EQ(form.headless.boxes.shown()[0].text, FormatText(texts::kSaveStatusResetCopyFormat, "save.dat.damaged"));
    }
    EXPECT_EQ(form.form->project()->SlotCaptions().size(), 1u);
    form.form->RunFrame();
    form.form->FormClose();
    EXPECT_EQ(Members(dir + "save.dat"), games);
  }
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("save.dat.", 0) == 0) copies.push_back(name);
  }
  EXPECT_EQ(copies, std::vector<std::string>{"save.dat.damaged"});
  EXPECT_EQ(testing::ReadWholeFile(dir + "save.dat.damaged"), before);
}

}  // namespace
}  // namespace vorn
