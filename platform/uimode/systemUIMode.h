#pragma once
// Stand-in for Carbon's system UI mode call, which the kit makes on an ordinary window's first
// frame. X11 has no system-wide menu bar or dock to hide: the normal mode is what every
// ordinary window already has, so setting it does nothing. Other modes are not provided.

using SystemUIMode = unsigned int;
using SystemUIOptions = unsigned int;

constexpr SystemUIMode kUIModeNormal = 0;
constexpr int kUIModeNotSupported = -50;

// 0 for the normal mode; kUIModeNotSupported for any other.
int SetSystemUIMode(SystemUIMode inMode, SystemUIOptions inOptions);
