// Portvane's command line: it takes no options but --help and --version,
// which print and end the process before anything starts.
#ifndef PORTVANE_COMMANDLINE_H
#define PORTVANE_COMMANDLINE_H

// The process's exit status when the command line ends it (--help,
// --version: 0; anything else: 2, with the reason on standard error); -1
// when the daemon starts.
int ConcludeCommandLine(int argc, char** argv);

#endif
