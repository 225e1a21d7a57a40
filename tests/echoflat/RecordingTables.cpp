/*
 * Builds function tables that do no SOAP work but note how they are used. Each generated entry
 * adds its position and its arguments, as text, to one shared list, then returns the value
 * scripted for that position, or a zero value if there is none. A test resets the state, sets the
 * scripted results, runs code on the recording call or reader, and compares the list. The list and
 * the results are plain globals without a lock, so recording is meant for one thread at a time.
 */
#include "RecordingTables.h"

#include <iomanip>

namespace {

// Only the addresses matter: they are the instances the entries expect to be handed back.
char g_callInstance, g_readerInstance;

CallResults g_callResults;
ReaderResults g_readerResults;

// Most arguments are shown as they are (see Describe).
template <typename... A>
void AddValues(TableCall&, const A&...) {}

// A simple value handed over by address is shown by what it holds during the call: the
// caller's variable may be gone afterwards.
void AddValues(TableCall& call, void* const& value, const char* const&, const XSDTYPETag& type) {
    std::ostringstream text;
    // Nine significant digits are enough to tell any two floats apart; 12345.5 still prints as
    // 12345.5.
    text << std::setprecision(9);
    switch (type) {
        case SCHEMA_INT:
            text << "int " << *static_cast<const int32_t*>(value);
            break;
        case SCHEMA_FLOAT:
            text << "float " << *static_cast<const float*>(value);
            break;
        case SCHEMA_STRING:
            // The value is the address of a char pointer, so it is followed once to reach the
            // string.
            text << "string " << Describe(*static_cast<const char* const*>(value));
            break;
        default:
            return;
    }
    // Replaces the address recorded for the value. The value, name and type are the last three
    // arguments, so counting from the end stays right even when "wrong instance" stands in front:
    // with four texts the index is 1.
    call.arguments[call.arguments.size() - 3] = text.str();
}

template <typename... A>
void Record(int position, const void* instance, const void* expectedInstance, const A&... arguments) {
    TableCall call{position, {}};
    // The extra text makes the comparison with the expected call fail and shows up in its message.
    if (instance != expectedInstance) call.arguments.push_back("wrong instance");
    (call.arguments.push_back(Describe(arguments)), ...);
    // Must follow the line that adds the texts, because it overwrites one of them.
    AddValues(call, arguments...);
    RecordedCalls().push_back(call);
}

template <typename R>
R CallResult(int position) {
    // Chosen at compile time by return type, so each branch returns only a type that fits. A
    // position without a case falls through to zero or null.
    if constexpr (std::is_same_v<R, int32_t>) {
        switch (position) {
            case 3:
                return g_callResults.initialize;
            case 4:
                return g_callResults.invoke;
            case 12:
                return g_callResults.elementInt;
            case 59:
                return g_callResults.checkMessage;
        }
    } else if constexpr (std::is_same_v<R, float>) {
        if (position == 22) return g_callResults.elementFloat;
    } else if constexpr (std::is_same_v<R, char*>) {
        if (position == 25) return g_callResults.elementString;
    } else if constexpr (std::is_same_v<R, void*>) {
        if (position == 56) return g_callResults.cmplxObject;
    }
    if constexpr (!std::is_void_v<R>) return R{};
}

template <typename R>
R ReaderResult(int position) {
    // Works like CallResult, for the reader's positions.
    if constexpr (std::is_same_v<R, Velt_Array>) {
        if (position == 2) return g_readerResults.array;
    } else if constexpr (std::is_same_v<R, void*>) {
        if (position == 3) return g_readerResults.object;
    } else if constexpr (std::is_same_v<R, int32_t>) {
        if (position == 4) return g_readerResults.integer;
        if (position == 48) return g_readerResults.status;
    } else if constexpr (std::is_same_v<R, float>) {
        if (position == 14) return g_readerResults.floating;
    } else if constexpr (std::is_same_v<R, char*>) {
        if (position == 17) return g_readerResults.string;
    }
    if constexpr (!std::is_void_v<R>) return R{};
}

// An entry's index in its table, which holds if the table consists of pointer-sized entries only.
// With 8-byte pointers, offset 176 is position 22.
#define POSITION(Table, Name) static_cast<int>(offsetof(Table, Name) / sizeof(void*))

#define RECORDING_CALL_ENTRY(Result, Name, Adapter, Params, Args)                                    \
    Result Record##Name VELT_WITH_INSTANCE Params {                                                  \
        Record(POSITION(CallFunctions, Name), instance, &g_callInstance VELT_PP_LEADING_COMMA Args); \
        return CallResult<Result>(POSITION(CallFunctions, Name));                                    \
    }
VELT_CALL_OPERATIONS(RECORDING_CALL_ENTRY)
#undef RECORDING_CALL_ENTRY

#define RECORDING_READER_ENTRY(Result, Name, Params, Args)                                               \
    Result Record##Name VELT_WITH_INSTANCE Params {                                                      \
        Record(POSITION(ReaderFunctions, Name), instance, &g_readerInstance VELT_PP_LEADING_COMMA Args); \
        return ReaderResult<Result>(POSITION(ReaderFunctions, Name));                                    \
    }
VELT_READER_OPERATIONS(RECORDING_READER_ENTRY)
#undef RECORDING_READER_ENTRY

#define RECORDING_FUNCTION(Result, Name, ...) Record##Name,
const CallFunctions kCallTable{VELT_CALL_OPERATIONS(RECORDING_FUNCTION)};
// Filled in the order of the operation list, while the recorded position comes from the member's
// name; the list and the struct must therefore keep the same order.
const ReaderFunctions kReaderTable{VELT_READER_OPERATIONS(RECORDING_FUNCTION)};
#undef RECORDING_FUNCTION

FlatCall g_flatCall{&g_callInstance, &kCallTable};
FlatReader g_flatReader{&g_readerInstance, &kReaderTable};

}  // namespace

// Found by GoogleTest when it prints a failed comparison; a call appears as entry 3(1, 0).
void PrintTo(const TableCall& call, std::ostream* out) {
    *out << "entry " << call.position << "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) *out << (i ? ", " : "") << call.arguments[i];
    *out << ")";
}

std::vector<TableCall>& RecordedCalls() {
    // Created on first use, so it does not depend on the order in which static objects are set up.
    static std::vector<TableCall> calls;
    return calls;
}

CallResults& ScriptedCallResults() { return g_callResults; }
ReaderResults& ScriptedReaderResults() { return g_readerResults; }

// Assigns in place, so references from the two functions above stay valid but lose what was
// scripted. Strings the results point to are not freed; they remain the test's concern.
void ResetRecording() {
    RecordedCalls().clear();
    g_callResults = {};
    g_readerResults = {};
}

FlatCall* RecordingFlatCall() { return &g_flatCall; }
FlatReader* RecordingFlatReader() { return &g_flatReader; }
