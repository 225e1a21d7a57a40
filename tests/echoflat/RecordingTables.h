// Flat call and reader tables whose every entry records its position and its arguments, and
// answers with a scripted result: a stand-in runtime for checking what echoflat's proxy and
// record readers call, in which order, with what.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <velt/FlatBinding.h>

// One entry called: its position in its table and its arguments after the instance, as
// text (see Describe; a simple value passed to AddParameter is shown by what it holds, as
// "int 5000", "float 1.5" or "string \"text\""). An entry called with another instance
// than the table's records "wrong instance" first.
struct TableCall {
    int position;
    std::vector<std::string> arguments;

    bool operator==(const TableCall& other) const { return position == other.position && arguments == other.arguments; }
};
void PrintTo(const TableCall& call, std::ostream* out);

// Strings as quoted text, other pointers as addresses, null as "null", numbers in decimal.
inline std::string Describe(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
template <typename T>
std::string Describe(T* address) {
    if (address == nullptr) return "null";
    std::ostringstream out;
    out << static_cast<const void*>(address);
    return out.str();
}
template <typename T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, int> = 0>
std::string Describe(T value) {
    return std::to_string(static_cast<long long>(value));
}
// A callback as the runtime receives it.
template <typename R, typename... A>
std::string DescribeCallback(R (*function)(A...)) {
    return Describe(reinterpret_cast<void*>(function));
}

struct CallResults {
    int32_t initialize = 0;
    int32_t invoke = 0;
    int32_t checkMessage = 0;
    float elementFloat = 0;
    int32_t elementInt = 0;
    char* elementString = nullptr;
    void* cmplxObject = nullptr;
};

struct ReaderResults {
    char* string = nullptr;
    int32_t integer = 0;
    float floating = 0;
    Velt_Array array{};
    void* object = nullptr;
    int32_t status = 0;
};

// The calls recorded since the last Reset, and the results the tables answer with.
std::vector<TableCall>& RecordedCalls();
CallResults& ScriptedCallResults();
ReaderResults& ScriptedReaderResults();
// Forgets the calls and restores the default results.
void ResetRecording();

FlatCall* RecordingFlatCall();
FlatReader* RecordingFlatReader();
