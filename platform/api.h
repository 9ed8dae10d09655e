#pragma once
// The platform layer is one shared library (build/lib/libplatform.so) so that every library
// and the program in one process share one message queue, one window registry and one
// component registry. What it offers to them carries this mark; the rest stays hidden.
#define PLATFORM_API __attribute__((visibility("default")))
