#pragma once

// The model reaches the application's updater under its old name.
#include "updates/Updater.h"
