#pragma once
// What the installer library asks of the installation that runs it:
// properties, messages, product state and removal, questions to the user and
// the debug output.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::installer {

enum class InstallMessage : std::int32_t {
  kProgress = 0x0A000000,
  kActionStart = 0x08000000,
  kCommonData = 0x0B000000,
};

// One field of a message record: a number or a text (empty: an unset field).
using RecordField = std::variant<std::int32_t, std::string>;
using Record = std::vector<RecordField>;

enum class ProductState : std::int32_t { kUnknown = -1, kAbsent = 2, kDefault = 5 };

enum class Buttons { kOk, kYesNo };
enum class Answer { kNobody, kOk, kYes, kNo };  // kNobody: no one can be asked

class InstallerHost {
 public:
  virtual ~InstallerHost() = default;
  // nullopt when the property cannot be read or does not fit in `room`.
  virtual std::optional<std::string> GetProperty(std::string_view name, std::size_t room) = 0;
  virtual bool SetProperty(std::string_view name, std::string_view value) = 0;
  virtual void ProcessMessage(InstallMessage type, const Record& record) = 0;
  virtual ProductState QueryProductState(std::string_view productCode) = 0;
  // Removes the product; true when the installer reports success.
  virtual bool RemoveProduct(std::string_view productCode) = 0;
  virtual Answer Ask(std::string_view text, std::string_view caption, Buttons buttons) = 0;
  virtual void Trace(std::string_view line) = 0;
};

}  // namespace tessaly::installer
