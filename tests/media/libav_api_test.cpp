// The ffmpeg functions are found in the libraries at run time; these tests check the table, the
// movies and sounds themselves are checked through it by the item tests.
#include "media/libav_api.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(LibavApi, TheLibrariesTheHeadersNameHaveEveryFunction) {
  std::string error;
  std::unique_ptr<LibavApi> api = LoadLibav(HeaderLibavNames(), &error);
  ASSERT_NE(api, nullptr) << error;
#define VORN_EXPECT_BOUND(library, function) EXPECT_NE(api->function, nullptr) << #function;
  VORN_LIBAV_FUNCTIONS(VORN_EXPECT_BOUND)
#undef VORN_EXPECT_BOUND
  // The libraries are the versions the headers describe.
  EXPECT_EQ(HeaderLibavNames().format, "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
  EXPECT_EQ(api->av_rescale(3, 1000, 7), 429);  // 3000 / 7 = 428.57, rounded to nearest
}

TEST(LibavApi, AMissingLibraryFailsWithItsName) {
  const LibavNames installed = HeaderLibavNames();
  for (std::string LibavNames::*library : {&LibavNames::util, &LibavNames::codec, &LibavNames::format,
                                           &LibavNames::scale, &LibavNames::resample}) {
    LibavNames names = installed;
    names.*library = "libvorn-absent-codec.so.1";
    std::string error;
    EXPECT_EQ(LoadLibav(names, &error), nullptr);
    EXPECT_NE(error.find("libvorn-absent-codec.so.1 could not be loaded"), std::string::npos) << error;
  }
}

TEST(LibavApi, ALibraryWithoutTheFunctionsFailsNamingTheFirstMissingOne) {
  LibavNames names = HeaderLibavNames();
  names.scale = "libm.so.6";
  std::string error;
  EXPECT_EQ(LoadLibav(names, &error), nullptr);
  EXPECT_EQ(error, "libm.so.6 has no sws_getCachedContext");
}

TEST(LibavApi, ThreadsThatAskAtOnceShareOneTable) {
  std::vector<const LibavApi*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = Libav(); });
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (const LibavApi* api : seen) EXPECT_EQ(api, seen[0]);
}

}  // namespace
}  // namespace vorn
