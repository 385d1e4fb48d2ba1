// What a program of this editor sets up in its own process as it starts, on each platform
// (process_start_posix.cpp, process_start_windows.cpp).
#pragma once

// A write past the process's file-size limit then fails, and is said as "Disk full", instead of
// ending the program (POSIX sends SIGXFSZ; Windows has no such limit).
void FailWritesPastFileSizeLimit();

// A write into a pipe that nobody reads any more then fails (EPIPE), as any lost output does,
// instead of ending the program (POSIX sends SIGPIPE; Windows fails such writes already).
void FailWritesToClosedPipes();

// A program without a console of its own (the window on Windows) writes its standard output and
// error to the console it was started from, where those go nowhere else; a redirected stream
// stays where it goes. Nothing on POSIX, where a program keeps the streams it is given.
void UseParentConsole();
