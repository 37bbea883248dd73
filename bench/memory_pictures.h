#pragma once

// A layered-image cache for benchmarks that reads the same picture bytes under every name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "components/pelk_collection.h"
#include "foundation/stream.h"

namespace vorn::bench {

class TMemoryPictures final : public TPelkCollection {
 public:
  explicit TMemoryPictures(std::vector<std::uint8_t> bytes, TVornBaseList* scene = nullptr)
      : TPelkCollection(scene), bytes_(std::move(bytes)) {}

 protected:
  bool ReadPicture(const std::string& /*name*/, TStream& stream, std::uint32_t& code) const override {
    stream.WriteBuffer(bytes_.data(), bytes_.size());
    code = 0;
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vorn::bench
