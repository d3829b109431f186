// Turns a fuzzer's byte stream into the numbers a host sends: integers,
// indices and floats biased towards the values where code tends to break.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace lumeno_fuzz {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    // Past the end every read gives zero, so a short input is still a
    // complete, well-defined sequence of calls.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    // Little-endian. Each part is read in its own statement: the order in
    // which the operands of one expression are evaluated is unspecified.
    std::uint16_t u16()
    {
        const unsigned low = byte();
        const unsigned high = byte();
        return static_cast<std::uint16_t>(low | (high << 8));
    }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        const std::uint32_t high = u16();
        return low | (high << 16);
    }
    std::uint64_t u64()
    {
        const std::uint64_t low = u32();
        const std::uint64_t high = u32();
        return low | (high << 32);
    }

    // Two's complement reinterpretation, without the implementation-defined
    // conversion of an out-of-range unsigned value.
    std::int32_t i32()
    {
        const std::uint32_t bits = u32();
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::intptr_t intptr()
    {
        const std::uint64_t wide = u64();
        std::uintptr_t bits = static_cast<std::uintptr_t>(wide);
        std::intptr_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    static float floatFromBits(std::uint32_t bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A float as a host might send it: mostly the awkward ones (NaN with
    // and without payload, infinities, subnormals, the extremes, the values
    // next to the plug-in's thresholds), else any bit pattern, else 0..1.
    float hostFloat()
    {
        static const float kAwkward[] = {
            0.0f,
            -0.0f,
            1.0f,
            0.5f,
            0.25f,
            0.003f,
            0.05477225575f,
            std::nextafter(0.05477225575f, 1.0f),
            std::nextafter(0.25f, 0.0f),
            -1.0f,
            1.5f,
            2.0f,
            10.0f,
            1e6f,
            -1e6f,
            1e8f,
            99999999.0f,
            -9999999.0f,
            -10000000.0f,
            1e30f,
            -1e30f,
            FLT_MAX,
            -FLT_MAX,
            FLT_MIN,
            -FLT_MIN,
            std::numeric_limits<float>::denorm_min(),
            -std::numeric_limits<float>::denorm_min(),
            1e-40f,
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(),
            floatFromBits(0xFFC00000u),  // negative quiet NaN
            floatFromBits(0x7F800001u),  // signalling NaN
            floatFromBits(0x7FC12345u),  // NaN with a payload
        };
        constexpr std::size_t kCount = sizeof kAwkward / sizeof kAwkward[0];
        const std::uint8_t choice = byte();
        if (choice < 160)
            return kAwkward[choice % kCount];
        if (choice < 224)
            return floatFromBits(u32());
        return static_cast<float>(u16()) / 65535.0f;
    }

    // A double as a host might send for a 0..1 value: mostly the awkward
    // ones, else any float, else any bit pattern.
    double hostDouble()
    {
        const std::uint8_t choice = byte();
        if (choice < 64)
            return static_cast<double>(hostFloat());
        if (choice < 128) {
            const std::uint64_t bits = u64();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        static const double kAwkward[] = {0.0,
                                          -0.0,
                                          1.0,
                                          0.5,
                                          0.1,
                                          1.0 + 1e-16,
                                          -1e-300,
                                          1e300,
                                          3.4e38,
                                          3.5e38,
                                          std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::denorm_min()};
        return kAwkward[choice % (sizeof kAwkward / sizeof kAwkward[0])];
    }

    // A saved-state record for an edition of numParams controls: "LMV3",
    // then the version, the edition and the count, each mostly right and
    // sometimes any number, then host values of the awkward kind.
    std::vector<std::uint8_t> stateRecord(int numParams)
    {
        std::vector<std::uint8_t> bytes = {'L', 'M', 'V', '3'};
        auto put = [&bytes](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put(byte() < 200 ? 1u : u32());
        put(byte() < 200 ? static_cast<std::uint32_t>(numParams == 3 ? 1 : 2 + (byte() & 1)) : u32());
        const std::uint32_t count = byte() < 200 ? static_cast<std::uint32_t>(numParams) : byte() % 9;
        put(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const float v = hostFloat();
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            put(bits);
        }
        return bytes;
    }

    // A parameter index: mostly in and around the edition's range, sometimes
    // the far ends of the 32-bit range or any value at all.
    std::int32_t parameterIndex(std::int32_t numParams)
    {
        const std::uint8_t choice = byte();
        if (choice < 192)
            return static_cast<std::int32_t>(choice % (numParams + 4)) - 2;  // -2 .. numParams + 1
        switch (choice % 6) {
        case 0:
            return std::numeric_limits<std::int32_t>::min();
        case 1:
            return std::numeric_limits<std::int32_t>::max();
        case 2:
            return 255;
        case 3:
            return 256;
        default:
            return i32();
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace lumeno_fuzz
