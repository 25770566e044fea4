// startTeardownHelper: lets a batch run end without waiting for the kernel
// to take back its memory.
//
// When a process ends, the thread that ends it last gives every page of its
// memory back to the kernel before the process counts as ended: after a
// large image at many jobs, 100 to 200 MiB, which take 10 to 20 ms on one
// thread while every other core idles and the shell waits. A process of our
// own that shares the memory holds it on: when the program ends, the memory
// stays mapped for that process, which is then stopped by the kernel and
// gives the memory back itself, after the program's status has reached
// whoever waits for it. The peak memory the program reports (getrusage,
// /usr/bin/time) is its own as before.
#pragma once

#include <sys/types.h>

// Starts the process that takes over the memory when this one ends, to be
// called once every file is written and flushed, just before the program
// returns. It has its own copy of the open files, which it closes first, so
// no pipe or file is held open past the program's end. Returns its process
// id, or -1 when it could not be started, cannot run in this build or the
// program runs under Valgrind (the program then ends as always).
pid_t startTeardownHelper();
