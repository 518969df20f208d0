#include "Nrv_dstruct.h"
#include "Nrv_filesys.h"
#include "Nrv_nrvbase.h"
#include "Nrv_stringl.h"
#include "Nrv_univconst.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace cartaris {
namespace {

TEST(FileNameHelpers, StripPathAndExtension) {
    EXPECT_EQ(StripPath("/maps/alps.jpg"), "alps.jpg");
    EXPECT_EQ(StripPath("alps.jpg"), "alps.jpg");
    EXPECT_EQ(StripExtension("/maps/alps.v2.jpg"), "/maps/alps.v2");
    EXPECT_EQ(StripExtension("/maps.old/alps"), "/maps.old/alps");
    EXPECT_EQ(StripExtension("alps."), "alps");
    EXPECT_EQ(StripExtension(""), "");
}

TEST(FileNameHelpers, ShortNameCharacters) {
    EXPECT_EQ(ReduceStringToFN83CompliantChars("Map of Zürich (1:25'000).jpg"),
              "MapofZrich(125'000).jpg");
    // Folder delimiters go, so a name cannot climb out of its folder.
    EXPECT_EQ(ReduceStringToFN83CompliantChars("../../etc/passwd"), "....etcpasswd");
    EXPECT_EQ(ReduceStringToFN83CompliantChars("a\\b:c*d?e\"f<g>h|i"), "abcdefghi");
    EXPECT_EQ(ReduceStringToFN83CompliantChars("~$!#%&@^_`{}-"), "~$!#%&@^_`{}-");
}

TEST(StringList, StringIxIsOneBasedAndBounded) {
    constexpr std::array<std::string_view, 4> names{"gelAiry", "gelWGS84", "gelGRS80", "x"};
    EXPECT_EQ(StringIx("gelAiry", names, 3), 1);
    EXPECT_EQ(StringIx("gelGRS80", names, 3), 3);
    EXPECT_EQ(StringIx("gelwgs84", names, 3), 0); // case matters
    EXPECT_EQ(StringIx("x", names, 2), 0);        // beyond the highest index
    EXPECT_EQ(StringIx("x", names, 99), 4);       // beyond the range: not read
    const std::vector<std::string> dynamic{"a", "b"};
    EXPECT_EQ(StringIx("b", dynamic, 1), 2);
}

TEST(BitField, SizeClearSetGet) {
    TBitFld f;
    f.SetSize(130);
    for (int i = 1; i <= 130; i += 43)
        f.SetBit(i, true);
    EXPECT_TRUE(f.GetBit(1));
    EXPECT_TRUE(f.GetBit(44));
    EXPECT_TRUE(f.GetBit(130));
    EXPECT_FALSE(f.GetBit(2));
    EXPECT_EQ(f.Count(), 4);
    f.SetBit(44, false);
    EXPECT_FALSE(f.GetBit(44));
    // Outside 1..N: reads false, writes nothing.
    f.SetBit(0, true);
    f.SetBit(131, true);
    EXPECT_FALSE(f.GetBit(0));
    EXPECT_FALSE(f.GetBit(131));
    EXPECT_EQ(f.Count(), 3);
    f.Clear();
    EXPECT_EQ(f.Count(), 0);
    f.SetSize(-5);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_FALSE(f.GetBit(1));
}

TEST(MathFeedback, StepsCountReportAndAbort) {
    ProcStat = 0;
    AbortMathProc = false;
    std::vector<double> seen;
    MathFeedBackProc = [&](double v) { seen.push_back(v); };
    EXPECT_TRUE(MathFeedbackStep());
    EXPECT_TRUE(MathFeedbackStep());
    AbortMathProc = true;
    EXPECT_FALSE(MathFeedbackStep());
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
    AbortMathProc = false;
    MathFeedBackProc = nullptr;
    EXPECT_TRUE(MathFeedbackStep());
    EXPECT_EQ(ProcStat, 4);
}

TEST(UniversalConstants, LimitsOfDouble) {
    EXPECT_EQ(uc_MaxDouble, 1.7976931348623157e308);
    EXPECT_EQ(uc_MinDouble, 2.2250738585072014e-308);
}

} // namespace
} // namespace cartaris
