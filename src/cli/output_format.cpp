/*
 * Turns the output options of a command line and the collected cells into text or JSON.
 * TakeOutputOptions strips the options out of the arguments first, and Table then resolves the
 * requested fields to column indexes in its constructor, so a bad field shows up through problem()
 * before a row exists. Rows keep a cell for every column, and Render picks from them by those
 * indexes. Each Cell carries both forms of its value: the raw text is escaped when a line is
 * rendered, while the JSON form is ready from construction.
 */
#include "cli/output_format.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/cli_text.h"
#include "platform/ascii_case.h"
#include "platform/hex_text.h"

namespace tessaly::cli {
namespace {

constexpr std::string_view kFieldsOption = "--fields";

// Empty pieces are kept: "a,,b" gives three entries, and an empty list gives one empty entry. The
// result therefore never has size zero, which TakeOutputOptions and Table rely on to tell that the
// option was given.
std::vector<std::string> SplitFields(std::string_view list) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    fields.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// The length of the valid UTF-8 sequence starting at `at`; 0 when the bytes
// there are not one (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Four lead bytes narrow this range. ED A0 80 would encode the surrogate U+D800, so after ED the
  // second byte stops at 9F; E0 and F0 raise the lower bound to shut out overlong forms, and F4
  // lowers the upper one to end at U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which index past the lead byte unchecked.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Dump(const Json& json) {
  // Every string is valid UTF-8 already (JsonText); replacing keeps a stray
  // one from ending the program.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::optional<std::string> TakeOutputOptions(Args& args, OutputShape shape, OutputOptions& options) {
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.format = OutputFormat::kJson;
      continue;
    }
    // The "=" is part of the prefix, so an argument such as "--fieldsx" stays with the others.
    const bool joined = arg.rfind(std::string(kFieldsOption) + "=", 0) == 0;
    if (arg != kFieldsOption && !joined) {
      rest.push_back(arg);
      continue;
    }
    if (shape != OutputShape::kListing) return "--fields chooses the columns of a listing; this prints a record";
    if (!joined && i + 1 >= args.size()) return "--fields needs a comma-separated list of fields";
    const std::string list = joined ? arg.substr(kFieldsOption.size() + 1) : args[++i];
    // A filled list is the only sign of an earlier --fields, which works because SplitFields
    // returns at least one entry.
    if (!options.fields.empty()) return "--fields given twice";
    options.fields = SplitFields(list);
  }
  // Reached only on success: after an error the caller's arguments are still complete.
  args = std::move(rest);
  return std::nullopt;
}

// Text with one bad byte is rebuilt sequence by sequence. In 63 61 66 E9 the last byte announces
// three bytes but the text ends, so the result is "caf" followed by the escape of E9.
std::string JsonText(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length > 1) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    // One byte: plain ASCII (escaped as in the lines) or a stray one.
    if (length == 1) {
      out += PrintableText(text.substr(at, 1));
    } else {
      out += platform::HexEscape(static_cast<std::uint8_t>(text[at]));
    }
    // A rejected lead byte skips only itself; the bytes after it are examined afresh.
    ++at;
  }
  return out;
}

bool StdoutIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

// The parameter has been moved from by the time value is built, so this->text names the member,
// which is declared, and so initialised, first.
Cell::Cell(std::string text) : text(std::move(text)), value(JsonText(this->text)) {}

// For the columns name, ssid, channel, the fields "ssid,name" give chosen_ = {1, 0}. When problem_
// is set, chosen_ is left incomplete, so check problem() before rendering.
Table::Table(std::span<const Column> columns, const OutputOptions& options)
    : columns_(columns), format_(options.format) {
  const auto names = [&] {
    std::string list;
    for (const Column& column : columns_) list += (list.empty() ? "" : ", ") + std::string(column.name);
    return list;
  };
  for (const std::string& field : options.fields) {
    const auto found =
        std::find_if(columns_.begin(), columns_.end(), [&](const Column& column) { return field == column.name; });
    if (found == columns_.end()) {
      problem_ = "unknown field '" + PrintableText(field) + "' (the fields are " + names() + ")";
      return;
    }
    const auto index = static_cast<std::size_t>(found - columns_.begin());
    if (std::find(chosen_.begin(), chosen_.end(), index) != chosen_.end()) {
      // No escaping needed here: the field has just matched a column name.
      problem_ = "field '" + field + "' given twice";
      return;
    }
    chosen_.push_back(index);
  }
  if (!options.fields.empty()) return;
  for (std::size_t index = 0; index < columns_.size(); ++index) {
    if (columns_[index].inLine || format_ == OutputFormat::kJson) chosen_.push_back(index);
  }
}

// JSON ignores `header`, and without rows it is still an empty array. A row with too few cells
// throws from at().
std::string Table::Render(bool header) const {
  if (format_ == OutputFormat::kJson) {
    Json rows = Json::array();
    for (const std::vector<Cell>& row : rows_) {
      Json object = Json::object();
      // Json is the ordered variant, so the keys keep the order of --fields.
      for (std::size_t index : chosen_) object[columns_[index].name] = row.at(index).value;
      rows.push_back(std::move(object));
    }
    return Dump(rows);
  }
  std::string out;
  const auto line = [&](auto&& textOf) {
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
      if (i > 0) out += '\t';
      out += textOf(chosen_[i]);
    }
    out += '\n';
  };
  if (header) line([&](std::size_t index) { return platform::AsciiUpperCase(columns_[index].name); });
  for (const std::vector<Cell>& row : rows_) {
    line([&](std::size_t index) { return PrintableText(row.at(index).text); });
  }
  return out;
}

// With a repeated key the lines show both entries, while the JSON object keeps only the last
// value.
std::string Record::Render() const {
  if (format_ == OutputFormat::kJson) {
    Json object = Json::object();
    for (const auto& [key, cell] : entries_) object[key] = cell.value;
    return Dump(object);
  }
  std::string out;
  for (const auto& [key, cell] : entries_) out += PrintableText(key) + ": " + PrintableText(cell.text) + "\n";
  return out;
}

void PrintRendered(const std::string& rendered) {
  std::fwrite(rendered.data(), 1, rendered.size(), stdout);
}

}  // namespace tessaly::cli
