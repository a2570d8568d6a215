// A utility-library header.
#pragma once
#include "winui/upward.h"
