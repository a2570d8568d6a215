// The Bind page's enabling rule, shared with its tests.
#pragma once
#include "winui/winuser.h"

// Enables the grantee's label 349 and box 350 unless the GrantExecute check box 316 is
// unchecked. Nothing for a null window.
void updateGrantControls(HWND page);
