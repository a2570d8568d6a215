// Visibility macro of the setup library libhyvsetup.so. The library is built with
// hidden visibility; HYV_API marks the functions and classes it exports.
#pragma once
#define HYV_API __attribute__((visibility("default")))
