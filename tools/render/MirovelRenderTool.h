// The render tool's whole run, callable from its executable and from tests: options, inputs, render, the report.
#pragma once

#include <cstdio>

// Exit status: 0 the file was written, 1 an option or an input was refused, 2 the render or
// the write failed. Bad input never leaves an output file. The report goes to out (its last
// line the peak, RMS, most voices and speed), or to err when the output is out's own file or
// pipe (-o /dev/stdout), messages and warnings to err; the progress bar is drawn on err when err
// is a terminal.
int RunMirovelRender(int argc, const char* const* argv, FILE* out, FILE* err);
