// The reports' family registry: every family the archive knows has its report
// home, complete, and an unknown code finds none.
#include "archive/Family.h"
#include "reports/ReportFamily.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(ReportFamilyRegistry, ServesEveryFamilyCodeAndRefusesOthers)
{
    // Each case gives a device code, the archive offsets where that family's clock hour and day
    // are expected, whether both weight functions are present, and whether the family brings its
    // own template names.
    struct Case { int devType; int clockHourAt, clockDayAt; bool weights, ownTemplates; };
    const Case cases[] = {
        {386, 1156, 1157, true, true},
        {382, 512, 513, true, false},
        {102, 514, 516, false, false},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE tags every failure inside the loop with the device code, so a failing case
        // among the three is named in the output.
        SCOPED_TRACE(c.devType);
        const ReportFamily *f = ReportFamilyOf(c.devType);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->devType, c.devType);
        EXPECT_EQ(f->clockHourAt, c.clockHourAt);
        EXPECT_EQ(f->clockDayAt, c.clockDayAt);
        EXPECT_NE(f->fillReadings, nullptr);
        EXPECT_EQ(f->sheetWeight != nullptr, c.weights);
        EXPECT_EQ(f->protocolWeight != nullptr, c.weights);
        EXPECT_EQ(f->templateNames != nullptr, c.ownTemplates);
    }
    // Every family the archive lists must find a report family. The refused codes sit one above or
    // below known ones, and -386 checks that a negated known code finds nothing.
    for (const FamilyDescriptor *family : AllFamilies())
        EXPECT_NE(ReportFamilyOf(family->devType), nullptr) << family->devType;
    for (int unknown : {0, 1, 101, 103, 381, 383, 385, 387, -386})
        EXPECT_EQ(ReportFamilyOf(unknown), nullptr) << unknown;
}
