// A request body read into a string that grows as its bytes arrive, never ahead of them: a
// header alone that declares a large Content-Length makes the server hold nothing for it.
#pragma once

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

namespace velt::server {

// A Beast body for reading requests only; its value is the body's text.
struct ArrivingBody {
    using value_type = std::string;

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body) {}

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& error) {
            if (length && *length > m_body.max_size()) {
                error = boost::beast::http::error::buffer_overflow;
                return;
            }
            m_declared = length ? static_cast<std::size_t>(*length) : 0;
            error = {};
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& error) {
            const std::size_t extra = boost::beast::buffer_bytes(buffers);
            const std::size_t size = m_body.size();
            if (extra > m_body.max_size() - size) {
                error = boost::beast::http::error::buffer_overflow;
                return 0;
            }
            // Grows by doubling, but not past the declared length: a body sent whole ends up
            // in a string of its own size.
            if (size + extra > m_body.capacity()) {
                std::size_t capacity = std::max(size + extra, 2 * m_body.capacity());
                if (m_declared >= size + extra) capacity = std::min(capacity, m_declared);
                m_body.reserve(capacity);
            }
            for (const auto buffer : boost::beast::buffers_range_ref(buffers))
                m_body.append(static_cast<const char*>(buffer.data()), buffer.size());
            error = {};
            return extra;
        }

        void finish(boost::beast::error_code& error) { error = {}; }

    private:
        value_type& m_body;
        std::size_t m_declared = 0;
    };
};

}  // namespace velt::server
