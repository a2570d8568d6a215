// HYV_STANDIN_EXPORT marks the entry points of the stand-in libraries; everything else
// in them stays hidden.
#pragma once
#define HYV_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
