/*
 * Checks SharedLibrary, which opens a library by soname and looks up symbols with Find or the
 * typed Bind. Failures leave the library closed or the symbol null and write a message naming the
 * library, and the symbol where there is one. A move hands the open library to the target.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace vorn::platform {
namespace {

TEST(SharedLibrary, FindsAFunctionOfALoadedLibraryAndCallsIt) {
  std::string error;
  SharedLibrary math = SharedLibrary::Open("libm.so.6", &error);
  ASSERT_TRUE(math.is_open()) << error;
  double (*cosine)(double) = nullptr;
  // Bind stores the symbol in the typed function pointer and reports success as a bool.
  ASSERT_TRUE(math.Bind(cosine, "cos", &error)) << error;
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
  // A successful open and bind write nothing to the error text.
  EXPECT_TRUE(error.empty());
}

TEST(SharedLibrary, AMissingLibraryIsNotOpenAndTheErrorNamesIt) {
  std::string error;
  SharedLibrary missing = SharedLibrary::Open("libvorn-absent.so.7", &error);
  EXPECT_FALSE(missing.is_open());
  EXPECT_NE(error.find("libvorn-absent.so.7 could not be loaded"), std::string::npos) << error;
  error.clear();
  // Find on a library that never opened gives null and a message that differs from the open
  // failure.
  EXPECT_EQ(missing.Find("cos", &error), nullptr);
  EXPECT_NE(error.find("libvorn-absent.so.7 is not loaded"), std::string::npos) << error;
}

TEST(SharedLibrary, AMissingSymbolIsNullAndTheErrorNamesLibraryAndSymbol) {
  std::string error;
  SharedLibrary math = SharedLibrary::Open("libm.so.6", &error);
  ASSERT_TRUE(math.is_open()) << error;
  void (*absent)() = nullptr;
  EXPECT_FALSE(math.Bind(absent, "vorn_absent_function", &error));
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(error, "libm.so.6 has no vorn_absent_function");
}

TEST(SharedLibrary, MovingHandsTheLibraryOver) {
  // A null error pointer is accepted when the caller does not want the text.
  SharedLibrary first = SharedLibrary::Open("libm.so.6", nullptr);
  ASSERT_TRUE(first.is_open());
  SharedLibrary second = std::move(first);
  EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  ASSERT_TRUE(second.is_open());
  EXPECT_EQ(second.soname(), "libm.so.6");
  EXPECT_NE(second.Find("cos", nullptr), nullptr);
}

}  // namespace
}  // namespace vorn::platform
