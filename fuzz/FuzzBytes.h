#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Reads a fuzzer's input front to back. Reading past the end gives zeros and empty spans, so every
// input, however short, decodes to something.
class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : m_bytes(data, size) {}

    std::uint8_t u8()
    {
        if (m_bytes.empty())
            return 0;
        const std::uint8_t value = m_bytes.front();
        m_bytes = m_bytes.subspan(1);
        return value;
    }

    // Little-endian.
    std::uint16_t u16()
    {
        const std::uint16_t low = u8();
        return std::uint16_t(low | (std::uint16_t(u8()) << 8));
    }

    // At most `count` bytes, fewer when the input runs out.
    std::span<const std::uint8_t> take(std::size_t count)
    {
        const std::size_t n = count < m_bytes.size() ? count : m_bytes.size();
        const auto taken = m_bytes.first(n);
        m_bytes = m_bytes.subspan(n);
        return taken;
    }

    // Everything not read yet.
    std::span<const std::uint8_t> rest() { return take(m_bytes.size()); }

    bool empty() const { return m_bytes.empty(); }

private:
    std::span<const std::uint8_t> m_bytes;
};
