#pragma once
// Split_String: cuts a text into the pieces between the occurrences of a separator text.
//
// The array is emptied first. Empty source: no piece. Two separators in a row, or a separator at the
// start, give an empty piece; a separator at the very end adds no empty piece. A separator of several
// characters matches only as a whole. An empty separator is reported and gives the whole source as
// one piece.

#include <vector>

#include "Qflib/vector.h"
#include "Qflib/wwstring.h"

void Split_String(GrowableVectorClass<StringClass>& pieces, const char* source, const char* separator);
void Split_String(std::vector<StringClass>& pieces, const char* source, const char* separator);
