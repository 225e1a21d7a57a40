// What the three encoded record callbacks share: the typed record frame and the three
// simple members that open every record.
#pragma once

#include <cstdint>

#include <velt/FlatBinding.h>

// Array elements are typed by their array, so they carry no type of their own.
void OpenTypedRecord(const FlatWriter& writer, const char* typeName, bool arrayElement);
void CloseTypedRecord(const FlatWriter& writer, const char* typeName);

void WriteSimpleMembers(const FlatWriter& writer, char** varString, int32_t* varInt, float* varFloat);
// Members are taken in order, by position.
void ReadSimpleMembers(const FlatReader& reader, char** varString, int32_t* varInt, float* varFloat);
