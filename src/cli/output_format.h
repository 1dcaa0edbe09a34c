#pragma once
// How tessalyctl prints what it reports, for people and for scripts: a
// listing as tab-separated lines (with a header row on a terminal) or as a
// JSON array; a record as "key: value" lines or as a JSON object. Columns
// can be chosen with --fields. Texts from the air or the registry are
// escaped in lines and kept valid UTF-8 in JSON.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands.h"

namespace tessaly::cli {

using Json = nlohmann::ordered_json;

enum class OutputFormat { kText, kJson };

// Whether the command prints a listing (which takes --fields) or a record.
enum class OutputShape { kListing, kRecord };

struct OutputOptions {
  OutputFormat format = OutputFormat::kText;
  std::vector<std::string> fields;  // as given to --fields; empty: the default columns
};

// Takes --json and, for a listing, --fields A,B,... (or --fields=A,B,...)
// out of `args`, leaving the other arguments in their order. An error text
// when one is malformed.
std::optional<std::string> TakeOutputOptions(Args& args, OutputShape shape, OutputOptions& options);

// `text` as a JSON string can hold it: valid UTF-8 as it is; otherwise every
// byte outside a valid sequence, the backslash and control bytes written
// \xHH as in the lines, so nothing is lost or replaced.
std::string JsonText(std::string_view text);

// True when standard output is a terminal: a person reads it.
bool StdoutIsTerminal();

// One value as the line shows it (escaped when printed) and as JSON holds it.
struct Cell {
  // The text, also as a JSON string.
  Cell(std::string text);  // NOLINT: a plain text is the usual cell
  Cell(std::string text, Json value) : text(std::move(text)), value(std::move(value)) {}

  std::string text;
  Json value;
};

struct Column {
  const char* name;    // the field name: the header, --fields and the JSON key
  bool inLine = true;  // among the columns a line shows when --fields is not given
};

// A listing: one row a network, profile or certificate.
class Table {
 public:
  // `columns` must outlive the table.
  Table(std::span<const Column> columns, const OutputOptions& options);

  // Why --fields cannot be honoured (an unknown or repeated field); checked
  // before the command does its work.
  const std::optional<std::string>& problem() const { return problem_; }

  // One cell a column, in the order of the columns.
  void AddRow(std::vector<Cell> cells) { rows_.push_back(std::move(cells)); }

  // The chosen columns of every row: tab-separated lines, after a header row
  // of the field names in capitals when `header`; or a JSON array of objects.
  // Without --fields, JSON holds every column.
  std::string Render(bool header) const;

 private:
  std::span<const Column> columns_;
  OutputFormat format_;
  std::vector<std::size_t> chosen_;
  std::optional<std::string> problem_;
  std::vector<std::vector<Cell>> rows_;
};

// A record: one key a value, in the order added.
class Record {
 public:
  explicit Record(OutputFormat format) : format_(format) {}

  void Add(std::string key, Cell cell) { entries_.emplace_back(std::move(key), std::move(cell)); }

  // "key: text" lines, or one JSON object.
  std::string Render() const;

 private:
  OutputFormat format_;
  std::vector<std::pair<std::string, Cell>> entries_;
};

// Writes what Render made to standard output.
void PrintRendered(const std::string& rendered);

}  // namespace tessaly::cli
