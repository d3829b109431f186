// The three built editions, loaded through the host library as a host
// loads them, for tests parameterised by edition.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "vsthost.h"

namespace lumeno_test {

// Where each control sits in an edition's parameter list (-1: the edition
// has none): edition 1 numbers low cut, high cut, strength; editions 2 and 3
// low cut, low gain, high cut, high gain, strength, output.
struct Indices {
    int lowCut, highCut, strength, lowGain, highGain, output;
};

struct Edition {
    int number;
    const char* path;  // the built library
    int numParams;
    Indices index;
};

const std::vector<Edition>& allEditions();
const Edition& edition(int number);

// A fresh instance of the edition's library; the test fails (fatally, via
// the returned null) when the library does not load.
std::unique_ptr<vsthost::Plugin> createInstance(const Edition& edition);

// A host text buffer pre-filled with a poison byte, so that both an overrun
// and an untouched buffer show.
struct PoisonedBuffer {
    static constexpr unsigned char kPoison = 0xA5;
    explicit PoisonedBuffer(std::size_t size = 256) : bytes(size, static_cast<char>(kPoison)) {}
    char* data() { return bytes.data(); }
    // Number of bytes, from the start, that differ from the poison.
    std::size_t written() const;
    bool untouched() const { return written() == 0; }
    std::vector<char> bytes;
};

// For INSTANTIATE_TEST_SUITE_P names: "edition1" and so on.
std::string editionName(int number);

// How gtest prints an edition parameter.
inline void PrintTo(const Edition& e, std::ostream* os) { *os << editionName(e.number); }

}  // namespace lumeno_test
