#pragma once
// Measuring start-up: with KTM20_STARTUP_TRACE set in the environment, the program prints once
// "startup: first frame painted after N ms (M ms of processor time)" (from the process's start) once the
// drawing surface's first frame is painted and handed to the window system. Nothing happens without
// the variable.
class QWidget;

void startup_trace_install(QWidget *surface);
// With the variable set, prints "startup: PHASE done after N ms": where the time before the first
// frame goes. Nothing happens without the variable.
void startup_trace_mark(const char *phase);
// Milliseconds since the process started (from the kernel's start time of the process).
unsigned startup_elapsed_ms();
// Processor time (user and system, every thread) the process has used so far: unlike the
// elapsed time, it does not grow while other programs hold the processor.
unsigned startup_cpu_ms();
