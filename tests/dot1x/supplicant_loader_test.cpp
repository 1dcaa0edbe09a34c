// Loading the supplicant library by name: only a file that offers every
// operation is used; anything else leaves the supplicant not available.
#include "dot1x/supplicant_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "dot1x/supplicant_session.h"
#include "dot1x/thumbprint_record.h"
#include "support/test_root.h"

namespace tessaly::dot1x {
namespace {

struct LoadCase {
  const char* label;
  std::string file;  // relative names are made inside the test's root
  SupplicantLoadStatus status;
  // Empty for the case that loads: searching for an empty string finds it at position 0, so any
  // problem text passes there.
  std::string problemPart;
};

class SupplicantLoaderTest : public ::testing::TestWithParam<LoadCase> {
 protected:
  testing::TestRoot root;
};

TEST_P(SupplicantLoaderTest, LoadsOnlyACompleteLibrary) {
  const LoadCase& c = GetParam();
  // A relative name is placed in the fresh root, while an absolute path is used as it stands, so a
  // case can point at a library lying elsewhere.
  std::filesystem::path file = c.file;
  if (file.is_relative()) file = root / c.file;
  // The text file must exist, or the case would end in kNoFile instead of kNotLoadable. The stream
  // is a temporary, closed at the end of the statement, so its contents are on disk before the
  // load.
  if (c.file == "text.so") std::ofstream(file) << "not a shared object\n";

  const SupplicantLoad load = LoadSupplicantLibrary(file);
  // Even a failed load hands back a library object, which the calls below use without a further
  // check. That is why this one stops the test.
  ASSERT_NE(load.library, nullptr);
  EXPECT_EQ(load.status, c.status);
  EXPECT_EQ(load.Loaded(), c.status == SupplicantLoadStatus::kLoaded);
  EXPECT_NE(load.problem.find(c.problemPart), std::string::npos) << load.problem;

  // A call goes through to a loaded library; the stand-in opens nothing.
  const AcContext global = load.library->GlobalOpenContext(kAcModelName);
  if (load.Loaded()) {
    ASSERT_NE(global, kNoContext);
    EXPECT_EQ(load.library->ContextType(global), kAcContextGlobal);
    EXPECT_TRUE(load.library->ContextRelease(global));
    // The first release used the context up, so a second one with the same value must be refused
    // rather than succeed again.
    EXPECT_FALSE(load.library->ContextRelease(global)) << "released twice";
  } else {
    EXPECT_EQ(global, kNoContext);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SupplicantLoaderTest,
    ::testing::Values(LoadCase{"Missing", "absent.so", SupplicantLoadStatus::kNoFile, "absent.so"},
                      LoadCase{"NotALibrary", "text.so", SupplicantLoadStatus::kNotLoadable, "cannot be loaded"},
                      LoadCase{"LacksAnOperation", TESSALY_INCOMPLETE_SUPPLICANT_SO,
                               SupplicantLoadStatus::kOperationMissing, "lacks AcCredentialsNumber"},
                      LoadCase{"Simulated", TESSALY_SUPPLICANT_SO, SupplicantLoadStatus::kLoaded, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

class NoDialog : public OneTimePasswordPrompt {
 public:
  OneTimePasswordAnswer Ask(std::string_view) override { return {}; }
};

// Reports failure and leaves the caller's address untouched, so a session gets no card address to
// match adapters against.
class SilentCard : public CardAddressSource {
 public:
  bool ReadCardAddress(MacAddress&) override { return false; }
};

TEST(SupplicantLoader, WithoutALibraryTheSessionIsNeverAvailable) {
  testing::TestRoot root;
  // The load result owns the library the session is given by reference, so it is declared first
  // and destroyed after the session.
  const SupplicantLoad load = LoadSupplicantLibrary(root / "absent.so");
  SilentCard card;
  NoDialog dialog;
  SupplicantSession session(*load.library, card, dialog);
  session.OpenGlobal();
  EXPECT_FALSE(session.HasGlobalContext());
  EXPECT_FALSE(session.SelectAdapter());
  EXPECT_FALSE(session.IsAvailable());
  EXPECT_EQ(session.CipherLevel(), 0);
}

// The variable wins only when it holds text: unset and empty both lead to the file in the
// program's own directory. The environment belongs to the whole process, so the variable is
// removed again at the end.
TEST(SupplicantLoader, TheVariableChoosesTheFileElseItLiesNextToTheProgram) {
  const std::filesystem::path program = "/opt/tessaly/bin/Tessaly";
  ::unsetenv(kSupplicantVariable);
  EXPECT_EQ(SupplicantLibraryFile(program), "/opt/tessaly/bin/libtessaly-supplicant.so");
  ::setenv(kSupplicantVariable, "", 1);
  EXPECT_EQ(SupplicantLibraryFile(program), "/opt/tessaly/bin/libtessaly-supplicant.so");
  ::setenv(kSupplicantVariable, "/elsewhere/other.so", 1);
  EXPECT_EQ(SupplicantLibraryFile(program), "/elsewhere/other.so");
  ::unsetenv(kSupplicantVariable);
}

TEST(SupplicantLoader, ThumbprintRecordIsACountAndTheBytes) {
  AcThumbprint print;
  print.byteCount = 3;
  print.bytes[0] = 0xAB;
  print.bytes[1] = 0x01;
  print.bytes[2] = 0xFF;
  const std::vector<std::uint8_t> record = EncodeThumbprintRecord(print);
  // The count takes four bytes, lowest first, so 3 becomes 3, 0, 0, 0. Only the three counted
  // bytes follow, giving seven in all, however large the print's own buffer is.
  EXPECT_EQ(record, (std::vector<std::uint8_t>{3, 0, 0, 0, 0xAB, 0x01, 0xFF}));

  // Only a pointer is passed, so the count at the front alone tells the decoder how many bytes to
  // read.
  const AcThumbprint back = DecodeThumbprintRecord(record.data());
  EXPECT_EQ(back.byteCount, 3u);
  EXPECT_TRUE(std::equal(back.view().begin(), back.view().end(), print.view().begin(), print.view().end()));
}

}  // namespace
}  // namespace tessaly::dot1x
