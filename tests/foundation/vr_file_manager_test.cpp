/*
 * Exercises TVrFileManager and its helpers: mounting archives, the order in which a name is looked
 * up (override folder under the base directory, archives in mount order, CD roots), the cache of
 * loaded files, extraction of members to temporary files under locks, and the disc prompts. Each
 * fixture test builds real archive files with the archive fixture inside a fresh TempFolder and
 * feeds CD roots through a HeadlessCdRootSource. RefreshCdRoots is called before plain lookups use
 * new roots. FindDisc and AskForDisc are called with no refresh. TVrCacheList, TVrLockList,
 * ExtractArchivePath and the mount-table parser are also tested on their own.
 */
#include "foundation/vr_file_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "fixture/archive_fixture.h"
#include "foundation/host_names.h"
#include "foundation/install_set.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "foundation/vr_test_support.h"
#include "platform/cd_roots.h"

namespace vorn {
namespace {

using fixture::ArchivePlan;
using fixture::Bytes;
using fixture::MakeMember;
using testing::Pattern;
using testing::TempFolder;

// Turns text into the byte vector that Load and the archive fixture work with, so loaded contents
// can be compared with a literal.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Members are built in declaration order, so cd_roots_ exists before manager_ takes its address.
// They are destroyed in reverse, so the manager goes before the root source and the temporary
// folder it may still refer to.
class VrFileManagerTest : public ::testing::Test {
 protected:
  // An archive file of named members (compressed unless the name ends in ".ogg").
  std::string MakeArchive(const std::string& leaf, const std::vector<std::pair<std::string, Bytes>>& members) {
    // The plan passes 1 for compressed members and -1 for names ending in ".ogg". The size check
    // means a bare ".ogg" of four characters is still compressed.
    ArchivePlan plan;
    for (const auto& [name, data] : members) {
      const bool stored = name.size() > 4 && name.substr(name.size() - 4) == ".ogg";
      plan.members.push_back(MakeMember(name, data, stored ? -1 : 1));
    }
    const std::string path = dir_.Path(leaf);
    // Leaves such as "one/game.dat" need their subfolder made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    fixture::WriteWholeFile(path, fixture::BuildArchive(plan));
    return path;
  }

  // Each load also checks that LoadToStream rewinds the stream to 0 after filling it.
  Bytes Load(std::string_view name) {
    TMemoryStream out;
    manager_.LoadToStream(out, name);
    EXPECT_EQ(out.Position(), 0);
    return out.Bytes();
  }

  TempFolder dir_;
  platform::HeadlessCdRootSource cd_roots_;
  TVrFileManager manager_{&cd_roots_};
};

// A backslash is appended to a Windows-style path. A path already ending in "/" is kept as it is,
// and an empty base stays empty.
TEST_F(VrFileManagerTest, BaseDirectoryGetsATrailingDelimiter) {
  manager_.SetBaseDir("C:\\game");
  EXPECT_EQ(manager_.BaseDir(), "C:\\game\\");
  manager_.SetBaseDir("/data/");
  EXPECT_EQ(manager_.BaseDir(), "/data/");
  manager_.SetBaseDir("");
  EXPECT_EQ(manager_.BaseDir(), "");
}

// AddArchive returns the new slot index. One nameless collection is allowed, and a second is
// refused with -1. The same file path mounts again in a new slot.
TEST_F(VrFileManagerTest, TheSameArchiveMountsTwiceButNotASecondNamelessOne) {
  const std::string game = MakeArchive("game.dat", {{"a.txt", Text("a")}});
  EXPECT_EQ(manager_.AddArchive(""), 0);
  EXPECT_EQ(manager_.AddArchive(""), -1);
  EXPECT_EQ(manager_.AddArchive(game), 1);
  EXPECT_EQ(manager_.AddArchive(game), 2);
}

TEST_F(VrFileManagerTest, ExistsAsksArchivesThenOverrideThenCdRoots) {
  std::filesystem::create_directories(dir_.Path("plain"));
  std::filesystem::create_directories(dir_.Path("cd"));
  testing::WriteWholeFile(dir_.Path("plain/over.txt"), "o");
  testing::WriteWholeFile(dir_.Path("cd/disc.txt"), "d");
  manager_.AddArchive(MakeArchive("game.dat", {{"Data\\in.txt", Text("i")}}));
  cd_roots_.SetRoots({dir_.Path("cd") + "/"});
  manager_.RefreshCdRoots();

  // An empty name is never found. Archive names match without regard to case: "data\\IN.TXT" finds
  // the member "Data\\in.txt".
  EXPECT_FALSE(manager_.Exists(""));
  EXPECT_TRUE(manager_.Exists("data\\IN.TXT"));
  EXPECT_FALSE(manager_.Exists("over.txt"));  // no override directory yet
  manager_.SetBaseDir(dir_.Path("plain"));
  EXPECT_TRUE(manager_.Exists("OVER.txt"));
  EXPECT_TRUE(manager_.Exists("disc.txt"));
  EXPECT_FALSE(manager_.Exists("nowhere.txt"));
}

TEST_F(VrFileManagerTest, LoadOrderOverrideThenArchivesInMountOrderThenCdRoots) {
  std::filesystem::create_directories(dir_.Path("plain"));
  std::filesystem::create_directories(dir_.Path("cd"));
  testing::WriteWholeFile(dir_.Path("plain/both.txt"), "plain");
  testing::WriteWholeFile(dir_.Path("cd/cd.txt"), "cd");
  manager_.AddArchive(MakeArchive("one/game.dat", {{"both.txt", Text("one")}, {"two.txt", Text("one")}}));
  manager_.AddArchive(MakeArchive("two/game.dat", {{"two.txt", Text("two")}, {"only2.txt", Text("2")}}));
  // The root here has no trailing "/", unlike the earlier test, so both spellings of a root are
  // accepted.
  cd_roots_.SetRoots({dir_.Path("cd")});
  manager_.RefreshCdRoots();
  manager_.SetBaseDir(dir_.Path("plain"));

  // The override file beats the archive member of the same name. Of the two archives, the one
  // mounted first answers "two.txt".
  EXPECT_EQ(Load("both.txt"), Text("plain"));
  EXPECT_EQ(Load("two.txt"), Text("one"));
  EXPECT_EQ(Load("only2.txt"), Text("2"));
  EXPECT_EQ(Load("cd.txt"), Text("cd"));
  try {
    Load("none.txt");
    FAIL();
  } catch (const EVrFileNotFound& error) {
    // The message is the requested name followed by the file-not-found text with its first two
    // characters dropped.
    EXPECT_EQ(std::string(error.what()), "none.txt" + std::string(texts::kFileNotFoundFormat).substr(2));
  }
  // A missing name leaves no cache entry behind.
  for (const auto& entry : manager_.Cache().Entries()) EXPECT_NE(entry.name, "NONE.TXT");
}

// The cache is keyed regardless of case: the rewritten file is not read again until its entry is
// removed.
TEST_F(VrFileManagerTest, ASecondLoadComesFromTheCache) {
  std::filesystem::create_directories(dir_.Path("plain"));
  testing::WriteWholeFile(dir_.Path("plain/page.vsb"), "first");
  manager_.SetBaseDir(dir_.Path("plain"));
  EXPECT_EQ(Load("page.vsb"), Text("first"));
  testing::WriteWholeFile(dir_.Path("plain/page.vsb"), "second");
  EXPECT_EQ(Load("PAGE.VSB"), Text("first"));
  manager_.Cache().Remove("page.vsb");
  EXPECT_EQ(Load("page.vsb"), Text("second"));
}

// A nameless collection holds a memory file with its own data and an entry with no data stream.
// Lookup of that entry falls through to the next archive. Memory files and empty members leave no
// cache entry.
TEST_F(VrFileManagerTest, OwnDataEmptyMembersAndArchivesWithoutDataStream) {
  auto nameless = std::make_unique<TVrFileCollection>();
  nameless->Open("");
  nameless->AddMemoryFile("mem:").own_data->WriteBuffer("in memory", 9);
  nameless->Add("shadow.txt");  // no data stream: the next archive answers
  manager_.AddCollection(std::move(nameless));
  manager_.AddArchive(MakeArchive("game.dat", {{"shadow.txt", Text("real")}, {"empty.ogg", Bytes()}}));

  EXPECT_EQ(Load("mem:"), Text("in memory"));
  EXPECT_EQ(Load("shadow.txt"), Text("real"));
  EXPECT_TRUE(Load("empty.ogg").empty());
  for (const auto& entry : manager_.Cache().Entries()) {
    EXPECT_NE(entry.name, "MEM:");
    EXPECT_NE(entry.name, "EMPTY.OGG");
  }
}

TEST_F(VrFileManagerTest, CorruptMembersAreNeitherCachedNorHandedOut) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("bad.vsb", Pattern(5000), 1));
  // Only the first 20 stored bytes of the compressed member are kept, so decoding fails. The
  // output stream must stay empty and nothing may be cached.
  plan.members[0].stored_bytes.resize(20);
  fixture::WriteWholeFile(dir_.Path("game.dat"), fixture::BuildArchive(plan));
  manager_.AddArchive(dir_.Path("game.dat"));
  TMemoryStream out;
  EXPECT_THROW(manager_.LoadToStream(out, "bad.vsb"), EVrArchiveError);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(manager_.Cache().Count(), 0);
}

TEST_F(VrFileManagerTest, OpenRangeOverrideArchiveAndCdRoot) {
  std::filesystem::create_directories(dir_.Path("plain"));
  std::filesystem::create_directories(dir_.Path("cd"));
  testing::WriteWholeFile(dir_.Path("plain/over.ogg"), "override");
  testing::WriteWholeFile(dir_.Path("cd/disc.ogg"), "on the disc");
  manager_.AddArchive(MakeArchive("game.dat", {{"bgm.ogg", Pattern(3000)}, {"over.ogg", Text("member")}}));
  cd_roots_.SetRoots({dir_.Path("cd") + "/"});
  manager_.RefreshCdRoots();
  manager_.SetBaseDir(dir_.Path("plain"));

  // Reads exactly Size() bytes, so each opened range must report the length of the file or member
  // alone.
  auto read_all = [](TStream& stream) {
    Bytes out(static_cast<std::size_t>(stream.Size()));
    stream.ReadBuffer(out.data(), out.size());
    return out;
  };
  std::unique_ptr<TStream> stream;
  manager_.OpenRange(stream, "over.ogg");
  EXPECT_EQ(read_all(*stream), Text("override"));
  manager_.OpenRange(stream, "BGM.OGG");
  EXPECT_EQ(read_all(*stream), Pattern(3000));
  manager_.OpenRange(stream, "disc.ogg");
  EXPECT_EQ(read_all(*stream), Text("on the disc"));
  EXPECT_THROW(manager_.OpenRange(stream, "none.ogg"), EVrFileNotFound);
}

// A local manager is used so that its destruction at the end of the block can be checked. Once it
// is gone, the extracted files and their temporary folder must be gone too.
TEST_F(VrFileManagerTest, ExtractionNamesReusesAndDeletesTemporaryFiles) {
  std::string first_path;
  {
    platform::HeadlessCdRootSource roots;
    TVrFileManager manager(&roots);
    manager.AddArchive(MakeArchive("game.dat", {{"movie\\op.mpg", Pattern(2000)},
                                                {"se.wav", Pattern(100, 3)},
                                                {"big.ogg", Pattern(3 << 20, 4)}}));
    first_path = manager.GetRealFileName("movie\\op.mpg");
    // Temporary names are "~vo", the lock id as eight hex digits, then the member's extension.
    EXPECT_EQ(first_path, manager.TempDir() + "~vo00000000.mpg");
    // Asking again for the same name reuses the extraction and raises its lock count instead of
    // writing a new file.
    EXPECT_EQ(manager.GetRealFileName("movie\\op.mpg"), first_path);
    EXPECT_EQ(manager.Locks().Count(), 1);
    EXPECT_EQ(manager.Locks().GetLock(0)->lock_count, 2);
    // Lock names are compared case-sensitively: another spelling is another extraction.
    EXPECT_EQ(manager.GetRealFileName("MOVIE\\OP.MPG"), manager.TempDir() + "~vo00000001.MPG");
    const std::string big = manager.GetRealFileName("big.ogg");
    EXPECT_EQ(big, manager.TempDir() + "~vo00000002.ogg");
    EXPECT_EQ(testing::ReadWholeFile(*FindHostPath(first_path)), Pattern(2000));
    // A member of 3 MiB is extracted whole, byte for byte.
    EXPECT_EQ(testing::ReadWholeFile(*FindHostPath(big)), Pattern(3 << 20, 4));
    // A name found nowhere comes back unchanged instead of raising an error.
    EXPECT_EQ(manager.GetRealFileName("not-there.wav"), "not-there.wav");
    std::filesystem::create_directories(dir_.Path("plain"));
    testing::WriteWholeFile(dir_.Path("plain/se.wav"), "plain");
    manager.SetBaseDir(dir_.Path("plain"));
    // A file in the override folder is returned by its own path, with no extraction.
    EXPECT_EQ(manager.GetRealFileName("se.wav"), manager.BaseDir() + "se.wav");
  }
  EXPECT_FALSE(std::filesystem::exists(first_path));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(first_path).parent_path()));
}

TEST_F(VrFileManagerTest, FailedExtractionDropsItsLockAndFile) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("bad.mpg", Pattern(5000), 1));
  // The member is cut to 30 bytes so that extraction fails midway. The lock must be dropped and
  // the partial file deleted, leaving the temporary folder empty.
  plan.members[0].stored_bytes.resize(30);
  fixture::WriteWholeFile(dir_.Path("game.dat"), fixture::BuildArchive(plan));
  manager_.AddArchive(dir_.Path("game.dat"));
  EXPECT_THROW(manager_.GetRealFileName("bad.mpg"), EVrArchiveError);
  EXPECT_EQ(manager_.Locks().Count(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(*FindHostPath(manager_.TempDir())));
}

TEST_F(VrFileManagerTest, TemporaryFolderThatCannotBeMadeRaisesTheSystemText) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // TMPDIR points at a nested folder that does not exist, so the work folder cannot be created.
  // The old value is put back afterwards, or the variable is unset if there was none.
  setenv("TMPDIR", dir_.Path("missing/folder").c_str(), 1);
  manager_.AddArchive(MakeArchive("game.dat", {{"a.mpg", Text("a")}}));
  try {
    manager_.GetRealFileName("a.mpg");
    ADD_FAILURE();
  } catch (const EVrTempFileError& error) {
    EXPECT_EQ(std::string(error.what()), texts::kWorkFileCannotBeCreated);
  }
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(manager_.Locks().Count(), 0);
}

TEST_F(VrFileManagerTest, ReleasedLocksAreDeletedByTheFrameHousekeeping) {
  manager_.AddArchive(MakeArchive("game.dat", {{"a.mpg", Text("a")}}));
  const std::string path = manager_.GetRealFileName("a.mpg");
  // Releasing with 100 starts a delay that Tick counts down. After 60 the file remains; after
  // another 40, making 100, it is deleted and the released list is empty.
  manager_.Locks().Release(0, 100);
  manager_.Tick(60);
  EXPECT_TRUE(FindHostPath(path).has_value());
  manager_.Tick(40);
  EXPECT_FALSE(FindHostPath(path).has_value());
  EXPECT_EQ(manager_.Locks().ReleasedCount(), 0);
}

TEST(VrFileManagerPaths, ExtractArchivePath) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"C:\\game\\data.dat", "C:\\game\\"}, {"C:data.dat", "C:"},          {"\\\\server\\share\\x", "\\\\server\\share\\"},
      {"data\\bgm\\op.ogg", "data\\bgm\\"}, {"op.ogg", ""},                {"/home/u/game.dat", "/home/u/"},
      {"\x83\x5C.ogg", ""},                 {"\x83\x5C\\a.ogg", "\x83\x5C\\"},
  };
  // The result is everything up to and including the last "\\", "/" or drive colon. In
  // "\x83\x5C.ogg" the 5C is the trail byte of a two-byte character, not a delimiter, so the
  // result is empty.
  for (const auto& c : cases) EXPECT_EQ(TVrFileManager::ExtractArchivePath(c.name), c.expected) << c.name;
}

TEST(VrCacheList, NamesFoldToUpperCase) {
  TVrCacheList cache;
  // Find creates an entry when none matches and stores its name in upper case. A second Find in
  // another case returns the same entry.
  TVrCache& first = cache.Find("A.PNG");
  TVrCache& second = cache.Find("a.png");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.name, "A.PNG");
  EXPECT_EQ(cache.Count(), 1);
  // Full-width letters fold too (ａ 82 81 -> Ａ 82 60); ア 83 41 is no letter.
  EXPECT_EQ(&cache.Find("\x82\x81.png"), &cache.Find("\x82\x60.PNG"));
  // Letters fold even in two-byte form. 83 41 and 83 61 are not a letter pair, so they stay
  // separate.
  EXPECT_NE(&cache.Find("\x83\x41"), &cache.Find("\x83\x61"));
}

TEST(VrCacheList, EvictsTheOldestWhileMoreThanOneEntryAndAboveTheBound) {
  TVrCacheList cache;
  cache.Find("three").data.SetSize(3 << 20);
  cache.Find("two").data.SetSize(2 << 20);
  // Three plus two is 5 MiB, above the bound. Adding "third" evicts the oldest, "three", and
  // leaves the newest first in Entries.
  cache.Find("third");  // 5 MiB held: the oldest goes, whatever its size
  std::vector<std::string> names;
  for (const auto& entry : cache.Entries()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"THIRD", "TWO"}));

  TVrCacheList single;
  single.Find("huge").data.SetSize(5 << 20);
  single.Find("next");
  // With the new entry added, eviction runs while more than one entry remains, so even the sole
  // large entry goes.
  EXPECT_EQ(single.Count(), 1);  // only the new, empty entry is left
  TVrCacheList kept;
  kept.Find("huge").data.SetSize(5 << 20);
  EXPECT_EQ(kept.Find("huge").data.Size(), 5 << 20);  // found again, nothing evicted
}

TEST(VrCacheList, TotalFollowsFillsDropsAndRemovals) {
  TVrCacheList cache;
  const auto sum = [&] {
    std::int64_t total = 0;
    for (const auto& entry : cache.Entries()) total += entry.data.Size();
    return total;
  };
  for (int i = 0; i < 1000; ++i) cache.Find("small" + std::to_string(i)).data.SetSize(1024);
  EXPECT_EQ(cache.TotalSize(), sum());
  EXPECT_EQ(cache.TotalSize(), 1000 * 1024);
  TVrCache& grown = cache.Find("small5");
  // The total must follow a size change made through an entry returned by a later Find.
  grown.data.SetSize(4096);  // an entry found again and filled anew
  EXPECT_EQ(cache.TotalSize(), sum());
  cache.Drop(grown);
  cache.Remove("SMALL7");
  cache.Remove("missing");
  EXPECT_EQ(cache.Count(), 998);
  EXPECT_EQ(cache.TotalSize(), sum());
  // A large entry pushes out just enough of the oldest small ones.
  cache.Find("large").data.SetSize((3 << 20) + 100 * 1024);
  // Worked numbers: 998 entries of 1 KiB plus 3172 KiB make 4170 KiB. Evicting the 74 oldest small
  // entries (0 to 75 without 5 and 7) leaves 4096 KiB, which the two bounds below pin against
  // kCapacityBytes.
  cache.Find("next");
  EXPECT_LE(cache.TotalSize(), TVrCacheList::kCapacityBytes);
  EXPECT_GT(cache.TotalSize() + 1024, TVrCacheList::kCapacityBytes);
  EXPECT_EQ(cache.TotalSize(), sum());
  EXPECT_EQ(cache.Entries().back().name, "SMALL76");  // 0 to 75 but 5 and 7 went
  cache.Clear();
  EXPECT_EQ(cache.TotalSize(), 0);
  EXPECT_EQ(cache.Find("small1").data.Size(), 0);
}

TEST(VrLockList, IdsSkipActiveOnes) {
  TVrLockList locks;
  locks.SetTempDir("/tmp/x/");
  EXPECT_EQ(locks.NewLock("a.mpg").TempFileName(), "/tmp/x/~vo00000000.mpg");
  EXPECT_EQ(locks.NewLock("b").TempFileName(), "/tmp/x/~vo00000001");
  for (int i = 2; i < 10; ++i) locks.NewLock("c");
  // Ids are upper-case hex, so the eleventh lock is "0000000A". The extension comes from the last
  // dot, keeping its case, and a dot in a folder name is ignored.
  EXPECT_EQ(locks.NewLock("d.dir\\op.MPG").TempFileName(), "/tmp/x/~vo0000000A.MPG");
  // IndexOfName is case-sensitive, and GetLock returns null for an index with no lock.
  EXPECT_EQ(locks.IndexOfName("A.MPG"), -1);
  EXPECT_EQ(locks.IndexOfName("a.mpg"), 0);
  EXPECT_EQ(locks.GetLock(99), nullptr);
}

// --- discs -------------------------------------------------------------------------------------

class DiscTest : public VrFileManagerTest {
 protected:
  // A disc folder with game.dat and an install record naming the project and disc index.
  std::string MakeDisc(const std::string& leaf, const std::string& id, int disc_index) {
    std::filesystem::create_directories(dir_.Path(leaf));
    MakeArchive(leaf + "/game.dat", {{"disc.txt", Text(leaf)}});
    // The install record in these discs is just "id", a newline, then the index. It is read only
    // by the reader installed in SetUp, not in the real record format.
    testing::WriteWholeFile(dir_.Path(leaf + "/install.dat"), id + "\n" + std::to_string(disc_index));
    return dir_.Path(leaf) + "/";
  }

  void SetUp() override {
    // Maps the manager's path to a host path and parses the test record. It returns false when no
    // such file exists.
    manager_.SetInstallIdentityReader([](const std::string& path, std::string& id, int& disc) {
      const auto host = FindHostPath(path);
      if (!host) return false;
      const Bytes bytes = testing::ReadWholeFile(*host);
      const std::string text(bytes.begin(), bytes.end());
      const std::size_t newline = text.find('\n');
      id = text.substr(0, newline);
      disc = std::stoi(text.substr(newline + 1));
      return true;
    });
  }

  TDiscPrompt Prompt() {
    TDiscPrompt prompt;
    prompt.caption = "Title";
    prompt.disc_prompt = "Insert disc %d";
    prompt.quit_confirmation = "Quit?";
    prompt.project_id = "PROJ";
    // Each prompt text is recorded and the optional hook runs. The next queued answer is then
    // used, with true standing for OK. Running out of answers fails the test and answers Cancel.
    prompt.ask_ok_cancel = [this](const std::string& caption, const std::string& text) {
      EXPECT_EQ(caption, "Title");
      shown_.push_back(text);
      if (on_prompt_) on_prompt_(text);
      if (answers_.empty()) {
        ADD_FAILURE() << "no answer queued for " << text;
        return false;
      }
      const bool answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    prompt.stop_and_close = [this] { ++stops_; };
    return prompt;
  }

  std::deque<bool> answers_;
  std::vector<std::string> shown_;
  std::function<void(const std::string&)> on_prompt_;
  int stops_ = 0;
};

TEST_F(DiscTest, FindDiscMountsEveryMatchingRootComparingTheIdExactly) {
  const std::string a = MakeDisc("a", "PROJ", 1);
  const std::string b = MakeDisc("b", "proj", 1);
  const std::string c = MakeDisc("c", "PROJ", 0);
  const std::string d = MakeDisc("d", "PROJ", 1);
  cd_roots_.SetRoots({a, b, c, d});
  // Roots a and d match both the id and the index. Root b differs only in case and c has index 0,
  // so two archives mount and a, mounted first, answers loads.
  EXPECT_TRUE(manager_.FindDisc(1, "PROJ"));
  ASSERT_EQ(manager_.ArchiveCount(), 2);
  EXPECT_EQ(Load("disc.txt"), Text("a"));
  EXPECT_FALSE(manager_.FindDisc(5, "PROJ"));
}

TEST_F(DiscTest, AskForDiscPromptsFirstAndLooksForDiscNMinusOne) {
  const std::string disc1 = MakeDisc("disc1", "PROJ", 0);
  const std::string disc2 = MakeDisc("disc2", "PROJ", 1);
  cd_roots_.SetRoots({disc1});
  manager_.RefreshCdRoots();
  manager_.AddArchive(disc1 + "game.dat");
  manager_.AddArchive(MakeArchive("hd/game.dat", {{"hd.txt", Text("hd")}}));
  // The prompt shows before any search and the CD archive is already unmounted, while the
  // hard-disc archive stays. The disc is swapped inside the hook, so the search after OK sees it.
  on_prompt_ = [&](const std::string&) {
    // No search happens before the first answer, and the CD archive is already gone.
    EXPECT_EQ(manager_.ArchiveCount(), 1);
    cd_roots_.SetRoots({disc2});  // the user swaps the disc while the box is up
  };
  answers_ = {true};
  // Disc 2 is looked up as record index 1, which is disc2's; disc1's record holds 0.
  EXPECT_TRUE(manager_.AskForDisc(2, Prompt()));
  EXPECT_EQ(shown_, (std::vector<std::string>{"Insert disc 2"}));
  EXPECT_EQ(Load("disc.txt"), Text("disc2"));
  EXPECT_EQ(Load("hd.txt"), Text("hd"));
}

TEST_F(DiscTest, CancelThenQuitStopsCancelThenCancelAsksAgain) {
  // OK finds no disc and asks again. Cancel leads to "Quit?", and No returns to the disc prompt. A
  // second Cancel and a Yes to "Quit?" call stop_and_close once and make AskForDisc return false.
  answers_ = {true, false, false, false, true};
  EXPECT_FALSE(manager_.AskForDisc(1, Prompt()));
  EXPECT_EQ(shown_, (std::vector<std::string>{"Insert disc 1", "Insert disc 1", "Quit?", "Insert disc 1", "Quit?"}));
  EXPECT_EQ(stops_, 1);
}

TEST_F(VrFileManagerTest, FindDiscReadsRealInstallRecords) {
  std::filesystem::create_directories(dir_.Path("disc"));
  MakeArchive("disc/game.dat", {{"disc.txt", Text("on disc")}});
  TVornInstallSet record;
  // A real TVornInstallSet record whose id begins with a two-byte character. Here FindDisc
  // compares the stored DiscIndex with its argument directly.
  record.Id = "\x83\x5CPROJ";
  record.DiscIndex = 2;
  record.SaveToFile(dir_.Path("disc/install.dat"));
  cd_roots_.SetRoots({dir_.Path("disc") + "/"});
  EXPECT_FALSE(manager_.FindDisc(1, "\x83\x5CPROJ"));
  EXPECT_TRUE(manager_.FindDisc(2, "\x83\x5CPROJ"));
  EXPECT_EQ(Load("disc.txt"), Text("on disc"));
}

TEST(CdMountTable, IsoAndUdfMountsInTableOrder) {
  const std::string table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 /media/u/GAME\\040DISC iso9660 ro 0 0\n"
      "/dev/sr1 /mnt/dvd udf ro 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n";
  // Only iso9660 and udf lines are kept, in table order, and the "\040" escape in a mount point is
  // decoded to a space.
  EXPECT_EQ(platform::CdMountPointsOf(table), (std::vector<std::string>{"/media/u/GAME DISC", "/mnt/dvd"}));
}

}  // namespace
}  // namespace vorn
