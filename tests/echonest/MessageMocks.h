// GoogleMock forms of the runtime's message writer and reader, for the record callbacks.
#pragma once

#include <gmock/gmock.h>

#include <cstdarg>
#include <string>
#include <vector>

#include <velt/MessageReader.h>
#include <velt/MessageWriter.h>

class MockWriter : public MessageWriter {
public:
#define VELT_MOCK_WRITER(Result, Name, Params, Args) MOCK_METHOD(Result, Name, Params, (override));
    VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_MOCK_WRITER)
    VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_MOCK_WRITER)
#undef VELT_MOCK_WRITER

    // A list of pieces cannot be mocked directly: the pieces are gathered and handed on.
    void WriteText(const char* piece, ...) override {
        std::vector<std::string> pieces;
        va_list rest;
        va_start(rest, piece);
        for (const char* next = piece; next != nullptr; next = va_arg(rest, const char*)) pieces.emplace_back(next);
        va_end(rest);
        Text(pieces);
    }
    MOCK_METHOD(void, Text, (std::vector<std::string> pieces));
};

class MockReader : public MessageReader {
public:
#define VELT_MOCK_READER(Result, Name, Params, Args) MOCK_METHOD(Result, Name, Params, (override));
    VELT_READER_OPERATIONS(VELT_MOCK_READER)
#undef VELT_MOCK_READER
};
