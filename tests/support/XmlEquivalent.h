// Compares two XML documents as XML, not as text: elements by namespace URI and local name,
// attributes by namespace URI, local name and value (prefixes of QName values such as
// xsi:type resolved to their namespace), and text trimmed of surrounding white space.
// Namespace declarations, prefixes, attribute order and formatting white space do not count.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace velt::test {

// Empty when the documents are equivalent; otherwise where and how they first differ.
std::string XmlDifference(std::string_view expected, std::string_view actual);

// For EXPECT_TRUE / ASSERT_TRUE, with the difference as the failure message.
::testing::AssertionResult XmlEquivalent(std::string_view expected, std::string_view actual);

}  // namespace velt::test
