// Visibility macro of the dialog manager library. Every library of the project is
// built with hidden visibility; WINUI_API marks what libwinui.so exports.
#pragma once
#define WINUI_API __attribute__((visibility("default")))
