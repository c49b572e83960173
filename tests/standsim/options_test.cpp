// The command line: every choice settable, bad values refused with a
// message that names the option.
#include "simtest.h"

namespace standsim::test {
namespace {

// Takes the arguments as a vector so that each test can pass a braced list of strings, and returns
// the whole parse result, error text included.
CommandLine parse(std::vector<std::string> args) { return parseCommandLine(args); }

TEST(StandsimOptions, ValuesReachTheOptions) {
  // The option values come in both forms, "--files=4" and "--files" "4". "0,35" checks that a
  // comma is read as the decimal mark, which gives the 0.35 expected below. In the stand
  // "16:1800:24:1/1/0/0/0", the two shares of 1 become 0.5 each.
  auto cl = parse({"--seed", "9", "--out", "x", "--stems", "1200", "--files=4", "--split", "day", "--machine",
                   "johndeere", "--crane-data", "extension", "--crane-tip", "no", "--grade", "0,35", "--washed",
                   "--stand", "16:1800:24:1/1/0/0/0", "--stands", "2", "--aggregate", "--objects", "2"});
  ASSERT_EQ(cl.error, "");
  const SimOptions& o = cl.options;
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(cl.outDir, "x");
  EXPECT_EQ(o.stems, 1200);
  EXPECT_EQ(o.files, 4);
  EXPECT_EQ(o.split, SplitMode::Day);
  EXPECT_EQ(o.machine, "johndeere");
  EXPECT_EQ(o.craneData, CraneData::Extension);
  ASSERT_TRUE(o.craneTip.has_value());
  EXPECT_FALSE(*o.craneTip);
  EXPECT_DOUBLE_EQ(o.grade, 0.35);
  EXPECT_TRUE(o.washed);
  EXPECT_TRUE(o.aggregate);
  EXPECT_EQ(o.objects, 2);
  ASSERT_EQ(o.stands.size(), 2u);  // the given stand, then the second default
  EXPECT_DOUBLE_EQ(o.stands[0].dominantHeight, 16);
  EXPECT_DOUBLE_EQ(o.stands[0].mix[0], 0.5);  // shares are normalised
  EXPECT_DOUBLE_EQ(o.stands[1].dominantHeight, defaultStands()[1].dominantHeight);
}

// One refused command line, and a piece of text that the error message must contain.
struct BadCase {
  std::vector<std::string> args;
  const char* mentions;
};

// Printed as what it asks for in the test listing, not as the record's bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  for (size_t i = 0; i < c.args.size(); ++i) *os << (i ? " " : "") << c.args[i];
}

class StandsimBadOptions : public ::testing::TestWithParam<BadCase> {};

// A non-empty error alone is not enough: the message must also contain the expected text, so that
// the user is pointed at the right option or value.
TEST_P(StandsimBadOptions, AreRefused) {
  auto cl = parse(GetParam().args);
  EXPECT_NE(cl.error, "");
  EXPECT_NE(cl.error.find(GetParam().mentions), std::string::npos) << cl.error;
}

// The first case has no "--out", so the error names "--out". For "--machine" the unknown value
// itself must appear in the message. The "--northing" case expects "Sweden", not the option's
// name. The last case ends on "--seed" with no value after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandsimBadOptions,
    ::testing::Values(BadCase{{"--seed", "1"}, "--out"},
                      BadCase{{"--out", "x", "--stems", "many"}, "--stems"},
                      BadCase{{"--out", "x", "--stems", "-5"}, "--stems"},
                      BadCase{{"--out", "x", "--files", "0"}, "--files"},
                      BadCase{{"--out", "x", "--machine", "harvestmaster"}, "harvestmaster"},
                      BadCase{{"--out", "x", "--hpr-version", "3.4"}, "--hpr-version"},
                      BadCase{{"--out", "x", "--stand", "18:1600:26"}, "--stand"},
                      BadCase{{"--out", "x", "--stand", "18:1600:26:0/0/0/0/0"}, "--stand"},
                      BadCase{{"--out", "x", "--stands", "4"}, "--stands"},
                      BadCase{{"--out", "x", "--grade", "1.5"}, "--grade"},
                      BadCase{{"--out", "x", "--grade", "hard"}, "--grade"},
                      BadCase{{"--out", "x", "--road-width", "9"}, "--road-width"},
                      BadCase{{"--out", "x", "--northing", "100"}, "Sweden"},
                      BadCase{{"--out", "x", "--start-date", "12/02/2024"}, "--start-date"},
                      BadCase{{"--out", "x", "--forester-version", "1.4"}, "--forester-version"},
                      BadCase{{"--out", "x", "--split", "week"}, "--split"},
                      BadCase{{"--out", "x", "--bogus"}, "--bogus"},
                      BadCase{{"--out", "x", "--seed"}, "--seed"}));

// The grade: a share, or an aim at the thinning template; a share given
// after an aim replaces it.
TEST(StandsimOptions, GradeSharesAndAims) {
  // The "--grade" values in the order given, and the aim and share the parse must end with.
  // Without a share among them, the share stays at 0.30.
  struct Case {
    std::vector<std::string> grades;
    GradeAim aim;
    double share;
  };
  // The last case traces the replacement: "heavy" first sets the Heavy aim, then "0.25" turns the
  // aim back to Share with 0.25.
  for (const Case& c : {Case{{}, GradeAim::Share, 0.30}, Case{{"0.4"}, GradeAim::Share, 0.4},
                        Case{{"template"}, GradeAim::Template, 0.30}, Case{{"heavy"}, GradeAim::Heavy, 0.30},
                        Case{{"light"}, GradeAim::Light, 0.30}, Case{{"heavy", "0.25"}, GradeAim::Share, 0.25}}) {
    std::vector<std::string> args{"--out", "x"};
    // Each grade becomes its own "--grade" pair, appended in order, so the later value wins.
    for (const auto& g : c.grades) args.insert(args.end(), {"--grade", g});
    const auto cl = parse(args);
    ASSERT_EQ(cl.error, "");
    // `args.back()` names the last grade in a failure message. When no grade is given, it shows
    // "x".
    EXPECT_EQ(cl.options.gradeAim, c.aim) << args.back();
    EXPECT_DOUBLE_EQ(cl.options.grade, c.share) << args.back();
  }
}

// "--help" only needs to set the help flag; the listing itself comes from `usageText()`.
TEST(StandsimOptions, HelpListsEveryOption) {
  auto cl = parse({"--help"});
  EXPECT_TRUE(cl.help);
  std::string text = usageText();
  // Each name is looked for anywhere in the usage text.
  for (const char* name : {"--seed", "--out", "--stems", "--files", "--area", "--objects", "--stand", "--road-spacing",
                           "--road-width", "--spot-min", "--reach", "--grade", "--quotient", "--gps-sigma",
                           "--gps-wander", "--gps-wander-time", "--gps-jitter",
                           "--multi-tree", "--fuel", "--stem-codes", "--missing-positions", "--duplicates", "--felled",
                           "--dbh-errors", "--zero-boom", "--washed", "--machine", "--hpr-version", "--crane-data",
                           "--crane-tip", "--split", "--aggregate", "--overwrite"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace standsim::test
