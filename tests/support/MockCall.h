// A Call whose sixty operations are GoogleMock methods, for checking a proxy's call sequence.
#pragma once

#include <gmock/gmock.h>

#include <velt/Call.h>

namespace velt::test {

class MockCall : public Call {
public:
#define VELT_MOCK_OPERATION(Result, Name, Adapter, Params, Args) MOCK_METHOD(Result, Name, Params, (override));
    VELT_CALL_OPERATIONS(VELT_MOCK_OPERATION)
#undef VELT_MOCK_OPERATION
};

}  // namespace velt::test
