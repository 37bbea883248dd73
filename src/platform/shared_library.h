#pragma once

// A shared library opened by name when it is first needed, instead of being linked into the
// program: big optional libraries (the movie decoders, the synthesiser) then cost nothing at start.

#include <string>

namespace vorn::platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Closes the library unless Keep was called.
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // `soname` as the dynamic linker finds it ("libz.so.1"). Not open when it cannot be loaded;
  // `error` then says which library and why.
  static SharedLibrary Open(const std::string& soname, std::string* error);

  bool is_open() const { return handle_ != nullptr; }
  const std::string& soname() const { return soname_; }

  // The address of a function or variable; null when the library lacks it (`error` says which).
  void* Find(const char* symbol, std::string* error) const;

  // Sets `function` to the library's function of that name; false when it is missing.
  template <typename Function>
  bool Bind(Function*& function, const char* symbol, std::string* error) const {
    function = reinterpret_cast<Function*>(Find(symbol, error));
    return function != nullptr;
  }

  // Leaves the library loaded for the rest of the process (its code may still run on other
  // threads, or objects it made may outlive this handle).
  void Keep() { keep_ = true; }

 private:
  void* handle_ = nullptr;
  std::string soname_;
  bool keep_ = false;
};

}  // namespace vorn::platform
