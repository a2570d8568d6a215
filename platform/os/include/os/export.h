// Visibility macro of the operating-system layer libhyvos.so.
#pragma once
#define OS_API __attribute__((visibility("default")))
