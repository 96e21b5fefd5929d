// The current readings' family registry: every family the archive knows has
// its current-values home, complete, and an unknown code finds none.
#include "archive/Family.h"
#include "current/CurrentFamily.h"

#include <gtest/gtest.h>

using namespace kelvo;
using current::CurrentFamily;
using current::CurrentFamilyOf;

TEST(CurrentFamilyRegistry, ServesEveryFamilyCodeAndRefusesOthers)
{
    struct Case { int devType; int clockDateAt; bool oneSystem; };
    const Case cases[] = {{386, 1157, false}, {382, 1527, false}, {102, 516, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devType);
        const CurrentFamily *f = CurrentFamilyOf(c.devType);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->devType, c.devType);
        EXPECT_EQ(f->clockDateAt, c.clockDateAt);
        EXPECT_EQ(f->oneSystem, c.oneSystem);
        EXPECT_TRUE(f->fillGrid && f->fillSheet);
    }
    for (const FamilyDescriptor *family : AllFamilies())
        EXPECT_NE(CurrentFamilyOf(family->devType), nullptr) << family->devType;
    for (int unknown : {0, 1, 101, 103, 381, 383, 385, 387, -386})
        EXPECT_EQ(CurrentFamilyOf(unknown), nullptr) << unknown;
}
