/*
 * Opens a shared library by soname with dlopen, looks up its symbols with dlsym, and closes it on
 * destruction unless Keep was called. Open and Find each clear dlerror, make their call and read
 * the result while holding one process-wide mutex. A move hands the handle over and leaves the
 * source empty, so only one object ever closes a given handle.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace vorn::platform {
namespace {

// dlerror's text is per thread but one open and its error read must not be split by another
// thread's open on some C libraries; one lock keeps each pair together.
std::mutex& LoaderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string LastError() {
  const char* text = dlerror();
  // dlerror returns null when nothing failed since it was last cleared.
  return text != nullptr ? text : "unknown error";
}

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr && !keep_) dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), soname_(std::move(other.soname_)), keep_(other.keep_) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // The handle held before the move is closed first (unless kept), so assigning over an open
    // library does not leak it.
    if (handle_ != nullptr && !keep_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    soname_ = std::move(other.soname_);
    keep_ = other.keep_;
  }
  return *this;
}

SharedLibrary SharedLibrary::Open(const std::string& soname, std::string* error) {
  SharedLibrary library;
  library.soname_ = soname;
  std::lock_guard lock(LoaderMutex());
  // Clears any older error text, so the message read after dlopen belongs to this call.
  dlerror();
  library.handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr && error != nullptr) *error = soname + " could not be loaded: " + LastError();
  return library;
}

void* SharedLibrary::Find(const char* symbol, std::string* error) const {
  if (handle_ == nullptr) {
    if (error != nullptr) *error = (soname_.empty() ? std::string("a library") : soname_) + " is not loaded";
    return nullptr;
  }
  std::lock_guard lock(LoaderMutex());
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr && error != nullptr) *error = soname_ + " has no " + symbol;
  return address;
}

}  // namespace vorn::platform
