#pragma once

// The start-up is declared with the rest of a platform's functions in console/platform.hpp; this
// name is kept only for platform/web/start_up.cpp, until it includes that header.
#include "console/platform.hpp"
