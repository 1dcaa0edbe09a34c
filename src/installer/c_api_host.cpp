/*
 * Passes the installer's calls to a host through a table of C functions, turning strings and
 * records into zero-ended text and arrays, and number codes back into enums. The table's pointers
 * are called unchecked and the table is held by reference, so Usable has to be asked first and the
 * table has to outlive the object.
 */
#include "installer/c_api_host.h"

#include <vector>

namespace tessaly::installer {

bool CApiHost::Usable(const CardsetupHost& table) {
  // The version is compared first, so the pointers of a table with another version are not looked
  // at.
  return table.version == CARDSETUP_HOST_VERSION && table.get_property && table.set_property && table.process_message &&
         table.query_product_state && table.configure_product && table.message_box && table.debug_output;
}

std::optional<std::string> CApiHost::GetProperty(std::string_view name, std::size_t room) {
  // One byte is added for the ending zero: a room of 254 gives 255 bytes. size carries the buffer
  // size in and the text length out; the length is then cut to the room and the text at its first
  // zero.
  std::string buffer(room + 1, '\0');
  auto size = static_cast<std::uint32_t>(buffer.size());
  if (table_.get_property(table_.context, std::string(name).c_str(), buffer.data(), &size) != 0) return std::nullopt;
  buffer.resize(std::min<std::size_t>(size, room));
  buffer.resize(buffer.find('\0') == std::string::npos ? buffer.size() : buffer.find('\0'));
  return buffer;
}

bool CApiHost::SetProperty(std::string_view name, std::string_view value) {
  return table_.set_property(table_.context, std::string(name).c_str(), std::string(value).c_str()) == 0;
}

void CApiHost::ProcessMessage(InstallMessage type, const Record& record) {
  std::vector<CardsetupField> fields;
  for (const RecordField& field : record) {
    if (const auto* number = std::get_if<std::int32_t>(&field)) {
      fields.push_back({CARDSETUP_FIELD_NUMBER, *number, nullptr});
    } else {
      const std::string& text = std::get<std::string>(field);
      // The pointer leads into the record's own text, so it is good for the length of this call.
      fields.push_back({text.empty() ? CARDSETUP_FIELD_EMPTY : CARDSETUP_FIELD_TEXT, 0, text.c_str()});
    }
  }
  table_.process_message(table_.context, static_cast<std::int32_t>(type), fields.data(),
                         static_cast<std::uint32_t>(fields.size()));
}

ProductState CApiHost::QueryProductState(std::string_view productCode) {
  const std::int32_t state = table_.query_product_state(table_.context, std::string(productCode).c_str());
  switch (state) {
    case static_cast<std::int32_t>(ProductState::kDefault):
      return ProductState::kDefault;
    case static_cast<std::int32_t>(ProductState::kAbsent):
      return ProductState::kAbsent;
    default:
      return ProductState::kUnknown;
  }
}

bool CApiHost::RemoveProduct(std::string_view productCode) {
  constexpr std::int32_t kDefaultInstallLevel = 0;
  return table_.configure_product(table_.context, std::string(productCode).c_str(), kDefaultInstallLevel,
                                  static_cast<std::int32_t>(ProductState::kAbsent)) == 0;
}

Answer CApiHost::Ask(std::string_view text, std::string_view caption, Buttons buttons) {
  const std::int32_t answer =
      table_.message_box(table_.context, std::string(text).c_str(), std::string(caption).c_str(),
                         buttons == Buttons::kYesNo ? CARDSETUP_MB_YESNO : CARDSETUP_MB_OK);
  switch (answer) {
    case CARDSETUP_ID_OK:
      return Answer::kOk;
    case CARDSETUP_ID_YES:
      return Answer::kYes;
    case CARDSETUP_ID_NO:
      return Answer::kNo;
    // Codes other than these three count as no answer, on which WaitForPendingDeviceInstalls stops
    // asking.
    default:
      return Answer::kNobody;
  }
}

void CApiHost::Trace(std::string_view line) {
  table_.debug_output(table_.context, std::string(line).c_str());
}

}  // namespace tessaly::installer
