// tessalyctl's output formats as plain logic: the options, a listing's
// columns chosen and ordered, its lines, header and JSON, and texts from the
// air kept whole in both.
#include "cli/output_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/survey_table.h"
#include "scanlist/bss_list_builder.h"
#include "scanlist/survey_rows.h"

namespace tessaly::cli {
namespace {

// One command line and what should be left of it. The label becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct OptionsCase {
  const char* label;
  Args args;
  OutputShape shape;
  Args rest;
  OutputFormat format;
  std::vector<std::string> fields;
  std::string error;  // part of the error text; empty: none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionsCase; without it a failure would print the parameter's raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* out) {
  *out << c.label;
}

class TakeOutputOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(TakeOutputOptionsTest, TakesItsOptionsAndLeavesTheRestInOrder) {
  const OptionsCase& c = GetParam();
  // A copy, because the call removes the options it takes from the list and the parameter is
  // const.
  Args args = c.args;
  OutputOptions options;
  const std::optional<std::string> error = TakeOutputOptions(args, c.shape, options);
  if (!c.error.empty()) {
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    // After an error the leftover arguments, format and fields are not compared, so those columns
    // of a refused row carry no meaning.
    return;
  }
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(args, c.rest);
  EXPECT_EQ(options.format, c.format);
  EXPECT_EQ(options.fields, c.fields);
}

constexpr OutputShape kListing = OutputShape::kListing;
constexpr OutputShape kRecord = OutputShape::kRecord;
constexpr OutputFormat kText = OutputFormat::kText;
constexpr OutputFormat kJson = OutputFormat::kJson;

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOutputOptionsTest,
    ::testing::Values(
        OptionsCase{"None", {"list", "my"}, kListing, {"list", "my"}, kText, {}, ""},
        OptionsCase{"Json", {"list", "--json", "root"}, kListing, {"list", "root"}, kJson, {}, ""},
        OptionsCase{"Fields", {"--fields", "ssid,signal"}, kListing, {}, kText, {"ssid", "signal"}, ""},
        OptionsCase{"FieldsJoined", {"--fields=signal,ssid", "--json"}, kListing, {}, kJson, {"signal", "ssid"}, ""},
        OptionsCase{"RecordJson", {"show", "--json"}, kRecord, {"show"}, kJson, {}, ""},
        OptionsCase{"FieldsWithoutList", {"--fields"}, kListing, {}, kText, {}, "needs a comma-separated list"},
        OptionsCase{"FieldsTwice", {"--fields", "a", "--fields", "b"}, kListing, {}, kText, {}, "given twice"},
        OptionsCase{"FieldsOnARecord", {"--fields", "ssid"}, kRecord, {}, kText, {}, "prints a record"}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.label); });

// The false keeps "extra" out of the plain lines. It can still be chosen by name, and it is in the
// JSON when no fields are given.
constexpr Column kColumns[] = {{"name"}, {"ssid"}, {"signal"}, {"extra", false}};

// Rows are added with one cell per column in kColumns order, whatever fields the options choose;
// the table does the choosing. Cell("80%", 80) holds the text for lines and the number for JSON.
// The tab in the first SSID tests that a value cannot pass for a column break.
Table Filled(const OutputOptions& options) {
  Table table(kColumns, options);
  table.AddRow({std::string("Home"), std::string("a\tb"), Cell("80%", 80), std::string("x")});
  table.AddRow({std::string("Cafe"), std::string("caf\xC3\xA9"), Cell("5%", 5), std::string("y")});
  return table;
}

TEST(Table, LinesShowTheLineColumnsWithAHeaderOnlyWhenAskedFor) {
  const Table table = Filled({});
  // Tabs part the columns, so the one inside the SSID is written as the four characters \x09,
  // while valid UTF-8 goes out as it is.
  EXPECT_EQ(table.Render(false), "Home\ta\\x09b\t80%\nCafe\tcaf\xC3\xA9\t5%\n");
  EXPECT_EQ(table.Render(true), "NAME\tSSID\tSIGNAL\nHome\ta\\x09b\t80%\nCafe\tcaf\xC3\xA9\t5%\n");
}

TEST(Table, FieldsChooseAndOrderTheColumns) {
  const Table table = Filled({OutputFormat::kText, {"signal", "extra", "name"}});
  ASSERT_FALSE(table.problem());
  EXPECT_EQ(table.Render(true), "SIGNAL\tEXTRA\tNAME\n80%\tx\tHome\n5%\ty\tCafe\n");
}

TEST(Table, RefusesAnUnknownOrRepeatedFieldNamingTheFields) {
  // The fields are checked when the table is made, so the problem is there before any row is
  // added.
  const Table unknown(kColumns, {OutputFormat::kText, {"name", "rssi"}});
  ASSERT_TRUE(unknown.problem());
  EXPECT_EQ(*unknown.problem(), "unknown field 'rssi' (the fields are name, ssid, signal, extra)");
  const Table repeated(kColumns, {OutputFormat::kText, {"name", "name"}});
  ASSERT_TRUE(repeated.problem());
  EXPECT_EQ(*repeated.problem(), "field 'name' given twice");
}

TEST(Table, JsonHoldsEveryColumnOrTheChosenOnesInTheirOrder) {
  // The header flag is on here and off below, and the output parses as two objects both times:
  // JSON gets no header line.
  const Json all = Json::parse(Filled({OutputFormat::kJson, {}}).Render(true));
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], Json({{"name", "Home"}, {"ssid", "a\tb"}, {"signal", 80}, {"extra", "x"}}));
  EXPECT_EQ(all[1]["ssid"], "caf\xC3\xA9");

  const Json chosen = Json::parse(Filled({OutputFormat::kJson, {"signal", "name"}}).Render(false));
  ASSERT_EQ(chosen.size(), 2u);
  // Compares the text, as the order matters: signal comes before name because it was asked for
  // first, where sorted keys would put name first.
  EXPECT_EQ(chosen[1].dump(), R"({"signal":5,"name":"Cafe"})");
}

// One invalid byte changes how the whole text is treated: backslashes and control characters are
// then escaped as well, so an escape for a bad byte cannot be mistaken for characters that were
// really there. Valid sequences in such a text still stay, as the é in the last case shows.
TEST(JsonText, KeepsValidUtf8AndEscapesWhatIsNot) {
  const std::pair<std::string, std::string> cases[] = {
      {"Lobby", "Lobby"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB6", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB6"},
      {std::string("a\tb\\\0c", 6), std::string("a\tb\\\0c", 6)},  // valid: JSON escapes these itself
      {"caf\xE9\\", "caf\\xE9\\x5C"},                              // Latin-1: the backslash too
      {"\xC3", "\\xC3"},                                           // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                                  // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                         // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                // beyond U+10FFFF
      {"\x80ok\xC3\xA9\x01", "\\x80ok\xC3\xA9\\x01"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(JsonText(text), expected) << scanlist::PrintableText(text);
    // Always a string nlohmann can write and read back.
    const Json parsed = Json::parse(Json(JsonText(text)).dump());
    // The dump on the way here throws on invalid UTF-8, so this also shows that the escaped text
    // is valid.
    EXPECT_EQ(parsed.get<std::string>(), expected);
  }
}

TEST(Record, KeyValueLinesOrOneObject) {
  Record text(OutputFormat::kText);
  Record json(OutputFormat::kJson);
  // Both records get the same calls, so the differences below come from the format alone.
  for (Record* record : {&text, &json}) {
    record->Add("status", std::string("Connected"));
    record->Add("ssid", std::string("a\nb\xFF"));
    // No value: blank after the colon in text, null in JSON.
    record->Add("channel", Cell("", nullptr));
    record->Add("signal", Cell("80%", 80));
  }
  // The newline is escaped so that one value keeps to one line, but the byte 0xFF passes through
  // raw. JSON cannot hold that byte, so it is escaped below, where the doubled backslashes are
  // JSON's own escaping of single ones.
  EXPECT_EQ(text.Render(), "status: Connected\nssid: a\\x0Ab\xFF\nchannel: \nsignal: 80%\n");
  const Json object = Json::parse(json.Render());
  EXPECT_EQ(object.dump(), R"({"status":"Connected","ssid":"a\\x0Ab\\xFF","channel":null,"signal":80})");
}

TEST(SurveyTable, TheLineIsTodaysScanLineAndJsonNamesTheSecurity) {
  using testing::TestBssEntry;
  TestBssEntry wpa2;
  // Eight bytes with a tab inside and a zero at the end; the explicit length keeps the zero in the
  // SSID.
  wpa2.ssid = std::string("Off\tice\0", 8);
  wpa2.elements = testing::RsnElement(4, {4}, {2});  // CCMP, PSK
  TestBssEntry wep;
  wep.ssid = "Cafe";
  wep.privacy = 1;
  wep.dsConfig = 0;  // no channel
  TestBssEntry hidden;
  // An empty SSID still gives a row, with "" as its name, and with no privacy set the security
  // reads Open.
  hidden.ssidLength = 0;
  const std::vector<std::uint8_t> buffer = testing::BuildBssList({wpa2, wep, hidden});

  Table lines(kSurveyColumns, {});
  AddSurveyRows(buffer, lines);
  std::string expected;
  // The expected text comes from SurveyLines itself, so the table and that listing must change
  // together.
  for (const std::string& line : scanlist::SurveyLines(buffer, resources::Language::English)) expected += line + "\n";
  EXPECT_EQ(lines.Render(false), expected);

  Table json(kSurveyColumns, {OutputFormat::kJson, {}});
  AddSurveyRows(buffer, json);
  const Json rows = Json::parse(json.Render(false));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["ssid"], std::string("Off\tice\0", 8));
  EXPECT_EQ(rows[0]["security"], "WPA2-PSK");
  EXPECT_EQ(rows[0]["security-class"], 5);
  EXPECT_EQ(rows[0]["channel"], 6);
  EXPECT_EQ(rows[1]["security"], "WEP");
  EXPECT_TRUE(rows[1]["channel"].is_null());
  EXPECT_EQ(rows[2]["ssid"], "");
  EXPECT_EQ(rows[2]["security"], "Open");
  std::vector<std::string> keys;
  // Collects the keys in the order written, so moving, renaming or adding a JSON column fails
  // here, which matters to scripts that read the output.
  for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ssid", "bssid", "signal", "channel", "encryption", "authentication",
                                            "network-type", "security-class", "security"}));
}

}  // namespace
}  // namespace tessaly::cli
