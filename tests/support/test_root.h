#pragma once
// A private system root for one test: a fresh temporary folder, set as
// TESSALY_ROOT while the object lives and removed afterwards.
#include <filesystem>
#include <string>

namespace tessaly::testing {

class TestRoot {
 public:
  TestRoot();
  ~TestRoot();
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace tessaly::testing
