#include "common/AppTestMain.h"
