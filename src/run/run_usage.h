// What kelvaron answers to "--help" and "--version": no settings file is
// plausibly named either, so given alone, each is taken as the question.
#ifndef KELVARON_RUN_RUN_USAGE_H_
#define KELVARON_RUN_RUN_USAGE_H_

// The text to print on stdout for this command line, or null where it asks
// for a run: "--help" or "--version" as the one argument.
const char* UsageAnswer(int argc, const char* const* argv);

#endif  // KELVARON_RUN_RUN_USAGE_H_
