#pragma once
// Formatted writing to a file and a re-entrant tokenizer.
//
//   File_Printf      formats into a buffer of FILE_PRINTF_BUFFER_SIZE bytes (longer output is cut
//                    to its first 1023 characters) and hands the text to the file's Write; returns
//                    what Write returns (0, reported, for a null file or format).
//   Tokenize_String  a non-null text starts a new scan; a null text continues at *context. Leading
//                    delimiters are skipped; null when nothing but delimiters remains. The token
//                    ends at the next delimiter, which is overwritten with 0, and *context moves
//                    past it; a token that ends the text leaves *context on its terminating zero.
//                    Null delimiters count as none.

#include "Qflib/wwfile.h"

constexpr int FILE_PRINTF_BUFFER_SIZE = 1024;

int File_Printf(FileClass* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* Tokenize_String(char* text, const char* delimiters, char** context);
