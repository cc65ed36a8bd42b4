// VEXILANT_API: the mark of what the engine offers other programs.
//
// The engine is compiled with hidden visibility (-fvisibility=hidden -fvisibility-inlines-hidden),
// so of its functions and objects only those declared with VEXILANT_API leave libvexilant.so; the
// rest stays the library's own and may change from one release to the next. Functions defined
// in the headers (inline and constexpr) need no mark: a program compiles its own copy.
// SPDX-License-Identifier: MIT
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VEXILANT_API __attribute__((visibility("default")))
#else
#define VEXILANT_API
#endif
