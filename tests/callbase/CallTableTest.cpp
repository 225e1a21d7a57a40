// The flat call table: layout, filling, and that entry k forwards to operation k.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

#include <velt/CallBase.h>

namespace {

// A distinct value of each argument type, different for each argument position.
template <typename T>
T Sample(int position) {
    // Static, so the same type and position give the same pointer in the direct and the flat call.
    // The pointers are only printed, not followed; positions must stay below 16 to remain inside
    // the array.
    static char storage[16];
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(&storage[position]);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(40 + position);
    } else {
        // Position 2 gives 102.5 for a floating type and 102 for an integer type, which also fits
        // a signed byte.
        return static_cast<T>(position + 0.5 + 100);
    }
}

template <typename T>
std::string Describe(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        std::ostringstream out;
        // The cast to const void* prints the address; a char pointer would otherwise be read as a
        // string.
        out << "ptr:" << reinterpret_cast<const void*>(value);
        return out.str();
    } else if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>) {
        std::ostringstream out;
        // The unary plus promotes the character types to int, so a signed char of 101 prints as
        // 101 and not as a letter. Enumerations go through int64_t first.
        out << "num:" << +static_cast<std::conditional_t<std::is_enum_v<T>, int64_t, T>>(value);
        return out.str();
    } else {
        // Records returned by value: compare their bytes.
        std::string bytes(sizeof(T), '\0');
        // Copying the bytes out is valid only for trivially copyable records.
        std::memcpy(bytes.data(), &value, sizeof(T));
        return "bytes:" + bytes;
    }
}

template <typename... A>
std::string DescribeAll(const char* operation, const A&... args) {
    // Each argument adds a space and its description, in order; with no arguments the text is just
    // the operation's name.
    std::string text = operation;
    ((text += " " + Describe(args)), ...);
    return text;
}

// A result of each type that tells the operations apart.
template <typename R>
R ResultFor(const char* operation) {
    R result{};
    // The hash depends only on the name within one run, so both call paths get the same result for
    // the same operation.
    std::size_t seed = std::hash<std::string>{}(operation);
    if constexpr (std::is_pointer_v<R>) {
        // Setting the low bit keeps the pointer from being null. It is compared, not followed.
        result = reinterpret_cast<R>(static_cast<uintptr_t>(seed | 1));
    } else if constexpr (std::is_arithmetic_v<R>) {
        // The range 1 to 97 is nonzero, fits a signed byte and is exact in a float.
        result = static_cast<R>(seed % 97 + 1);
    } else {
        // Copies the smaller of the two sizes, so a larger record keeps zeros after the seed and a
        // smaller type takes part of it.
        std::memcpy(&result, &seed, sizeof(seed) < sizeof(R) ? sizeof(seed) : sizeof(R));
    }
    return result;
}

// Records the last operation called on it with its arguments.
class RecordingCall : public CallBase {
public:
    std::string record;

// Each override passes its own name and then its arguments to Record. The leading comma macro
// supplies the separating comma, so an operation without arguments still compiles.
#define VELT_RECORDING_OVERRIDE(Result, Name, Adapter, Params, Args) \
    Result Name Params override { return Record<Result>(#Name VELT_PP_LEADING_COMMA Args); }
    VELT_CALL_OPERATIONS(VELT_RECORDING_OVERRIDE)
#undef VELT_RECORDING_OVERRIDE

private:
    template <typename R, typename... A>
    R Record(const char* operation, const A&... args) {
        record = DescribeAll(operation, args...);
        if constexpr (!std::is_void_v<R>) return ResultFor<R>(operation);
    }
};

template <typename R, typename... A, std::size_t... I>
std::string CallDirectly(RecordingCall& call, R (CallBase::*operation)(A...), std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (call.*operation)(Sample<A>(I)...);
        return call.record;
    } else {
        // The result is stored first because the call is what fills call.record; in one expression
        // the record could be read too early.
        R result = (call.*operation)(Sample<A>(I)...);
        return call.record + " -> " + Describe(result);
    }
}

// The same samples as in CallDirectly, but the object goes in as a plain void* first argument, so
// the text differs only if the entry changes something.
template <typename R, typename... A, std::size_t... I>
std::string CallThroughTable(RecordingCall& call, R (*entry)(void*, A...), std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        entry(&call, Sample<A>(I)...);
        return call.record;
    } else {
        R result = entry(&call, Sample<A>(I)...);
        return call.record + " -> " + Describe(result);
    }
}

// Lets the row macro build an index sequence without stating a count. Deduction needs each
// operation to have a single, non-overloaded signature.
template <typename R, typename... A>
constexpr std::size_t Arity(R (CallBase::*)(A...)) {
    return sizeof...(A);
}

struct Operation {
    const char* name;
    std::string (*direct)(RecordingCall&);
    std::string (*flat)(RecordingCall&);
    uintptr_t adapter;
};

// Goes through memcpy because a function pointer has no portable conversion to an integer; the
// assertion rejects a pointer of another size.
template <typename F>
uintptr_t Address(F function) {
    uintptr_t address;
    static_assert(sizeof(function) == sizeof(address));
    std::memcpy(&address, &function, sizeof(address));
    return address;
}

// The lambdas read the table entry when they run, not when the list is built, so the list may be
// built before s_Initialize, but flat may be called only after it.
const std::array<Operation, 60>& Operations() {
#define VELT_OPERATION_ROW(Result, Name, Adapter, Params, Args)                                                \
    Operation{#Name,                                                                                           \
              [](RecordingCall& c) {                                                                           \
                  return CallDirectly(c, &CallBase::Name, std::make_index_sequence<Arity(&CallBase::Name)>()); \
              },                                                                                               \
              [](RecordingCall& c) {                                                                           \
                  return CallThroughTable(c, CallBase::ms_VFtable.Name,                                        \
                                          std::make_index_sequence<Arity(&CallBase::Name)>());                 \
              },                                                                                               \
              Address(&CallBase::Adapter)},
    static const std::array<Operation, 60> operations{{VELT_CALL_OPERATIONS(VELT_OPERATION_ROW)}};
#undef VELT_OPERATION_ROW
    return operations;
}

// Returns a copy, so it must be taken again after the table changes. The assertion holds the table
// to exactly 60 pointer-sized entries.
std::array<uintptr_t, 60> Entries() {
    std::array<uintptr_t, 60> entries;
    static_assert(sizeof(entries) == sizeof(CallBase::ms_VFtable));
    std::memcpy(entries.data(), &CallBase::ms_VFtable, sizeof(entries));
    return entries;
}

TEST(CallTable, IsEmptyUntilInitializedAndFilledOnce) {
    // Runs first in this program: nothing has filled the table yet.
    for (uintptr_t entry : Entries()) EXPECT_EQ(entry, 0u);
    EXPECT_FALSE(CallBase::bInitialized);

    CallBase::s_Initialize();
    EXPECT_TRUE(CallBase::bInitialized);

    // Clearing one entry marks the table: a second fill would put Invoke back. It is restored
    // afterwards because the table is shared by all tests in the program.
    auto saved = CallBase::ms_VFtable.Invoke;
    CallBase::ms_VFtable.Invoke = nullptr;
    CallBase::s_Initialize();
    EXPECT_EQ(CallBase::ms_VFtable.Invoke, nullptr) << "a second s_Initialize must change nothing";
    CallBase::ms_VFtable.Invoke = saved;
}

TEST(CallTable, HoldsSixtyDistinctAdaptersInOperationOrder) {
    CallBase::s_Initialize();
    auto entries = Entries();
    // Entry 3 is checked by hand because its adapter is s_InitializeCall, while s_Initialize is
    // the function that fills the table.
    EXPECT_EQ(entries[3], Address(&CallBase::s_InitializeCall));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        EXPECT_NE(entries[k], 0u) << "entry " << k;
        EXPECT_EQ(entries[k], Operations()[k].adapter) << "entry " << k << " is not " << Operations()[k].name;
        // Compares each pair once. Adapters merged to one address by the linker would fail here
        // too.
        for (std::size_t j = 0; j < k; ++j) EXPECT_NE(entries[j], entries[k]) << j << " and " << k;
    }
}

TEST(CallTable, EntryForwardsToItsOperationWithArgumentsUnchanged) {
    CallBase::s_Initialize();
    for (const Operation& operation : Operations()) {
        // Two recorders, so that an entry that calls nothing leaves an empty record and cannot
        // pass on the direct call's text.
        RecordingCall direct, flat;
        std::string expected = operation.direct(direct);
        std::string actual = operation.flat(flat);
        EXPECT_EQ(actual, expected) << operation.name;
        // A search pinned to position 0 is a prefix test; it catches both paths agreeing on the
        // wrong operation.
        EXPECT_EQ(actual.rfind(operation.name, 0), 0u) << operation.name;
    }
}

}  // namespace
