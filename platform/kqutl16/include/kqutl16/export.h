// Visibility macro and basic result type of the utility library libkqutl16.so.
#pragma once
#include <cstdint>
#define KQ_API __attribute__((visibility("default")))

// Status result of the framework functions: 0 is success, any other value failure.
typedef unsigned int WvStatus;
