#pragma once

// The terminal's functions are declared with the rest of a platform's in console/platform.hpp;
// this name is kept only for platform/web/terminal.cpp, until it includes that header.
#include "console/platform.hpp"
