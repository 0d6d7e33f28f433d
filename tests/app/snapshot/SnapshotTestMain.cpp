// The scenes read their times as the snapshot mode's pinned locale does.
#define ORVIK_TEST_HOUR_CYCLE twelve
#include "common/AppTestMain.h"
