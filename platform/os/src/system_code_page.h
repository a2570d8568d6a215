// The process's system code page, shared by code_page.cpp (which reads it from the
// environment at first use) and code_page_override.cpp (which lets a test set it). Both
// are in the same library; the slot is hidden from its users.
#pragma once

#include <atomic>

// The slot holds an OsCodePage, or kOsCodePageUnknown until it is first read or set.
constexpr int kOsCodePageUnknown = -1;
std::atomic<int>& osSystemCodePageSlot();
